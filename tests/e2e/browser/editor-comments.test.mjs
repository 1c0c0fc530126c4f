// Comment threads beside the editor, in Chromium against the fake API:
// composing from the selection bubble, replies, edits, resolving, a thread
// whose text was deleted, and anchors sent by a reader who cannot edit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageTimerPassed, screenshot } from '../lib/browser.mjs';
import { DOCS, openEditorPage, para, saved, seedDoc, serverDoc, text, until } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

let rig;
useRig((r) => (rig = r));

const wide = { width: 1440, height: 900 };
const seededThread = '80000000-0000-4000-8000-000000000001';
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

// Drags the mouse over the first occurrence of a text in the editor.
async function selectText(page, wanted) {
  const box = await page.evaluate((t) => {
    const root = document.querySelector('.ProseMirror');
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const i = n.data.indexOf(t);
      if (i < 0) continue;
      const range = document.createRange();
      range.setStart(n, i);
      range.setEnd(n, i + t.length);
      const r = range.getBoundingClientRect();
      return { x1: r.left + 1, x2: r.right - 1, y: r.top + r.height / 2 };
    }
    return null;
  }, wanted);
  assert.ok(box, `"${wanted}" is in the editor`);
  await page.mouse.move(box.x1, box.y);
  await page.mouse.down();
  await page.mouse.move(box.x2, box.y, { steps: 4 });
  await page.mouse.up();
}

function commentMarks(node, out = []) {
  for (const m of node.marks ?? []) if (m.type === 'comment') out.push({ text: node.text, ...m.attrs });
  for (const c of node.content ?? []) commentMarks(c, out);
  return out;
}
const posts = async (suffix) => (await rig.requests('/docs/')).filter((r) => r.method === 'POST' && r.path.endsWith(suffix));

test('a thread composed from the selection bubble marks its passage as a toolbar edit', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await page.click('.ProseMirror');
  await page.keyboard.type('The harbour opens in May, with a ferry stop.');
  await saved(page);
  await selectText(page, 'ferry stop');
  await page.locator('[data-selection-bubble]').getByRole('button', { name: 'Comment' }).click();
  const composer = page.locator('[data-comment-composer]');
  await composer.waitFor();
  assert.equal(await composer.locator('p').first().textContent(), 'ferry stop');
  await until(async () => (await page.evaluate(() => document.activeElement?.getAttribute('placeholder'))) === 'Add a comment…', 'the composer focused');
  assert.equal(await composer.getByRole('button', { name: 'Comment' }).isDisabled(), true);
  await page.keyboard.type('Which operator?');
  await page.keyboard.press('Shift+Enter');
  await page.keyboard.type('And how often?');
  await page.keyboard.press('Enter');

  const card = page.locator('[data-thread-card][data-active="true"]');
  await card.waitFor();
  const [created] = await posts('/comments');
  assert.match(created.body.threadId, UUID);
  assert.deepEqual(created.body, { threadId: created.body.threadId, body: 'Which operator?\nAnd how often?', quote: 'ferry stop' });
  assert.equal(await card.locator('[data-comment] p').textContent(), 'Which operator?\nAnd how often?');
  await until(async () => commentMarks((await serverDoc(rig, DOCS.empty)).doc).length === 1, 'the mark stored');
  assert.deepEqual(commentMarks((await serverDoc(rig, DOCS.empty)).doc), [{ text: 'ferry stop', threadId: created.body.threadId, resolved: false }]);
  assert.equal((await serverDoc(rig, DOCS.empty)).envelopes.at(-1).meta.src, 'toolbar');
  // the caret ends after the passage, in the text
  assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('ProseMirror')), true);
  // the card stands at the height of its line
  const line = await page.locator('.np-comment').boundingBox();
  const top = (await card.boundingBox()).y;
  assert.ok(Math.abs(top - line.y) < 30, `card at ${top}, line at ${line.y}`);
  assert.equal(await page.locator('.np-comment-active').count(), 1);

  // Escape closes a new composer, the text keeps its focus
  await selectText(page, 'harbour');
  await page.locator('[data-selection-bubble]').getByRole('button', { name: 'Comment' }).click();
  await composer.waitFor();
  await page.keyboard.press('Escape');
  await composer.waitFor({ state: 'detached' });
  assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('ProseMirror')), true);
});

