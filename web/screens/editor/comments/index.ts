export { CommentsRail } from './CommentsRail';
export type { CommentsRailProps } from './CommentsRail';
export { useCommentThreads } from './useCommentThreads';
export type { CommentComposerTarget, CommentItem, CommentThread } from './layout';
export { useComments } from './useComments';
export { CommentButton } from './CommentButton';
