// The document dialog against the fake account API: creating and editing a
// document with the exact request bodies, the seats, the invitation row, and
// renaming a document from the editor page's title.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openSignedIn, screenshot, until } from '../lib/browser.mjs';
import { openEditorPage, DOCS } from '../lib/editor-page.mjs';
import { useRig } from '../lib/hooks.mjs';

const NEWSROOM = '20000000-0000-4000-8000-000000000001';
const ADA = '10000000-0000-4000-8000-000000000001';
const EDDIE = '10000000-0000-4000-8000-000000000002';
const WREN = '10000000-0000-4000-8000-000000000003';
const FEATURE = '40000000-0000-4000-8000-000000000001';
const SPRING = '30000000-0000-4000-8000-000000000001'; // #1, Wren and Eddie, a full brief
const WEEKEND = '30000000-0000-4000-8000-000000000005'; // #5, Wade, no editor
const TALL = { width: 1280, height: 1000 };

let rig;
useRig((r) => (rig = r));

const today = () => new Date().toISOString().slice(0, 10);
const sent = async (method, path) => (await rig.requests(path)).filter((r) => r.method === method && r.path === path);
const dialog = (page) => page.getByTestId('document-dialog');
const row = (page, id) => page.locator(`tr[data-doc-id="${id}"]`);

async function pickDay(page, label, day) {
  await dialog(page).getByRole('button', { name: label, exact: true }).click();
  await page.locator(`[data-day="${day}"]`).click();
}

