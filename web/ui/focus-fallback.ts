import * as React from 'react';

// Where the focus goes when the control that should get it back is gone (a move
// that replaced its own button, a row that left the list): a screen names its own
// place for the controls inside it, the editor page its text. It places the focus
// and says whether it did.
export type FocusFallback = () => boolean;

const fallbacks = new WeakMap<Element, FocusFallback>();

export function useFocusFallback(ref: React.RefObject<Element | null>, fallback: FocusFallback) {
  const latest = React.useRef(fallback);
  latest.current = fallback;
  React.useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    fallbacks.set(el, () => latest.current());
    return () => void fallbacks.delete(el);
  }, [ref]);
}

// Where a control stood: each of its ancestors with the element just before the
// step down, so the control that took its place can be found once it has gone.
export type FocusSpot = ReadonlyArray<{ parent: Element; child: Element; before: Element | null }>;

export function spotOf(el: Element): FocusSpot {
  const spot: Array<{ parent: Element; child: Element; before: Element | null }> = [];
  for (let child = el; child.parentElement; child = child.parentElement) {
    spot.push({ parent: child.parentElement, child, before: child.previousElementSibling });
  }
  return spot;
}

const tabbableSelector = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]',
  '[contenteditable="true"]',
].join(',');

function tabbables(within: Element): HTMLElement[] {
  return Array.from(within.querySelectorAll<HTMLElement>(tabbableSelector)).filter(
    (el) => el.tabIndex >= 0 && !el.closest('[hidden],[inert],[aria-hidden="true"]'),
  );
}

function took(el: HTMLElement): boolean {
  el.focus();
  return el.ownerDocument.activeElement === el;
}

const follows = (el: Element, anchor: Element) =>
  !anchor.contains(el) && !!(anchor.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING);

// The nearest control still in the page where the spot's control was: the first
// after its place in the closest surviving ancestor that has one, else the last
// before it.
export function focusNear(spot: FocusSpot): boolean {
  for (const { parent, child, before } of spot) {
    if (!parent.isConnected) continue;
    const anchor = child.parentElement === parent ? child : before?.parentElement === parent ? before : null;
    const all = tabbables(parent);
    const after = anchor ? all.filter((el) => follows(el, anchor)) : all;
    const earlier = anchor ? all.filter((el) => !after.includes(el)).reverse() : [];
    for (const el of [...after, ...earlier]) if (took(el)) return true;
  }
  return false;
}

// Gives the focus back to `target`, or where the screen it stood in says when it
// cannot take it, or to the nearest control where it stood: never to the body.
export function returnFocus(target: HTMLElement | null, spot: FocusSpot | null) {
  if (target?.isConnected && took(target)) return;
  if (!spot) return;
  for (const { parent } of spot) {
    if (parent.isConnected && fallbacks.get(parent)?.()) return;
  }
  focusNear(spot);
}

// For a bar or a list whose controls an action removes (a move replacing its
// button, a row that leaves): spread the handler on the container; once `changes`
// has changed and the focus it held fell to the body with its control, the
// focus goes where returnFocus says.
export function useFocusStaysNear(changes: unknown): (event: React.FocusEvent) => void {
  const last = React.useRef<{ el: Element; spot: FocusSpot } | null>(null);
  React.useLayoutEffect(() => {
    const held = last.current;
    if (!held || held.el.isConnected) return;
    last.current = null;
    const active = held.el.ownerDocument.activeElement;
    if (!active || active === held.el.ownerDocument.body) returnFocus(null, held.spot);
  }, [changes]);
  return React.useCallback((event: React.FocusEvent) => {
    // a dialog the container opened passes its focus up the React tree: it places that focus itself
    last.current = event.currentTarget.contains(event.target) ? { el: event.target, spot: spotOf(event.target) } : null;
  }, []);
}
