export { ImageToolbar } from './ImageToolbar';
export type { ImageToolbarProps } from './ImageToolbar';
export { chooseAndUploadImage, chooseImageFile, copyImageToClipboard } from './upload';
export type { ImageActionOptions, Notify } from './upload';
