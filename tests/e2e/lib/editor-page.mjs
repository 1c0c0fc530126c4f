// The editor page in the browser rig: a desktop-mode page signed in as one of
// the demo accounts, with the shell's socket commands, opened on a document
// from the list.
import { until } from '../../lib/until.mjs';
import { addSocketCommands } from './shell-stub.mjs';

export const DOCS = {
  empty: '30000000-0000-4000-8000-00000000000a', // #10, Wren's, nothing written yet
  spring: '30000000-0000-4000-8000-000000000001', // #1, Wren's, a full brief
};

export { until };

export async function openEditorPage(rig, { doc = DOCS.empty, email = 'writer@demo.mirel.test', viewport, editable = true, initScript } = {}) {
  // Signed in before the page loads, as after a restart: the shell holds the tokens, the page the placeholder.
  const accessToken = await rig.signIn(email);
  const app = await rig.open('/', { desktop: { accessToken }, token: 'desktop', viewport, initScript });
  const socket = addSocketCommands(app);
  await app.page.click(`tr[data-doc-id="${doc}"]`, { timeout: 30000 });
  await app.page.waitForSelector('[data-editor-page]', { timeout: 30000 });
  if (editable) await app.page.waitForSelector('.ProseMirror[contenteditable="true"]', { timeout: 30000 });
  return { ...app, socket };
}

// The fake API's copy of a document: doc, text, envelopes...
export async function serverDoc(rig, doc) {
  return (await rig.api(`/__control/doc/${doc}`)).body;
}

export async function saved(page) {
  await page.waitForSelector('[data-save-status="synced"]', { timeout: 20000 });
}

// Every mark name used in the server's document.
export function marksOf(node, out = new Set()) {
  for (const m of node.marks ?? []) out.add(m.type);
  for (const c of node.content ?? []) marksOf(c, out);
  return out;
}

export const para = (...content) => ({ type: 'paragraph', content });
export const text = (t, marks) => (marks ? { type: 'text', text: t, marks } : { type: 'text', text: t });
export const link = (href) => ({ type: 'link', attrs: { href } });

// Replaces a document's content at the fake API (before any session opens it).
export async function seedDoc(rig, doc, ...content) {
  await rig.api(`/__control/doc/${doc}`, { method: 'POST', body: { doc: { type: 'doc', content } } });
}

// Types into the editor and selects everything in it.
export async function typeAndSelect(page, text) {
  await page.click('.ProseMirror');
  await page.keyboard.type(text);
  await page.keyboard.press('Control+A');
}
