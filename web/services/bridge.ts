// The shell's bridge: present on the desktop (injected by the shell before the
// page's script runs), absent in an ordinary browser.

export interface BridgeEvent<T = unknown> {
  event: string;
  payload: T;
}

export interface MirelBridge {
  core: { invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown> };
  event: { listen<T = unknown>(name: string, handler: (e: BridgeEvent<T>) => void): Promise<() => void> };
}

declare global {
  interface Window {
    __MIREL__?: MirelBridge;
  }
}

// Looked up at each call: nothing caches the mode.
export function getBridge(): MirelBridge | undefined {
  if (typeof window === 'undefined') return undefined;
  const bridge = window.__MIREL__;
  if (bridge && typeof bridge === 'object' && bridge.core && typeof bridge.core.invoke === 'function') return bridge;
  return undefined;
}

export function isDesktop(): boolean {
  return getBridge() !== undefined;
}
