// jsdom lays nothing out and has no ResizeObserver: components that measure
// themselves (sliders, lists, popovers) hear no size in unit tests.
globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as never;