// A press and the keys after it sent in one go, as a fast writer's burst comes: none
// waits for the page to answer the one before. `press` is a point to click, or a chord.
async function burst(page, press, typed) {
  const cdp = await page.context().newCDPSession(page);
  const sent = [];
  const send = (method, params) => sent.push(cdp.send(method, params));
  if (press.x !== undefined) {
    const at = { x: press.x, y: press.y, button: 'left', clickCount: 1 };
    send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: press.x, y: press.y });
    send('Input.dispatchMouseEvent', { type: 'mousePressed', ...at });
    send('Input.dispatchMouseEvent', { type: 'mouseReleased', ...at });
  } else {
    const chord = { modifiers: press.modifiers, key: press.key, code: press.code, windowsVirtualKeyCode: press.keyCode };
    send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...chord });
    send('Input.dispatchKeyEvent', { type: 'keyUp', ...chord });
  }
  for (const ch of typed) {
    send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, text: ch, unmodifiedText: ch });
    send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch });
  }
  await Promise.all(sent);
  await cdp.detach();
}

async function middleOf(locator) {
  const box = await locator.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

test('keys typed straight after Comment, from the bubble, the header or its shortcut, all go to the composer and none to the text', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await page.click('.ProseMirror');
  await page.keyboard.type('The harbour opens in May, with a ferry stop.');
  await saved(page);
  const before = await page.locator('.ProseMirror').textContent();
  const composer = page.locator('[data-comment-composer]');
  const ways = [
    ['the bubble', async () => middleOf(page.locator('[data-selection-bubble]').getByRole('button', { name: 'Comment' }))],
    ['the header', async () => middleOf(page.getByRole('button', { name: 'Comment on the selection' }))],
    ['the shortcut', async () => ({ modifiers: 3, key: 'm', code: 'KeyM', keyCode: 77 })],
  ];
  for (const [way, where] of ways) {
    for (const [how, words] of [['in one burst', 'Which operator?'], ['after the click', 'Which ferry?']]) {
      // a press inside the passage still selected would drag it: the caret goes to the line's end first
      await page.keyboard.press('End');
      await selectText(page, 'ferry stop');
      const press = await where();
      if (how === 'in one burst') await burst(page, press, words);
      else {
        if (press.x !== undefined) await page.mouse.click(press.x, press.y);
        else await page.keyboard.press('Control+Alt+m');
        // no wait: the first key follows the press at once
        await page.keyboard.type(words);
      }
      await until(async () => (await composer.count()) === 1, `the composer opened from ${way}`);
      assert.equal(await composer.getByRole('textbox').inputValue(), words, `every key in the composer opened from ${way}, ${how}`);
      assert.equal(await composer.locator('p').first().textContent(), 'ferry stop', `the passage, ${way}, ${how}`);
      assert.equal(await page.locator('.ProseMirror').textContent(), before, `the text unchanged, ${way}, ${how}`);
      // (the composer keeps its draft when it closes: emptied here, so the next one starts blank)
      await page.keyboard.press('Control+a');
      await page.keyboard.press('Backspace');
      await page.keyboard.press('Escape');
      await composer.waitFor({ state: 'detached' });
      // Escape gives the text its focus back, on the passage it was about
      assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('ProseMirror')), true, `the text focused, ${way}`);
      assert.equal(await page.evaluate(() => getSelection().toString()), 'ferry stop');
    }
  }

  // Edit, and the reply row, take the keys typed straight after the press as well
  await selectText(page, 'ferry stop');
  await burst(page, await middleOf(page.locator('[data-selection-bubble]').getByRole('button', { name: 'Comment' })), 'First.');
  await page.keyboard.press('Enter');
  const card = page.locator('[data-thread-card][data-active="true"]');
  await card.getByText('First.').waitFor();
  await burst(page, await middleOf(card.getByRole('button', { name: 'Edit' })), 'Now ');
  const edit = card.getByRole('textbox', { name: 'Edit comment' });
  assert.equal(await edit.inputValue(), 'Now First.');
  await page.keyboard.press('Escape');
  await edit.waitFor({ state: 'detached' });
  const reply = card.getByRole('textbox', { name: 'Reply' });
  await burst(page, await middleOf(reply), 'And then?');
  assert.equal(await reply.inputValue(), 'And then?');
  await saved(page);
  assert.equal(await page.locator('.ProseMirror').textContent(), before);
});

