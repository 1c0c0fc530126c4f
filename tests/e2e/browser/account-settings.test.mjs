// The account settings dialog against the fake account API: saving the
// details, the deletion preview and closing the account by its exact name.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openSignedIn, screenshot, until } from '../lib/browser.mjs';
import { useRig } from '../lib/hooks.mjs';

const BLOG = '20000000-0000-4000-8000-000000000002';
const EDDIE = '10000000-0000-4000-8000-000000000002';

let rig;
useRig((r) => (rig = r));

const script = (rule) => rig.api('/__control/script', { method: 'POST', body: rule });
const businessRequests = async (method) => (await rig.requests('/business')).filter((r) => r.method === method && r.path === '/business');

async function openDialog(email = 'admin@demo.mirel.test', options = {}) {
  const opened = await openSignedIn(rig, email, options);
  const { page } = opened;
  await page.getByTestId('document-count').waitFor();
  await page.getByTestId('sidebar').getByRole('button', { name: /^Ada Admin|^Eddie Editor/ }).click();
  await page.getByRole('menuitem', { name: 'Account settings' }).click();
  const dialog = page.getByTestId('account-settings');
  await dialog.getByRole('heading', { name: 'Demo Press' }).waitFor();
  return { ...opened, dialog };
}

describe('account settings', () => {
  it('fills the form, saves trimmed details with blanks as null, and shows Saved', async () => {
    const { page, dialog } = await openDialog();
    assert.equal(await dialog.getByLabel('Account name').inputValue(), 'Demo Press');
    assert.equal(await dialog.getByLabel('Billing phone').inputValue(), '');
    assert.equal(await dialog.getByLabel('Billing email').inputValue(), 'admin@demo.mirel.test');
    assert.equal(await dialog.getByLabel('Billing email').isDisabled(), true);
    assert.deepEqual(
      await dialog.getByLabel('Billing phone').evaluate((e) => [e.type, e.inputMode, e.autocomplete]),
      ['tel', 'tel', 'tel'],
    );
    await dialog.getByLabel('Account name').fill('  Quay Press ');
    await dialog.getByLabel('Billing phone').fill('+44 20 7946 0000');
    await dialog.getByLabel('Billing address').fill(' 1 Harbour Row\nPortsmouth ');
    await dialog.getByLabel('GST number').fill('   ');
    await dialog.getByRole('button', { name: 'Save details' }).click();
    await dialog.getByText('Saved', { exact: true }).waitFor();
    assert.deepEqual((await businessRequests('PATCH')).map((r) => r.body), [
      { name: 'Quay Press', billingPhone: '+44 20 7946 0000', billingAddress: '1 Harbour Row\nPortsmouth', taxId: null },
    ]);
    await dialog.getByRole('heading', { name: 'Quay Press' }).waitFor();
    await until(async () => (await businessRequests('GET')).length === 2, 'the reload after saving');

    // Emptying the phone sends null for it.
    await dialog.getByLabel('Billing phone').fill('');
    await dialog.getByRole('button', { name: 'Save details' }).click();
    await until(async () => (await businessRequests('PATCH')).length === 2, 'the second save');
    assert.equal((await businessRequests('PATCH'))[1].body.billingPhone, null);
    await page.mouse.move(0, 0);
    await screenshot(page, 'account-settings');
  });

  it('reports a failed save, and not a failed reload after a good one', async () => {
    const { dialog } = await openDialog();
    await script({ method: 'PATCH', path: '/business', status: 500, body: { error: 'server_error' } });
    await dialog.getByLabel('Account name').fill('Quay Press');
    await dialog.getByRole('button', { name: 'Save details' }).click();
    await dialog.getByRole('alert').filter({ hasText: 'Those details could not be saved. Please try again in a moment.' }).waitFor();
    assert.equal(await dialog.getByText('Saved', { exact: true }).count(), 0);

    await script({ method: 'GET', path: '/business', status: 500, body: { error: 'server_error' } });
    await dialog.getByRole('button', { name: 'Save details' }).click();
    await dialog.getByText('Saved', { exact: true }).waitFor();
    await until(async () => (await businessRequests('GET')).length === 2, 'the failed reload');
    await until(async () => (await dialog.getByRole('button', { name: 'Save details' }).isEnabled()), 'the save finished');
    assert.equal(await dialog.getByRole('alert').count(), 0);
    await dialog.getByRole('heading', { name: 'Quay Press' }).waitFor();
  });

  it('says when the account cannot be read', async () => {
    await script({ method: 'GET', path: '/business', status: 500, body: { error: 'server_error' } });
    const { page } = await openSignedIn(rig, 'admin@demo.mirel.test');
    await page.getByTestId('sidebar').getByRole('button', { name: /^Ada Admin/ }).click();
    await page.getByRole('menuitem', { name: 'Account settings' }).click();
    const dialog = page.getByTestId('account-settings');
    await dialog.getByRole('alert').filter({ hasText: 'We could not load your account settings. Please try again in a moment.' }).waitFor();
    assert.equal(await dialog.getByRole('heading', { name: 'Account' }).count(), 1);
    assert.equal(await dialog.getByRole('button', { name: 'Save details' }).isDisabled(), true);
    // Closing gives the focus back to the account button.
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await until(async () => page.evaluate(() => document.activeElement?.textContent?.startsWith('Ada Admin')), 'the focus back on the account button');
  });

  it('shows a member the details read-only, with nothing to save or close', async () => {
    const { page, dialog } = await openDialog('editor@demo.mirel.test');
    assert.equal(await dialog.getByLabel('Account name').inputValue(), 'Demo Press');
    for (const field of ['Account name', 'Billing phone', 'Billing address', 'GST number']) {
      assert.equal(await dialog.getByLabel(field).evaluate((e) => e.readOnly), true, field);
    }
    await dialog.getByLabel('Account name').press('End');
    await page.keyboard.type(' Ltd');
    await page.keyboard.press('Enter');
    assert.equal(await dialog.getByLabel('Account name').inputValue(), 'Demo Press');
    assert.equal(await dialog.getByRole('button', { name: 'Save details' }).count(), 0);
    assert.equal(await dialog.getByTestId('close-account').count(), 0);
    assert.equal(await dialog.getByRole('button', { name: 'Show me what this would delete' }).count(), 0);
    await dialog.getByText("Only the account's owner can change these details or close the account.").waitFor();
    await page.mouse.move(0, 0);
    await screenshot(page, 'account-settings-member');
    assert.deepEqual(await businessRequests('PATCH'), []);
    assert.deepEqual((await rig.requests('/business/deletion-preview')), []);
  });

  it('previews the deletion, needs the exact name, and closing signs out', async () => {
    const owner = await rig.signIn('admin@demo.mirel.test');
    // With Eddie an admin of Blog, Blog carries on under him.
    await rig.api(`/workspaces/${BLOG}/members/${EDDIE}`, { method: 'PATCH', body: { role: 'admin' }, headers: { authorization: `Bearer ${owner}` } });
    const { page, dialog } = await openDialog('admin@demo.mirel.test', { viewport: { width: 1280, height: 900 } });
    await dialog.getByRole('button', { name: 'Show me what this would delete' }).click();
    const preview = dialog.getByTestId('deletion-preview');
    await preview.getByText('1 workspace would be deleted permanently - no admin would be left').waitFor();
    assert.deepEqual(await preview.getByTestId('deleted-workspaces').locator('li').allInnerTexts(), ['Newsroom\n30 documents']);
    await preview.getByText('To keep it, make somebody else an admin there first. A workspace with another admin is handed over instead of deleted.').waitFor();
    await preview.getByText('1 workspace would carry on without you').waitFor();
    assert.deepEqual(await preview.getByTestId('kept-workspaces').locator('li').allInnerTexts(), ['Blog\nEddie Editor takes over']);
    await preview.getByText(/^Your name stays on work in the workspaces that carry on/).waitFor();

    const confirm = preview.getByLabel('Type Demo Press to confirm');
    const close = preview.getByRole('button', { name: 'Close account' });
    assert.equal(await confirm.getAttribute('placeholder'), 'Demo Press');
    for (const [typed, enabled] of [['', false], ['demo press', false], ['Demo Pres', false], ['  Demo Press  ', true]]) {
      await confirm.fill(typed);
      assert.equal(await close.isEnabled(), enabled, JSON.stringify(typed));
    }
    await dialog.evaluate((e) => e.scrollTo(0, e.scrollHeight));
    await screenshot(page, 'account-settings-preview');

    // A refusal by name, then "Keep it" drops the preview.
    await script({ method: 'DELETE', path: '/business', status: 400, body: { error: 'name_mismatch' } });
    await close.click();
    await dialog.getByRole('alert').filter({ hasText: 'That is not the account name. Please type it exactly as it appears above.' }).waitFor();
    await script({ method: 'DELETE', path: '/business', status: 503, body: {} });
    await close.click();
    await dialog.getByRole('alert').filter({ hasText: 'We could not close the account. Please try again in a moment.' }).waitFor();
    await preview.getByRole('button', { name: 'Keep it' }).click();
    await dialog.getByRole('button', { name: 'Show me what this would delete' }).waitFor();

    // Reopening after a preview starts again with the button and an empty confirmation.
    await dialog.getByRole('button', { name: 'Show me what this would delete' }).click();
    await preview.getByLabel('Type Demo Press to confirm').fill('Demo Press');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await page.getByTestId('sidebar').getByRole('button', { name: /^Ada Admin/ }).click();
    await page.getByRole('menuitem', { name: 'Account settings' }).click();
    await dialog.getByRole('button', { name: 'Show me what this would delete' }).click();
    assert.equal(await preview.getByLabel('Type Demo Press to confirm').inputValue(), '');

    await preview.getByLabel('Type Demo Press to confirm').fill(' Demo Press ');
    await preview.getByRole('button', { name: 'Close account' }).click();
    await page.getByText('Welcome back').waitFor();
    const deletes = await businessRequests('DELETE');
    assert.deepEqual(deletes.at(-1).body, { confirm: 'Demo Press' });
    assert.equal(deletes.length, 3);
    assert.equal(await page.evaluate(() => localStorage.getItem('mirel.token')), null);
  });

  it('words a preview with nothing attached, and several workspaces and admins', async () => {
    await script({ method: 'GET', path: '/business/deletion-preview', status: 200, body: { deleted: [], kept: [] } });
    const { dialog } = await openDialog();
    await dialog.getByRole('button', { name: 'Show me what this would delete' }).click();
    await dialog.getByText('There are no workspaces attached to this account.').waitFor();
    await dialog.getByRole('button', { name: 'Keep it' }).click();
    await script({
      method: 'GET',
      path: '/business/deletion-preview',
      status: 200,
      body: {
        deleted: [{ id: 'a', name: 'One', documents: 1 }, { id: 'b', name: '<b>Two</b>', documents: 0 }],
        kept: [{ id: 'c', name: 'Three', admins: ['X', 'Y', 'Z'] }],
      },
    });
    await dialog.getByRole('button', { name: 'Show me what this would delete' }).click();
    const preview = dialog.getByTestId('deletion-preview');
    await preview.getByText('2 workspaces would be deleted permanently - no admin would be left').waitFor();
    assert.deepEqual(await preview.getByTestId('deleted-workspaces').locator('li').allInnerTexts(), ['One\n1 document', '<b>Two</b>\n0 documents']);
    await preview.getByText(/^To keep any of them, make somebody else an admin there first\./).waitFor();
    assert.deepEqual(await preview.getByTestId('kept-workspaces').locator('li').allInnerTexts(), ['Three\n3 admins takes over']);

    await script({ method: 'GET', path: '/business/deletion-preview', status: 500, body: {} });
    await preview.getByRole('button', { name: 'Keep it' }).click();
    await dialog.getByRole('button', { name: 'Show me what this would delete' }).click();
    await dialog.getByRole('alert').filter({ hasText: 'We could not work out what closing the account would affect.' }).waitFor();
  });
});
