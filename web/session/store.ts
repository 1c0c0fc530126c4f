// A view the page reads through useSyncExternalStore: replaced whole on every change, so
// a listener sees a new object exactly when something changed.
export class ViewStore<V extends object> {
  private listeners = new Set<() => void>();

  constructor(protected current: V) {}

  get view(): V {
    return this.current;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): V => this.current;

  protected set(patch: Partial<V>) {
    this.current = { ...this.current, ...patch };
    for (const l of this.listeners) l();
  }

  protected unsubscribeAll() {
    this.listeners.clear();
  }
}
