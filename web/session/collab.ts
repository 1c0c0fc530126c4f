import { Extension } from '@tiptap/core';
import { collab as collabPlugin } from '@tiptap/pm/collab';

export interface CollabOptions {
  version: number;
  clientID: string;
}

export function randomClientID(): string {
  const buf = new Uint32Array(1);
  crypto.getRandomValues(buf);
  return String(buf[0] % 4294967295);
}

export const collab = Extension.create<CollabOptions>({
  name: 'collab',

  addOptions() {
    return { version: 0, clientID: randomClientID() };
  },

  addProseMirrorPlugins() {
    return [collabPlugin({ version: this.options.version, clientID: this.options.clientID })];
  },
});
