// The fonts the page can use: the built-in ones, and on the desktop the
// catalogue's families, each loaded through the shell when first wanted.
import { getBridge } from '@/services/bridge';
import { callShell } from '@/services/shell';
import { builtInFonts } from '@/editor/tables';
import { builtInCategory } from './stacks';

export { fontStackFor, primaryFontName } from './stacks';

export interface FontFamily {
  family: string;
  category: string;
}

const builtInList: FontFamily[] = builtInFonts.map((f) => ({ family: f.label, category: builtInCategory(f.group) }));
const builtInLabels = new Set(builtInList.map((f) => f.family));

let fontList: FontFamily[] | null = null;
let listRequest: Promise<FontFamily[]> | null = null;
const loaded = new Set<string>();
const loading = new Map<string, Promise<boolean>>();

export const isBuiltInFont = (family: string) => builtInLabels.has(family);

// Only well-formed entries of the shell's answer join the list, each family once.
export function mergeCatalogue(catalogue: unknown): FontFamily[] {
  const out = [...builtInList];
  const seen = new Set(builtInLabels);
  if (!Array.isArray(catalogue)) return out;
  for (const item of catalogue) {
    if (!item || typeof item !== 'object') continue;
    const { family, category } = item as { family?: unknown; category?: unknown };
    if (typeof family !== 'string' || !family || family.length > 100 || seen.has(family)) continue;
    seen.add(family);
    out.push({ family, category: typeof category === 'string' ? category : '' });
  }
  return out;
}

export function loadFontList(): Promise<FontFamily[]> {
  if (fontList) return Promise.resolve(fontList);
  if (listRequest) return listRequest;
  const bridge = getBridge();
  if (!bridge) {
    fontList = builtInList;
    return Promise.resolve(fontList);
  }
  listRequest = callShell('font_catalogue', {}, bridge).then(mergeCatalogue, () => builtInList)
    .then((list) => {
      fontList = list;
      listRequest = null;
      return list;
    });
  return listRequest;
}

export function ensureFontLoaded(family: string): Promise<boolean> {
  if (builtInLabels.has(family) || loaded.has(family)) return Promise.resolve(true);
  const running = loading.get(family);
  if (running) return running;
  const bridge = getBridge();
  if (!bridge) return Promise.resolve(false);
  // started after it is registered, so its own clean-up always finds it
  const load = Promise.resolve().then(async () => {
    try {
      const css = await callShell('font_css', { family }, bridge);
      if (typeof css !== 'string') return false;
      const style = document.createElement('style');
      style.setAttribute('data-font', family);
      style.textContent = css;
      document.head.appendChild(style);
      for (const weight of ['400', '700']) {
        try {
          await document.fonts.load(`${weight} 16px "${family.replace(/["\\]/g, '')}"`);
        } catch {
          // the face may still arrive; the pick stands
        }
      }
      loaded.add(family);
      return true;
    } catch {
      return false;
    } finally {
      loading.delete(family);
    }
  });
  loading.set(family, load);
  return load;
}

// For tests: forgets the page-wide state.
export function forgetFonts(): void {
  fontList = null;
  listRequest = null;
  loaded.clear();
  loading.clear();
}