describe('document dialog', () => {
  it('creates a document with the fields as typed, after checking them in order', async () => {
    const { page } = await openSignedIn(rig, 'admin@demo.mirel.test', { viewport: TALL });
    await page.getByRole('button', { name: 'New document' }).click();
    const d = dialog(page);
    await d.getByRole('heading', { name: 'New document' }).waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'title');
    assert.equal(await d.getByTestId('length-text').textContent(), '600 - 1,000 words');
    assert.equal(await d.getByRole('textbox', { name: /^Reference link/ }).count(), 1);
    assert.equal(await d.locator('#doc-editor option:checked').textContent(), 'Yourself');
    await d.locator('#assignee option', { hasText: 'Wren Writer' }).waitFor({ state: 'attached' });

    const create = d.getByRole('button', { name: 'Create document' });
    for (const [step, error] of [
      [() => {}, 'Give the document a title.'],
      [() => d.getByLabel('Title').fill('  Harbour ferry timetable  '), 'Give the document a deadline.'],
      [() => pickDay(page, 'Due', today()), 'Choose who is writing it.'],
    ]) {
      await step();
      await create.click();
      await d.getByRole('alert').filter({ hasText: error }).waitFor();
    }
    await d.locator('#assignee').selectOption({ label: 'Wren Writer' });
    await d.getByText('Assigning it marks the document as in progress.').waitFor();

    await d.getByLabel('Brief', { exact: true }).click();
    await page.keyboard.type('Times for ');
    await d.getByRole('button', { name: 'Bold' }).click();
    await page.keyboard.type('every');
    assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('np-brief-input')), true, 'the toolbar leaves the focus in the text');
    await d.getByRole('textbox', { name: 'Reference link 1' }).fill(' https://example.org/ferries ');
    await d.getByRole('button', { name: 'Add another link' }).click();
    await d.getByRole('textbox', { name: 'Reference link 2' }).fill('   ');
    await d.getByRole('button', { name: 'Feature', exact: true }).click();
    await screenshot(page, 'document-dialog-new');

    await rig.api('/__control/log/clear', { method: 'POST' });
    await create.click();
    await d.waitFor({ state: 'detached' });
    const [post] = await sent('POST', `/workspaces/${NEWSROOM}/documents`);
    assert.deepEqual(post.body, {
      title: 'Harbour ferry timetable',
      brief: {
        summary: {
          type: 'doc',
          content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Times for ' }, { type: 'text', marks: [{ type: 'bold' }], text: 'every' }] }],
        },
        targetWords: { min: 600, max: 1000 },
        references: ['https://example.org/ferries'],
      },
      startAt: `${today()}T00:00:00.000Z`,
      dueAt: `${today()}T23:59:59.999Z`,
      language: 'en-GB',
      writerId: WREN,
      editorId: ADA,
      labelIds: [FEATURE],
    });
    await until(async () => (await sent('GET', `/workspaces/${NEWSROOM}/documents`)).length > 0, 'the list to reload');
  });

  it('the brief takes its input rules and links as they are typed, key by key', async () => {
    const { page } = await openSignedIn(rig, 'admin@demo.mirel.test', { viewport: TALL });
    await page.getByRole('button', { name: 'New document' }).click();
    const d = dialog(page);
    await d.getByLabel('Brief', { exact: true }).click();
    await page.keyboard.type('- Commuters');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Visitors');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await page.keyboard.type('See https://example.org/ferries and 1. not a list');
    const brief = d.locator('.np-brief-input');
    assert.deepEqual(await brief.locator('ul > li').allTextContents(), ['Commuters', 'Visitors']);
    assert.equal(await brief.locator('a').getAttribute('href'), 'https://example.org/ferries');
    assert.equal(await brief.locator('p').last().textContent(), 'See https://example.org/ferries and 1. not a list');
  });

  it('a click outside closes it only while nothing is typed; Escape and Cancel still throw the typing away', async () => {
    const { page } = await openSignedIn(rig, 'admin@demo.mirel.test', { viewport: TALL });
    await page.getByTestId('document-count').waitFor();
    const d = dialog(page);
    const open = async () => {
      await page.getByRole('button', { name: 'New document' }).click();
      await d.getByRole('heading', { name: 'New document' }).waitFor();
    };
    const outside = () => page.mouse.click(8, TALL.height - 8);

    await open();
    await outside();
    await d.waitFor({ state: 'detached' });

    // a title, then the brief alone: each holds the dialog against a stray click
    for (const type of [
      () => page.keyboard.type('Ferry timetable'),
      async () => {
        await d.getByLabel('Brief', { exact: true }).click();
        await page.keyboard.type('Times for every crossing');
      },
      // one key and the click straight after, before the brief's text has gone to the dialog
      async () => {
        await d.getByLabel('Brief', { exact: true }).click();
        await page.keyboard.press('T');
      },
    ]) {
      await open();
      await type();
      await outside();
      await page.mouse.click(TALL.width - 8, 8);
      assert.equal(await d.count(), 1, 'still open');
      await screenshot(page, 'document-dialog-held');
      await page.keyboard.press('Escape');
      await d.waitFor({ state: 'detached' });
      await open();
      assert.equal(await d.getByLabel('Title').inputValue(), '', 'Escape threw the title away');
      assert.equal(await d.locator('.np-brief-input').textContent(), '', 'and the brief');
      await d.getByRole('button', { name: 'Cancel' }).click();
      await d.waitFor({ state: 'detached' });
    }
    await open();
    await page.keyboard.type('Ferry timetable');
    await outside();
    await d.getByRole('button', { name: 'Cancel' }).click();
    await d.waitFor({ state: 'detached' });
    assert.deepEqual(await sent('POST', `/workspaces/${NEWSROOM}/documents`), []);
  });

  it('edits a document: the stored brief untouched, links removed, the writer taken off and the editor moved', async () => {
    const { page } = await openSignedIn(rig, 'admin@demo.mirel.test', { viewport: TALL });
    await row(page, SPRING).getByRole('button', { name: 'Document settings' }).click();
    const d = dialog(page);
    await d.getByRole('heading', { name: 'Document settings · #1' }).waitFor();
    await d.getByText('Lead with the late opening hours; keep the tone warm.').waitFor();
    assert.equal(await d.getByRole('textbox', { name: 'Reference link 1' }).inputValue(), 'https://example.org/library-plan');
    assert.equal(await d.locator('#doc-editor option:checked').textContent(), 'Eddie Editor');
    await screenshot(page, 'document-dialog-settings');

    await d.getByRole('textbox', { name: 'Reference link 1' }).fill('');
    await d.locator('#assignee').selectOption({ label: 'Leave unassigned' });
    await d.locator('#doc-editor').selectOption({ label: 'Yourself' });
    await rig.api('/__control/log/clear', { method: 'POST' });
    await d.getByRole('button', { name: 'Save changes' }).click();
    await d.waitFor({ state: 'detached' });

    const [patch] = await sent('PATCH', `/documents/${SPRING}`);
    assert.deepEqual(patch.body, {
      title: 'Spring launch announcement',
      brief: {
        summary: 'Announce the three new reading rooms.\n\nLead with the late opening hours; keep the tone warm.',
        targetWords: { min: 600, max: 1000 },
        references: [],
      },
      startAt: patch.body.startAt,
      dueAt: patch.body.dueAt,
      language: 'en-GB',
      labelIds: [FEATURE],
    });
    assert.match(patch.body.startAt, /T00:00:00\.000Z$/);
    assert.match(patch.body.dueAt, /T23:59:59\.999Z$/);
    const assigns = await sent('POST', `/documents/${SPRING}/assign`);
    assert.deepEqual(assigns.map((r) => r.body), [{ writerId: null, editorId: ADA }]);
    // What the dialog does not show stays as it was.
    const token = await rig.signIn('admin@demo.mirel.test');
    const list = await rig.api(`/workspaces/${NEWSROOM}/documents`, { headers: { authorization: `Bearer ${token}` } });
    const brief = list.body.documents.find((x) => x.id === SPRING).brief;
    assert.deepEqual([brief.tone, brief.references], ['Warm, plain', []]);
    await row(page, SPRING).getByTestId('doc-writer').filter({ hasText: 'Unassigned' }).waitFor();
  });

  it('shows an empty editor seat as "No editor", and a failed assignment keeps the dialog open', async () => {
    const { page } = await openSignedIn(rig, 'admin@demo.mirel.test', { viewport: TALL });
    const open = async () => {
      await row(page, WEEKEND).getByRole('button', { name: 'Document settings' }).click();
      await dialog(page).getByRole('heading', { name: 'Document settings · #5' }).waitFor();
    };
    await open();
    const d = dialog(page);
    await d.locator('#doc-editor option', { hasText: 'Eddie Editor' }).waitFor({ state: 'attached' });
    assert.equal(await d.locator('#doc-editor option:checked').textContent(), 'No editor');
    await rig.api('/__control/log/clear', { method: 'POST' });
    await d.getByRole('button', { name: 'Save changes' }).click();
    await d.waitFor({ state: 'detached' });
    assert.equal((await sent('PATCH', `/documents/${WEEKEND}`)).length, 1);
    assert.equal((await sent('POST', `/documents/${WEEKEND}/assign`)).length, 0, 'no seat changed');

    await open();
    // The first entry can be chosen: it is not shown as chosen already.
    await d.locator('#doc-editor').selectOption({ label: 'Yourself' });
    await rig.api('/__control/script', { method: 'POST', body: { method: 'POST', path: `/documents/${WEEKEND}/assign`, status: 500, body: { error: 'server_error' } } });
    await d.getByRole('button', { name: 'Save changes' }).click();
    await d.getByRole('alert').filter({ hasText: 'Could not save those changes.' }).waitFor();
    // The save itself is not answered as failed by a refresh that fails afterwards.
    await rig.api('/__control/script', { method: 'POST', body: { method: 'GET', path: `/workspaces/${NEWSROOM}/documents`, status: 500, body: {} } });
    await d.getByRole('button', { name: 'Save changes' }).click();
    await d.waitFor({ state: 'detached' });
    const assigns = await sent('POST', `/documents/${WEEKEND}/assign`);
    assert.deepEqual(assigns.map((r) => r.body), [{ editorId: ADA }, { editorId: ADA }]);
  });

  it('an editor creates with themselves as editor, and invites a writer from the dialog', async () => {
    const { page, context } = await openSignedIn(rig, 'editor@demo.mirel.test', { viewport: TALL });
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.getByRole('button', { name: 'New document' }).click();
    const d = dialog(page);
    await d.getByLabel('Title').waitFor();
    assert.equal(await d.locator('#doc-editor').count(), 0, 'only admins move the editor seat');
    await d.getByRole('button', { name: 'Invite someone who is not here yet' }).click();
    const address = d.getByRole('textbox', { name: 'Invite by e-mail' });
    assert.equal(await d.getByRole('button', { name: 'Invite', exact: true }).isDisabled(), true);
    await address.fill('  fresh.writer@demo.mirel.test ');
    await address.press('Enter');
    const box = d.getByTestId('invited-box');
    await box.filter({ hasText: 'Invited fresh.writer@demo.mirel.test. Send them this link - they can be assigned once they have joined.' }).waitFor();
    const [invite] = await sent('POST', `/workspaces/${NEWSROOM}/invitations`);
    assert.deepEqual(invite.body, { email: 'fresh.writer@demo.mirel.test', role: 'writer' });
    const link = await box.locator('code').textContent();
    assert.match(link, /#\/invite\/inv-[0-9]+-[0-9a-f]+$/);
    await box.getByRole('button', { name: 'Copy' }).click();
    await box.getByRole('button', { name: 'Copied' }).waitFor();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
    await screenshot(page, 'document-dialog-invited');

    await d.getByLabel('Title').fill('Ferry strike');
    await pickDay(page, 'Due', today());
    await d.locator('#assignee').selectOption({ label: 'Wade Writer' });
    await rig.api('/__control/log/clear', { method: 'POST' });
    await d.getByRole('button', { name: 'Create document' }).click();
    await d.waitFor({ state: 'detached' });
    const [post] = await sent('POST', `/workspaces/${NEWSROOM}/documents`);
    assert.equal(post.body.editorId, EDDIE);
    assert.equal('references' in post.body.brief, false);
    // Cancelled or closed, a second opening starts empty again.
    await page.getByRole('button', { name: 'New document' }).click();
    assert.equal(await d.getByLabel('Title').inputValue(), '');
    assert.equal(await d.getByTestId('invited-box').count(), 0);
  });

  it('renames a document from the editor page, and puts the old title back when that fails', async () => {
    const app = await openEditorPage(rig, { doc: DOCS.spring, email: 'editor@demo.mirel.test', editable: false });
    const { page } = app;
    const title = page.getByTestId('doc-title');
    await title.filter({ hasText: 'Spring launch announcement' }).waitFor();
    await title.click();
    const field = page.getByRole('textbox', { name: 'Document title' });
    assert.equal(await field.evaluate((el) => el.selectionStart === 0 && el.selectionEnd === el.value.length), true);
    await field.fill('   ');
    await field.press('Enter');
    await title.filter({ hasText: 'Spring launch announcement' }).waitFor();

    await title.click();
    await field.fill('Spring launch: three rooms');
    await field.press('Enter');
    await title.filter({ hasText: 'Spring launch: three rooms' }).waitFor();
    await until(async () => (await sent('PATCH', `/documents/${SPRING}`)).length === 1, 'the rename');
    assert.deepEqual((await sent('PATCH', `/documents/${SPRING}`))[0].body, { title: 'Spring launch: three rooms' });

    await rig.api('/__control/script', { method: 'POST', body: { method: 'PATCH', path: `/documents/${SPRING}`, status: 500, body: {} } });
    await title.click();
    await field.fill('Doomed');
    await field.press('Escape');
    await title.filter({ hasText: 'Spring launch: three rooms' }).waitFor();
    await title.click();
    await field.fill('Doomed');
    await field.blur();
    await page.getByText('Could not rename this document.').waitFor();
    await title.filter({ hasText: 'Spring launch: three rooms' }).waitFor();
    assert.equal((await sent('PATCH', `/documents/${SPRING}`)).length, 2);
  });
});