test('keys typed while a reply, an edit or a new thread is saved stay where they were typed', async () => {
  const { page } = await openEditorPage(rig, { doc: DOCS.spring, viewport: wide });
  const hold = (method, path) => rig.api('/__control/script', { method: 'POST', body: { method, path, hold: true } });
  const release = () => rig.api('/__control/release', { method: 'POST' });
  const card = page.locator(`[data-thread-card="${seededThread}"]`);
  await card.click();
  await until(async () => (await card.getAttribute('data-active')) === 'true', 'the card active');
  const reply = card.getByRole('textbox', { name: 'Reply' });

  await hold('POST', `/docs/${DOCS.spring}/comments/${seededThread}/reply`);
  await reply.click();
  await page.keyboard.type('North and Quay.');
  await page.keyboard.press('Enter');
  await page.keyboard.type(' And the Old Town?');
  await release();
  await card.getByText('North and Quay.', { exact: true }).waitFor();
  assert.equal(await reply.inputValue(), 'And the Old Town?', 'the keys typed meanwhile stay in the reply box');

  await hold('PATCH', `/docs/${DOCS.spring}/comments/*`);
  await card.getByRole('button', { name: 'Edit' }).click();
  const edit = card.getByRole('textbox', { name: 'Edit comment' });
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await page.keyboard.type(' Or all of them?');
  await release();
  // saved and reloaded: the comment reads as edited
  await card.getByText(/· edited/).waitFor();
  assert.deepEqual((await rig.requests('/docs/')).filter((r) => r.method === 'PATCH').map((r) => r.body), [{ body: 'North and Quay.' }]);
  assert.equal(await edit.inputValue(), 'North and Quay. Or all of them?', 'a box typed on while it was saved stays open with its text');
  await edit.press('Escape');

  await hold('POST', `/docs/${DOCS.spring}/comments`);
  await selectText(page, 'late hours');
  await page.locator('[data-selection-bubble]').getByRole('button', { name: 'Comment' }).click();
  await page.keyboard.type('Which days?');
  await page.keyboard.press('Enter');
  await page.keyboard.type(' And in summer?');
  await release();
  const fresh = page.locator('[data-thread-card][data-active="true"]');
  await fresh.getByText('Which days?').waitFor();
  assert.equal(await fresh.getByRole('textbox', { name: 'Reply' }).inputValue(), 'And in summer?', 'the rest goes on as a reply to the new thread');
  assert.deepEqual((await posts('/comments')).filter((r) => r.path === `/docs/${DOCS.spring}/comments`).map((r) => r.body.body), ['Which days?']);
});

test('a passage that changes while its thread is saved is not marked, and the writer is told', async () => {
  const long = 'x'.repeat(520);
  await seedDoc(rig, DOCS.empty, para(text('Keep this line.')), para(text(long)));
  const { page } = await openEditorPage(rig, { viewport: wide });
  // the long line wraps: select it from its start to the end of the document
  await selectText(page, 'Keep this line.');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Control+Shift+End');
  await page.locator('[data-selection-bubble]').getByRole('button', { name: 'Comment' }).click();
  await page.keyboard.type('Too long?');
  await page.keyboard.press('Enter');
  await page.locator('[data-thread-card]').waitFor();
  assert.equal((await posts('/comments'))[0].body.quote, long.slice(0, 500));

  await rig.api('/__control/script', { method: 'POST', body: { method: 'POST', path: `/docs/${DOCS.empty}/comments`, hold: true } });
  await selectText(page, 'Keep this line');
  await page.locator('[data-selection-bubble]').getByRole('button', { name: 'Comment' }).click();
  await page.keyboard.type('Fine.');
  await page.keyboard.press('Enter');
  // while it is sent, the passage is typed over
  await page.locator('.ProseMirror p').first().click();
  await page.keyboard.press('End');
  await page.keyboard.press('Shift+Home');
  await page.keyboard.type('Changed.');
  await rig.api('/__control/release', { method: 'POST' });
  await page.locator('[data-toast="warn"]', { hasText: 'Saved, but the document changed while you were writing, so the passage is not highlighted.' }).waitFor();
  await saved(page);
  const marks = commentMarks((await serverDoc(rig, DOCS.empty)).doc);
  assert.equal(marks.length, 1, JSON.stringify(marks));
});

