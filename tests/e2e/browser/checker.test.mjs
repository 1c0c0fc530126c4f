// The spelling and grammar checker and the catalogue fonts in Chromium, with
// the desktop stub against the fake API: underlines on real text, a suggestion
// applied as an "autocorrect" step, ignoring, the dictionary, and the font
// picker loading a catalogue family through the shell.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageTimerPassed, screenshot, webConstant } from '../lib/browser.mjs';
import { DOCS, openEditorPage, para, seedDoc, serverDoc, text, until } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

let rig;
useRig((r) => (rig = r));

const DOC = DOCS.empty;
const inText = (page) => page.evaluate(() => !!document.activeElement?.classList.contains('ProseMirror'));
const underlines = (page) => page.$$eval('.ProseMirror .np-lint', (els) => els.map((e) => `${e.className.replace('np-lint np-lint-', '')}:${e.textContent}`));
const checkBodies = async () => (await rig.requests(`/docs/${DOC}/check`)).map((r) => r.body.blocks);

test('underlines appear on real text, a suggestion is applied as autocorrect, and a changed text is left alone', async () => {
  await seedDoc(rig, DOC, para(text('I will recieve teh letter.')), para(text('I will recieve teh letter.')), para(text('It is is fine.')));
  const { page } = await openEditorPage(rig, { doc: DOC, viewport: { width: 1280, height: 800 } });
  await until(async () => (await underlines(page)).length === 5, 'the underlines');
  assert.deepEqual(await underlines(page), ['spelling:recieve', 'spelling:teh', 'spelling:recieve', 'spelling:teh', 'grammar: is']);
  // the repeated paragraph went once, each text by its index in the request
  assert.deepEqual(await checkBodies(), [[{ id: '0', text: 'I will recieve teh letter.' }, { id: '1', text: 'It is is fine.' }]]);

  await page.locator('.np-lint', { hasText: 'teh' }).first().click();
  const card = page.locator('[data-lint-card]');
  await card.waitFor();
  assert.match(await card.textContent(), /^SpellingPossible spelling mistake found\.theIgnore thisAdd to dictionaryIgnoring hides/);
  await screenshot(page, 'checker-hit-card');
  await card.getByRole('button', { name: 'the', exact: true }).click();
  await card.waitFor({ state: 'detached' });
  assert.equal(await inText(page), true);
  const state = await until(async () => {
    const s = await serverDoc(rig, DOC);
    return s.text.startsWith('I will recieve the letter.') ? s : null;
  }, 'the applied suggestion at the server');
  assert.ok(state.envelopes.some((e) => e.meta?.src === 'autocorrect'), 'the step is signed as autocorrect');

  // a grammar finding offers deletion; once its text changed under the card, applying does nothing
  await page.locator('.np-lint-grammar').click();
  await card.waitFor();
  assert.equal(await card.getByRole('button', { name: 'Add to dictionary' }).count(), 0);
  await page.evaluate(() => {
    const ed = document.querySelector('.ProseMirror').editor;
    const hit = [...document.querySelectorAll('.np-lint-grammar')][0];
    const pos = ed.view.posAtDOM(hit, 0);
    ed.commands.insertContentAt(pos + 1, 'X');
  });
  await card.getByRole('button', { name: 'Delete' }).click();
  await card.waitFor({ state: 'detached' });
  assert.equal(await page.evaluate(() => document.querySelector('.ProseMirror p:last-child').textContent), 'It is Xis fine.');
});

