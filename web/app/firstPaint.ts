// Evaluated before every other module of the script: draws the boot screen
// into the empty root and waits until the engine has painted it, so the
// window shows it while the rest of the script sets itself up and renders
// instead of staying blank. A share link opens on its viewer, not on the boot
// screen: nothing is drawn for it.
import { takeBootAddress } from './boot';
import { BOOT_CLASS, BOOT_TEXT } from './bootScreen';
import { shareTokenOf } from './routing';

// What must not stay in the address leaves it before anything is shown.
export const bootAddress = takeBootAddress();

// How long the script waits for that paint at most (a page in a hidden tab paints nothing).
const PAINT_LIMIT_MS = 200;

function drawBootScreen(): HTMLElement | undefined {
  const root = document.getElementById('root');
  if (!root || root.firstChild || shareTokenOf(window.location.hash)) return undefined;
  const screen = document.createElement('div');
  screen.className = BOOT_CLASS;
  screen.textContent = BOOT_TEXT;
  root.append(screen);
  return screen;
}

// Resolves once the page's first content has been painted, or after `limitMs`.
function afterFirstPaint(limitMs: number): Promise<void> {
  return new Promise((resolve) => {
    let observer: PerformanceObserver | undefined;
    const done = () => {
      clearTimeout(timer);
      observer?.disconnect();
      resolve();
    };
    const timer = setTimeout(done, limitMs);
    if (typeof PerformanceObserver === 'undefined' || !PerformanceObserver.supportedEntryTypes?.includes('paint')) {
      // No paint timing: a message posted from the frame callback is handled once that frame is drawn.
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = done;
        channel.port2.postMessage(null);
      });
      return;
    }
    observer = new PerformanceObserver((list) => {
      if (list.getEntries().some((e) => e.name === 'first-contentful-paint')) done();
    });
    observer.observe({ type: 'paint', buffered: true });
  });
}

// The engine holds its first paint while a font it needs is loading: the boot
// text's face is asked for now rather than at the first layout.
function askForFont(element: HTMLElement) {
  try {
    const style = getComputedStyle(element);
    document.fonts?.load(`${style.fontWeight} ${style.fontSize} ${style.fontFamily}`).catch(() => {});
  } catch {
    // the screen is painted in a fallback face meanwhile
  }
}

const screen = drawBootScreen();
if (screen) {
  askForFont(screen);
  await afterFirstPaint(PAINT_LIMIT_MS);
}
