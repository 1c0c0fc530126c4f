// The engine keeps a script whose every character is ASCII at one byte a
// character, and reads it faster: a single other character anywhere makes the
// whole script two bytes a character. The minifier already writes strings,
// templates and names in ASCII (`charset: 'ascii'`); what it leaves as it was
// written, regular expression literals, is escaped here, where \uXXXX stands
// for the same character (and a surrogate pair for the same code point, with
// or without the `u` flag).
import type { Plugin } from 'vite';

export function escapeNonAscii(code: string): string {
  // eslint-disable-next-line no-control-regex -- the ASCII range starts at NUL
  return code.replace(/[^\x00-\x7f]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
}

// Runs on the finished entry chunk before its file is named, so the name's hash is that of
// what is served.
export function asciiScript(): Plugin {
  return {
    name: 'mirel-ascii-script',
    apply: 'build',
    enforce: 'post',
    renderChunk(code, chunk) {
      // eslint-disable-next-line no-control-regex -- the ASCII range starts at NUL
      if (!chunk.isEntry || !/[^\x00-\x7f]/.test(code)) return null;
      return { code: escapeNonAscii(code), map: null };
    },
  };
}
