// Before every commit of any React root, React notes the selection of the focused
// field so that it can put it back should the commit move the focus. For a
// contenteditable it counts the characters from the start of the text to the
// caret, a walk over the whole document: in a long one that walk costs more than
// the key that caused the commit. A field that answers `selectionStart` is read
// from that instead, so the editor's element answers it at no cost; the editor
// keeps its own selection, and puts it back itself when it takes the focus again.
export function spareSelectionWalk(dom: HTMLElement): void {
  const none = { configurable: true, get: () => 0, set: () => {} };
  Object.defineProperty(dom, 'selectionStart', none);
  Object.defineProperty(dom, 'selectionEnd', none);
  // read as the length to put the selection back within
  Object.defineProperty(dom, 'value', { configurable: true, get: () => '' });
}
