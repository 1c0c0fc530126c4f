// The account settings dialog against the fake account API: saving the
// details, a member's read-only view, and closing the account from the real
// deletion preview. The dialog's own rules (failures, the confirmation, the
// preview's wording) are in web/screens/account/AccountSettingsDialog.test.tsx.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openSignedIn, screenshot, until } from '../lib/browser.mjs';
import { useRig } from '../lib/hooks.mjs';

const BLOG = '20000000-0000-4000-8000-000000000002';
const EDDIE = '10000000-0000-4000-8000-000000000002';

let rig;
useRig((r) => (rig = r));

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
    // Closing gives the focus back to the account button.
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await until(async () => page.evaluate(() => document.activeElement?.textContent?.startsWith('Ada Admin')), 'the focus back on the account button');
  });

  it('shows a member the details read-only, with nothing to save or close', async () => {
    const { page, dialog } = await openDialog('editor@demo.mirel.test');
    assert.equal(await dialog.getByLabel('Account name').inputValue(), 'Demo Press');
    assert.equal(await dialog.getByLabel('Account name').evaluate((e) => e.readOnly), true);
    assert.equal(await dialog.getByRole('button', { name: 'Save details' }).count(), 0);
    assert.equal(await dialog.getByTestId('close-account').count(), 0);
    await dialog.getByText("Only the account's owner can change these details or close the account.").waitFor();
    await page.mouse.move(0, 0);
    await screenshot(page, 'account-settings-member');
  });

  it('previews the deletion from the account as it is, and closing it signs out', async () => {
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

    await dialog.evaluate((e) => e.scrollTo(0, e.scrollHeight));
    await screenshot(page, 'account-settings-preview');

    await preview.getByLabel('Type Demo Press to confirm').fill(' Demo Press ');
    await preview.getByRole('button', { name: 'Close account' }).click();
    await page.getByText('Welcome back').waitFor();
    const deletes = await businessRequests('DELETE');
    assert.deepEqual(deletes.map((r) => r.body), [{ confirm: 'Demo Press' }]);
    assert.equal(await page.evaluate(() => localStorage.getItem('mirel.token')), null);
  });
});
