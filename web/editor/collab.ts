import { Extension } from '@tiptap/core';
import { collab as collabPlugin } from '@tiptap/pm/collab';
import type { Plugin } from '@tiptap/pm/state';

export interface CollabOptions {
  version: number;
  clientID: string;
}

export interface CollabStorage {
  // the collaboration plug-in the editor's state runs now: a new document starts a new one
  plugin: Plugin | null;
}

export function randomClientID(): string {
  const buf = new Uint32Array(1);
  crypto.getRandomValues(buf);
  return String(buf[0] % 4294967295);
}

export const collab = Extension.create<CollabOptions, CollabStorage>({
  name: 'collab',

  addOptions() {
    return { version: 0, clientID: randomClientID() };
  },

  addStorage() {
    return { plugin: null };
  },

  addProseMirrorPlugins() {
    const plugin = collabPlugin({ version: this.options.version, clientID: this.options.clientID });
    this.storage.plugin = plugin;
    return [plugin];
  },
});

// The editor's plug-ins with a fresh collaboration plug-in at `version` in the old one's
// place (null when the editor runs none); the storage then names the fresh one.
export function pluginsWithFreshCollab(
  plugins: readonly Plugin[],
  storage: CollabStorage | undefined,
  version: number,
  clientID: string,
): Plugin[] | null {
  const old = storage?.plugin ?? null;
  if (!storage || !old || !plugins.includes(old)) return null;
  const fresh = collabPlugin({ version, clientID });
  storage.plugin = fresh;
  return plugins.map((p) => (p === old ? fresh : p));
}
