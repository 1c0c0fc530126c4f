// A part of a screen (a dialog, a view) whose code loads apart from the screen's:
// it renders nothing until its code is there, and asks for it once it is wanted
// (rendered, or for a dialog, open). `load` fetches it ahead, when the page is idle.
import { useEffect, useSyncExternalStore, type ComponentType } from 'react';

export interface LazyPart<P> {
  Part: ComponentType<P>;
  load: () => Promise<void>;
}

export function lazyPart<P extends object>(load: () => Promise<ComponentType<P>>, wanted: (props: P) => boolean = () => true): LazyPart<P> {
  let loaded: ComponentType<P> | undefined;
  let loading: Promise<void> | undefined;
  const listeners = new Set<() => void>();
  const start = () =>
    (loading ??= load().then(
      (component) => {
        loaded = component;
        for (const l of listeners) l();
      },
      (e: unknown) => {
        loading = undefined; // asked again the next time it is wanted
        throw e;
      },
    ));
  const subscribe = (listener: () => void) => {
    listeners.add(listener);
    return () => listeners.delete(listener);
  };
  const current = () => loaded;
  function Part(props: P) {
    const Component = useSyncExternalStore(subscribe, current);
    const ask = !Component && wanted(props);
    useEffect(() => {
      if (ask) start().catch((e: unknown) => console.error('a part of the screen could not be loaded', e));
    }, [ask]);
    return Component ? <Component {...props} /> : null;
  }
  return { Part, load: start };
}
