export { EditorToolbar } from './EditorToolbar';
export type { EditorToolbarProps } from './EditorToolbar';
export { ColourPicker } from './ColourPicker';
export { FontPicker } from './FontPicker';
export { FontSizeDialog } from './FontSizeDialog';
export { LinkBubble } from './LinkBubble';
export { LinkDialog } from './LinkDialog';
export { TableSizePicker } from './TableSizePicker';
export { TableTools } from './TableTools';
export {
  applyLink, checkLinkAddress, linkRangeAt, modifierLabel, removeLink, removeLinkRange, runToolbarCommand,
} from './commands';
export { fontStackFor, primaryFontName } from '../fonts/stacks';
export type { LinkRange } from './commands';
export { readRecentColours, recordRecentColour, recentColoursKey } from './recentColours';
export { useLinkDialog } from './useLinkDialog';