test('replying, editing one\'s own comment, a reply from elsewhere and resolving', async () => {
  const { page } = await openEditorPage(rig, { doc: DOCS.spring, viewport: wide });
  const card = page.locator(`[data-thread-card="${seededThread}"]`);
  await card.click();
  await until(async () => (await card.getAttribute('data-active')) === 'true', 'the card active');
  await page.locator('.np-comment-active').waitFor();
  // someone else's comment offers no Edit
  assert.equal(await card.getByRole('button', { name: 'Edit' }).count(), 0);
  const reply = card.getByRole('textbox', { name: 'Reply' });
  await reply.fill('North, Quay and Old Town.');
  await reply.press('Enter');
  await card.getByText('North, Quay and Old Town.').waitFor();
  assert.equal(await reply.inputValue(), '');

  await card.getByRole('button', { name: 'Edit' }).click();
  const edit = card.getByRole('textbox', { name: 'Edit comment' });
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Edit comment');
  await edit.fill('North, Quay and the Old Town.');
  await edit.press('Enter');
  await card.getByText('North, Quay and the Old Town.').waitFor();
  await card.getByText(/· edited/).waitFor();
  const [patch] = (await rig.requests('/docs/')).filter((r) => r.method === 'PATCH');
  assert.deepEqual(patch.body, { body: 'North, Quay and the Old Town.' });

  // a reply from another desk arrives with the comments frame
  const eddie = await rig.signIn('editor@demo.mirel.test');
  await rig.api(`/docs/${DOCS.spring}/comments/${seededThread}/reply`, { method: 'POST', headers: { authorization: `Bearer ${eddie}` }, body: { body: 'Thanks!' } });
  await card.getByText('Thanks!').waitFor();

  // inactive, the card shows the first comment and how many more
  await page.locator('.ProseMirror p').last().click();
  await until(async () => (await card.getAttribute('data-active')) === null, 'the card inactive');
  assert.equal(await card.getByText('2 more replies').count(), 1);
  await card.click();
  await card.getByRole('button', { name: 'Mark as resolved' }).click();
  await card.waitFor({ state: 'detached' });
  await page.locator('[data-rail-empty]', { hasText: 'Select text and choose Comment to start a thread.' }).waitFor();
  // the mark stays in the text, resolved and no longer highlighted
  const resolved = page.locator('.np-comment[data-resolved="true"]');
  await resolved.waitFor();
  // clicking it picks out nothing: its thread has no card
  await resolved.click();
  await pageTimerPassed(page, 100);
  assert.equal(await page.locator('.np-comment-active').count(), 0);
  assert.equal(await page.locator('[data-thread-card]').count(), 0);
  await page.locator('[data-rail-empty]').waitFor();
});

test('a thread whose text was deleted moves below the others with a note', async () => {
  const { page } = await openEditorPage(rig, { doc: DOCS.spring, viewport: wide });
  await selectText(page, 'three new reading rooms');
  await page.keyboard.press('Backspace');
  const card = page.locator(`[data-thread-card="${seededThread}"]`);
  await card.getByText('The text this refers to was deleted.').waitFor();
  await saved(page);
  await selectText(page, 'late hours');
  await page.locator('[data-selection-bubble]').getByRole('button', { name: 'Comment' }).click();
  await page.keyboard.type('Which days?');
  await page.keyboard.press('Enter');
  const fresh = page.locator('[data-thread-card]').filter({ hasText: 'Which days?' });
  await fresh.waitFor();
  const [a, b] = [await fresh.boundingBox(), await card.boundingBox()];
  assert.ok(b.y >= a.y + a.height + 10 - 1, `the orphan (${b.y}) below the anchored card (${a.y} + ${a.height})`);
  // a composer beside them, for the picture
  await selectText(page, 'across the city');
  await page.locator('[data-selection-bubble]').getByRole('button', { name: 'Comment' }).click();
  await page.keyboard.type('A draft comment');
  await page.mouse.move(5, 600);
  await screenshot(page, 'editor-comments-rail');
});

test('a reader who cannot edit sends an anchor, and hears when it could not be placed', async () => {
  const { page } = await openEditorPage(rig, { doc: DOCS.spring, email: 'writer2@demo.mirel.test', viewport: wide, editable: false });
  await page.locator('[data-thread-card]').first().waitFor();
  const version = (await serverDoc(rig, DOCS.spring)).version;
  await selectText(page, 'late hours');
  await page.locator('[data-selection-bubble]').getByRole('button', { name: 'Comment' }).click();
  await page.keyboard.type('Until when?');
  await page.keyboard.press('Enter');
  await page.locator('[data-thread-card]', { hasText: 'Until when?' }).waitFor();
  const [created] = await posts('/comments');
  assert.equal(created.body.anchor.atVersion, version);
  assert.equal(created.body.anchor.to - created.body.anchor.from, 'late hours'.length);
  // the server placed the mark; it reaches this reader as a remote change
  await page.locator('.np-comment', { hasText: 'late hours' }).waitFor();

  for (const [anchorError, message] of [
    ['stale_version', 'Saved, but the document changed while you were writing, so the passage is not highlighted.'],
    ['out_of_range', 'Saved, but the passage could not be highlighted.'],
  ]) {
    await rig.api('/__control/script', { method: 'POST', body: { method: 'POST', path: `/docs/${DOCS.spring}/comments`, status: 200, body: { anchorError } } });
    await selectText(page, 'Each room');
    await page.locator('[data-selection-bubble]').getByRole('button', { name: 'Comment' }).click();
    await page.keyboard.type('Noted.');
    await page.keyboard.press('Enter');
    await page.locator('[data-toast="warn"]', { hasText: message }).waitFor();
    await page.locator('[data-comment-composer]').waitFor({ state: 'detached' });
  }
});

