// The workspace and document browser against the fake account API: the list's
// query, paging, silent refreshes, roles, empty states and new workspaces.
// That a late answer for an older query never lands is useDocumentList.test.ts's.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openSignedIn, screenshot, until } from '../lib/browser.mjs';
import { useRig } from '../lib/hooks.mjs';

const WIDE = { width: 1440, height: 900 };
let rig;
useRig((r) => (rig = r));

const openAs = (email, options) => openSignedIn(rig, email, options);

const rows = (page) => page.locator('[data-testid=document-table] tbody tr');
const listRequests = async () => (await rig.requests('/workspaces/')).filter((r) => r.path.endsWith('/documents') && r.method === 'GET');

describe('document list', () => {
  it('pages with "Load more" and keeps every page through a silent refresh', async () => {
    const { page } = await openAs('admin@demo.mirel.test', { viewport: WIDE });
    const count = page.getByTestId('document-count');
    await count.filter({ hasText: '25 of 30 documents' }).waitFor();
    await page.getByText('(5 left)').waitFor();
    await screenshot(page, 'browser-admin');
    await page.getByRole('button', { name: 'Load more' }).click();
    await count.filter({ hasText: '30 documents' }).waitFor();
    assert.equal(await rows(page).count(), 30);
    assert.equal(await page.getByRole('button', { name: 'Load more' }).count(), 0);

    await rig.api('/__control/log/clear', { method: 'POST' });
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await until(async () => (await listRequests()).length === 1, 'the silent refresh');
    const [refresh] = await listRequests();
    assert.equal(refresh.query, '', 'a refresh asks for the first page only');
    await until(async () => (await rig.requests('/me')).length >= 1, 'the fresh /me');
    assert.equal(await page.getByTestId('list-loading').count(), 0);
    assert.equal(await rows(page).count(), 30);
  });

  it('searches once after typing stops, filters in the query order, and clears at once', async () => {
    const { page } = await openAs('admin@demo.mirel.test');
    await page.getByTestId('document-count').filter({ hasText: '25 of 30' }).waitFor();
    await rig.api('/__control/log/clear', { method: 'POST' });
    // Each letter is its own input event, all within one task of the page, so
    // however busy the machine, no pause between them outlasts the search delay.
    const search = page.getByPlaceholder('Search documents');
    await search.focus();
    await search.evaluate((input, word) => {
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
      for (let n = 1; n <= word.length; n += 1) {
        setValue.call(input, word.slice(0, n));
        input.dispatchEvent(new Event('input', { bubbles: true }));
      }
    }, 'harbour');
    await page.getByTestId('document-count').filter({ hasText: /^1 document$/ }).waitFor();
    assert.deepEqual((await listRequests()).map((r) => r.query), ['?q=harbour']);

    await page.getByLabel('Status').click();
    await page.getByRole('option', { name: 'In progress' }).click();
    await page.getByLabel('Label').click();
    await page.getByRole('option', { name: 'Uncategorised' }).click();
    // a value wider than its filter ends in an ellipsis, and the chevron stays inside
    const fits = await page.getByLabel('Label').evaluate((trigger) => {
      const box = trigger.getBoundingClientRect();
      const chevron = trigger.querySelector('svg').getBoundingClientRect();
      const value = trigger.querySelector('span');
      return { inside: chevron.left >= box.left && chevron.right <= box.right, clipped: value.scrollWidth > value.clientWidth, ending: getComputedStyle(value).textOverflow };
    });
    assert.deepEqual(fits, { inside: true, clipped: true, ending: 'ellipsis' });
    await until(async () => (await listRequests()).some((r) => r.query === '?q=harbour&status=in_progress&label=none'), 'the filtered query');

    await page.getByPlaceholder('Search documents').fill('');
    await until(async () => (await listRequests()).at(-1).query === '?status=in_progress&label=none', 'the unsearched query');

    await page.getByPlaceholder('Search documents').fill('no such words');
    await page.getByText('No documents match').waitFor();
    await page.getByText('Try clearing the search or filters.').waitFor();
    await screenshot(page, 'browser-no-match');
  });

  it('shows writers only the list, and managers the controls that are not here yet as disabled', async () => {
    const writer = await openAs('writer@demo.mirel.test', { viewport: WIDE });
    const w = writer.page;
    await w.getByTestId('document-count').waitFor();
    for (const name of ['New document', 'Workspace settings', 'Document settings', 'Move to the bin', 'Review how this was written']) {
      assert.equal(await w.getByRole('button', { name }).count(), 0, `a writer has no "${name}"`);
    }
    assert.equal(await w.getByRole('button', { name: 'Reports' }).count(), 0);
    assert.equal(await w.getByRole('button', { name: 'Bin' }).count(), 1);
    await screenshot(w, 'browser-writer');

    const admin = await openAs('admin@demo.mirel.test');
    const a = admin.page;
    await a.getByTestId('document-count').waitFor();
    for (const name of ['New document', 'Workspace settings', 'Bin', 'Reports']) {
      assert.equal(await a.getByRole('button', { name, exact: true }).first().isDisabled(), false, `"${name}" works`);
    }
    const firstRow = rows(a).first();
    for (const name of ['Document settings', 'Review how this was written', 'Move to the bin']) {
      assert.equal(await firstRow.getByRole('button', { name }).isDisabled(), false, `"${name}" works`);
    }
    // Tab goes from the row through its actions to the next row
    const ids = await rows(a).evaluateAll((trs) => trs.slice(0, 3).map((tr) => tr.dataset.docId));
    await rows(a).first().focus();
    for (const id of ids.slice(1)) {
      const stops = [];
      for (let i = 0; i < 4; i++) {
        await a.keyboard.press('Tab');
        stops.push(await a.evaluate(() => document.activeElement?.dataset.docId ?? document.activeElement?.getAttribute('aria-label')));
      }
      assert.deepEqual(stops, ['Document settings', 'Review how this was written', 'Move to the bin', id]);
    }
  });

  it('opens a document from its row', async () => {
    const { page } = await openAs('writer@demo.mirel.test', { viewport: { width: 1024, height: 720 } });
    await screenshot(page, 'browser-narrow');
    await rows(page).filter({ hasText: 'Spring launch announcement' }).click();
    await page.getByTestId('sidebar').waitFor({ state: 'detached' });
    assert.match(new URL(page.url()).pathname, /^\/documents\/30000000-0000-4000-8000-000000000001$/);
  });

  it('with no workspaces offers a new one, and creating it survives a failed refresh', async () => {
    const { page } = await openAs('outsider@demo.mirel.test', { viewport: WIDE });
    await page.getByText('No workspaces yet').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Bin' }).count(), 0);
    await screenshot(page, 'browser-no-workspaces');

    await page.getByRole('button', { name: 'New workspace' }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'Create workspace' }).click();
    await dialog.getByText('Give the workspace a name.').waitFor();
    await rig.api('/__control/script', { method: 'POST', body: { method: 'POST', path: '/workspaces', status: 500, body: { error: 'server_error' } } });
    await dialog.getByLabel('Name').fill('  Field notes ');
    await dialog.getByLabel('Name').press('Enter');
    await dialog.getByText('Could not create the workspace.').waitFor();
    assert.equal(await dialog.getByLabel('Name').inputValue(), '  Field notes ');
    await screenshot(page, 'browser-new-workspace-error');

    // The workspace is made, but the refresh after it fails: not a failed creation.
    await rig.api('/__control/script', { method: 'POST', body: { method: 'GET', path: '/me', status: 500, body: { error: 'server_error' } } });
    await dialog.getByRole('button', { name: 'Create workspace' }).click();
    await dialog.waitFor({ state: 'detached' });
    const created = (await rig.requests('/workspaces')).filter((r) => r.method === 'POST' && r.path === '/workspaces');
    assert.deepEqual(created.at(-1).body, { name: 'Field notes' });
    assert.equal(await page.getByText('Could not create the workspace.').count(), 0);
    // The next refresh shows it.
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await page.getByTestId('workspace-list').getByText('Field notes').waitFor();
    await page.getByTestId('workspace-name').filter({ hasText: 'Field notes' }).waitFor();
    await page.getByText('Nothing here yet').waitFor();
    await page.getByText('Create a document, then assign it to a writer.').waitFor();
  });

  it('signs out from the account menu, which offers the account settings', async () => {
    const app = await rig.open('/', { desktop: true });
    await app.page.getByLabel('Email').fill('editor@demo.mirel.test');
    await app.page.getByLabel('Password').fill('demo-password-1');
    await app.page.getByRole('button', { name: 'Sign in', exact: true }).click();
    const { page } = app;
    await page.getByTestId('document-count').waitFor();
    await page.getByTestId('sidebar').getByRole('button', { name: /^Eddie Editor/ }).click();
    const menu = page.getByRole('menu');
    await menu.getByText('editor@demo.mirel.test').waitFor();
    assert.equal(await menu.getByRole('menuitem', { name: /Account settings/ }).getAttribute('aria-disabled'), null);
    await screenshot(page, 'browser-account-menu');
    await menu.getByRole('menuitem', { name: 'Sign out' }).click();
    await page.getByText('Welcome back').waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('mirel.token')), null);
    assert.ok(app.calls.some((c) => c.cmd === 'clear_session'));
  });

  it('switches workspaces and resets the writer filter', async () => {
    const { page } = await openAs('admin@demo.mirel.test');
    await page.getByTestId('document-count').waitFor();
    await page.getByLabel('Writer').click();
    await page.getByRole('option', { name: 'Wade Writer' }).click();
    await until(async () => (await listRequests()).some((r) => r.query.startsWith('?writer=')), 'the writer filter');
    await rig.api('/__control/log/clear', { method: 'POST' });
    await page.getByTestId('workspace-list').getByText('Blog').click();
    await page.getByTestId('workspace-name').filter({ hasText: 'Blog' }).waitFor();
    await page.getByTestId('document-count').filter({ hasText: '4 documents' }).waitFor();
    assert.equal(await page.getByLabel('Writer').textContent(), 'Any writer');
    assert.ok((await listRequests()).every((r) => r.query === ''));
  });
});
