// Screens whose code is loaded after the first screen is drawn, so the engine
// reads less before it can show the sign-in or the document list.
import { lazy, useLayoutEffect, type ComponentType } from 'react';
import { catchEarlyKeys, handOverEarlyKeys } from '@/screens/editor/catchKeys';
import { BOOT_CLASS } from './bootScreen';

export interface LazyScreen<P> {
  Screen: ComponentType<P>;
  // loads the screen's code, once; resolves when it renders without waiting
  load: () => Promise<void>;
}

export const LOAD_FAILED_TEXT = 'This part of Mirel could not be loaded.';

function LoadFailed() {
  return (
    <div role="alert" className={`${BOOT_CLASS} flex-col gap-3`}>
      <p>{LOAD_FAILED_TEXT}</p>
      <button type="button" className="rounded-md border px-3 py-1.5 text-foreground" onClick={() => window.location.reload()}>
        Reload
      </button>
    </div>
  );
}

export function lazyScreen<P extends object>(load: () => Promise<ComponentType<P>>): LazyScreen<P> {
  let loaded: ComponentType<P> | undefined;
  let loading: Promise<ComponentType<P>> | undefined;
  const start = () =>
    (loading ??= load().then(
      (component) => (loaded = component),
      (e: unknown) => {
        loading = undefined; // a later render may try again
        throw e;
      },
    ));
  const Waiting = lazy(() => start().then((component) => ({ default: component }), () => ({ default: LoadFailed as ComponentType<P> })));
  // Once the code is there the screen renders at once; until then it waits under the root's Suspense.
  // A render that waited is never kept: it is done again, from the Suspense, once `loaded` is set.
  function Screen(props: P) {
    const Component: ComponentType<P> = loaded ?? (Waiting as unknown as ComponentType<P>);
    return <Component {...props} />;
  }
  return { Screen, load: () => start().then(() => undefined) };
}

// Loads the screens' code one after the other while the page is idle, once the screen now
// shown has been drawn. Answers a function that stops what has not started.
export function loadWhenIdle(loads: ReadonlyArray<() => Promise<void>>): () => void {
  let cancel = () => {};
  let cancelled = false;
  const idle = (next: () => void) => {
    if (cancelled) return;
    if (typeof window.requestIdleCallback === 'function') {
      const handle = window.requestIdleCallback(next, { timeout: 500 });
      cancel = () => window.cancelIdleCallback(handle);
    } else {
      const handle = window.setTimeout(next, 50);
      cancel = () => window.clearTimeout(handle);
    }
  };
  const step = (i: number) => {
    if (cancelled || i >= loads.length) return;
    const next = () => idle(() => step(i + 1));
    loads[i]().then(next, next);
  };
  // the frame callback runs before the frame that shows the screen: idle comes after it
  const frame = requestAnimationFrame(() => idle(() => step(0)));
  return () => {
    cancelled = true;
    cancelAnimationFrame(frame);
    cancel();
  };
}

// Shown while a screen's code loads: the boot screen's look, without its text. Where the
// screen is a document's editor, the keys typed meanwhile are caught and handed to it.
export function ScreenLoading({ catchKeys }: { catchKeys: boolean }) {
  useLayoutEffect(() => {
    if (!catchKeys) return;
    const caught = catchEarlyKeys();
    return () => handOverEarlyKeys(caught);
  }, [catchKeys]);
  return <div className={BOOT_CLASS} aria-busy="true" data-screen-loading />;
}