test('ignoring and adding to the dictionary quieten the checker; the dictionary lists and removes them', async () => {
  await seedDoc(rig, DOC, para(text('We recieve it, it is the the best.')));
  const { page } = await openEditorPage(rig, { doc: DOC, viewport: { width: 1280, height: 800 } });
  await until(async () => (await underlines(page)).length === 2, 'the underlines');

  await page.locator('.np-lint-spelling').click();
  await page.locator('[data-lint-card]').getByRole('button', { name: 'Add to dictionary' }).click();
  await page.getByText('Added to your dictionary.').waitFor();
  await until(async () => (await underlines(page)).join() === 'grammar: the', 'the word accepted');
  await page.locator('.np-lint-grammar').click();
  await page.locator('[data-lint-card]').getByRole('button', { name: 'Ignore this' }).click();
  await page.getByText('That suggestion will not be made again.').waitFor();
  await until(async () => (await underlines(page)).length === 0, 'the rule dismissed');
  const posts = (await rig.requests('/lint/ignores')).filter((r) => r.method === 'POST').map((r) => r.body);
  assert.deepEqual(posts, [{ kind: 'word', value: 'recieve' }, { kind: 'rule', value: 'WORD_REPEAT:the the' }]);

  await page.getByRole('button', { name: 'More formatting' }).click();
  await page.getByRole('menuitem', { name: 'Your dictionary…' }).click();
  const dialog = page.getByRole('dialog', { name: 'Your dictionary' });
  await dialog.getByText('Accepted words').waitFor();
  assert.deepEqual(await dialog.locator('[data-ignore]').allTextContents(), ['recieve', 'the the']);
  await screenshot(page, 'checker-dictionary');
  await dialog.getByRole('button', { name: 'Start checking “recieve” again' }).click();
  await until(async () => (await dialog.locator('[data-ignore]').count()) === 1, 'the word removed');
  const deletes = (await rig.requests('/lint/ignores')).filter((r) => r.method === 'DELETE').map((r) => r.path);
  assert.deepEqual(deletes, ['/lint/ignores/word/recieve']);
  await dialog.getByRole('button', { name: 'Start checking “the the” again' }).click();
  await dialog.locator('[data-dictionary-empty]').waitFor();
  assert.equal(await dialog.locator('[data-dictionary-empty]').textContent(), 'Nothing added yet. Click an underline and choose Add to dictionary or Ignore this to keep it quiet.');
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  await until(() => inText(page), 'the text has the focus back');
  await until(async () => (await underlines(page)).length === 2, 'the underlines back');
});

test('hostile findings draw only the sound ones, and "not_configured" switches the checker off', async () => {
  await seedDoc(rig, DOC, para(text('teh start')));
  const path = `/docs/${DOC}/check`;
  const hits = [
    { id: 'x', start: 0, end: 3, kind: 'spelling" onclick="alert(1)', message: 'bad kind', suggestions: [], text: 'teh' },
    { id: 'y', start: 0, end: 3, kind: 'style', message: '<img src=x onerror=alert(1)>', suggestions: [], text: 'teh' },
    { id: 'z', start: -4, end: 3, kind: 'style', message: 'negative', suggestions: [], text: 'teh' },
  ];
  await rig.api('/__control/script', {
    method: 'POST',
    body: { rules: [
      { method: 'POST', path, status: 200, body: { blocks: [{ id: '0', hits }, { id: '7', hits }] } },
      { method: 'POST', path, status: 200, body: { unavailable: 'not_configured' } },
    ] },
  });
  const { page, errors, calls } = await openEditorPage(rig, { doc: DOC });
  await until(async () => (await underlines(page)).length === 1, 'the one sound finding');
  assert.equal(await page.locator('.np-lint-style').getAttribute('title'), '<img src=x onerror=alert(1)>');
  assert.equal(await page.locator('.ProseMirror img').count(), 0);
  await page.click('.ProseMirror');
  await page.keyboard.press('End');
  await page.keyboard.type(' one');
  await until(async () => (await checkBodies()).length === 2, 'the second check');
  await until(() => calls.some((c) => c.cmd === 'log_line' && JSON.stringify(c.args).includes('lint unavailable: not_configured')), 'the log line');
  await page.keyboard.type(' two');
  await until(async () => (await serverDoc(rig, DOC)).text === 'teh start one two', 'the typed text');
  // no request comes: once the checker's wait after the last key has passed, none was asked for
  await page.getByText('Saved').waitFor();
  await pageTimerPassed(page, webConstant('editor/lint/checker.ts', 'lintDebounceMs'));
  assert.equal(calls.filter((c) => c.cmd === 'api_call' && c.args.path === path).length, 2);
  assert.equal((await checkBodies()).length, 2);
  assert.deepEqual(errors, []);
});