test('a comment that cannot be saved keeps its text and says so', async () => {
  const { page } = await openEditorPage(rig, { viewport: wide });
  await page.click('.ProseMirror');
  await page.keyboard.type('Some words here.');
  await saved(page);
  await rig.api('/__control/script', { method: 'POST', body: { method: 'POST', path: `/docs/${DOCS.empty}/comments`, status: 500, body: { error: 'server_error' } } });
  await selectText(page, 'words');
  await page.locator('[data-selection-bubble]').getByRole('button', { name: 'Comment' }).click();
  await page.keyboard.type('Keep me');
  await page.keyboard.press('Enter');
  const composer = page.locator('[data-comment-composer]');
  await composer.getByText('Could not save that comment.').waitFor();
  assert.equal(await composer.getByRole('textbox').inputValue(), 'Keep me');
  await composer.getByRole('button', { name: 'Comment' }).click();
  await page.locator('[data-thread-card]', { hasText: 'Keep me' }).waitFor();
});

test('a refused reply, edit or resolve says so on its card and keeps what was typed; one request at a time, the rest wait', async () => {
  const { page } = await openEditorPage(rig, { doc: DOCS.spring, viewport: wide });
  const script = (rule) => rig.api('/__control/script', { method: 'POST', body: rule });
  const thread = `/docs/${DOCS.spring}/comments/${seededThread}`;
  const card = page.locator(`[data-thread-card="${seededThread}"]`);
  await card.click();
  await until(async () => (await card.getAttribute('data-active')) === 'true', 'the card active');
  const reply = card.getByRole('textbox', { name: 'Reply' });
  const resolveButton = card.getByRole('button', { name: 'Mark as resolved' });

  await script({ method: 'POST', path: `${thread}/reply`, status: 500, body: { error: 'server_error' } });
  await reply.fill('North and Quay.');
  await reply.press('Enter');
  await card.getByRole('alert').filter({ hasText: 'Could not send that reply.' }).waitFor();
  assert.equal(await reply.inputValue(), 'North and Quay.');

  await script({ method: 'POST', path: `${thread}/resolve`, status: 500, body: { error: 'server_error' } });
  await resolveButton.click();
  await card.getByRole('alert').filter({ hasText: 'Could not resolve that thread.' }).waitFor();
  assert.equal(await card.getAttribute('data-active'), 'true');

  // the next request clears the error; while it runs every other comment action waits
  await script({ method: 'POST', path: `${thread}/reply`, hold: true });
  await reply.press('Enter');
  await until(async () => (await card.getByRole('alert').count()) === 0, 'the error cleared');
  assert.equal(await resolveButton.isDisabled(), true, 'resolving waits');
  await selectText(page, 'late hours');
  await page.locator('[data-selection-bubble]').getByRole('button', { name: 'Comment' }).click();
  const composer = page.locator('[data-comment-composer]');
  await page.keyboard.type('Which days?');
  assert.equal(await composer.getByRole('button', { name: 'Comment' }).isDisabled(), true);
  await page.keyboard.press('Enter');
  await rig.api('/__control/release', { method: 'POST' });
  // the Enter pressed meanwhile is sent once the reply is done
  await page.locator('[data-thread-card]', { hasText: 'Which days?' }).waitFor();
  await card.getByText('1 more reply').waitFor();
  assert.equal((await posts('/comments')).filter((r) => r.path === `/docs/${DOCS.spring}/comments`).length, 1);

  await card.click();
  await until(async () => (await card.getAttribute('data-active')) === 'true', 'the card active again');
  await script({ method: 'PATCH', path: `/docs/${DOCS.spring}/comments/*`, status: 500, body: { error: 'server_error' } });
  await card.getByRole('button', { name: 'Edit' }).click();
  const edit = card.getByRole('textbox', { name: 'Edit comment' });
  await edit.fill('North, Quay and Old Town.');
  await edit.press('Enter');
  await card.getByRole('alert').filter({ hasText: 'Could not save that change.' }).waitFor();
  assert.equal(await edit.inputValue(), 'North, Quay and Old Town.');
  await page.mouse.move(5, 600);
  await screenshot(page, 'editor-comments-refused');
});
