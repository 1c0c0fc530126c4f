export { Soon, SOON_TEXT } from '@/ui/soon';
