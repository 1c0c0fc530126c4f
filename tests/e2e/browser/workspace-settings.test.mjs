// Workspace settings against the fake account API: roles and removal,
// invitations emailed and not, labels, the logbook's sentences and paging,
// renaming and deleting the workspace, and what an editor is offered. That a late
// answer never lands over a newer one is WorkspaceLogbook.test.tsx's.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { openSignedIn, screenshot, until } from '../lib/browser.mjs';
import { useRig } from '../lib/hooks.mjs';

const NEWSROOM = '20000000-0000-4000-8000-000000000001';
const WREN = '10000000-0000-4000-8000-000000000003';
const WADE = '10000000-0000-4000-8000-000000000004';
const FEATURE = '40000000-0000-4000-8000-000000000001';
const WS = `/workspaces/${NEWSROOM}`;
const TALL = { width: 1280, height: 1000 };

let rig;
useRig((r) => (rig = r));

const sent = async (method, path) => (await rig.requests(path)).filter((r) => r.method === method && r.path === path);
const clearLog = () => rig.api('/__control/log/clear', { method: 'POST' });

async function openSettings(email) {
  const opened = await openSignedIn(rig, email, { viewport: TALL });
  await opened.page.getByRole('button', { name: 'Workspace settings' }).click();
  const dialog = opened.page.getByTestId('workspace-settings');
  await dialog.getByRole('tab', { name: 'People' }).waitFor();
  await dialog.locator('[data-member="writer@demo.mirel.test"]').waitFor();
  return { ...opened, dialog };
}

describe('workspace settings', () => {
  it('an admin changes a role, removes a member, and reads the error of a refused change', async () => {
    const { page, dialog } = await openSettings('admin@demo.mirel.test');
    const own = dialog.locator('[data-member="admin@demo.mirel.test"]');
    assert.equal(await own.textContent().then((t) => t.includes('Admin · you')), true);
    assert.equal(await own.getByRole('combobox').count(), 0, 'no role select on the own row');
    await dialog.locator('[data-invitation="new.writer@demo.mirel.test"]').waitFor();
    await screenshot(page, 'workspace-settings-people');

    await clearLog();
    await dialog.getByRole('combobox', { name: 'Role of Wren Writer' }).click();
    await page.getByRole('option', { name: 'Editor' }).click();
    await until(async () => (await sent('PATCH', `${WS}/members/${WREN}`)).length === 1, 'the role change');
    assert.deepEqual((await sent('PATCH', `${WS}/members/${WREN}`))[0].body, { role: 'editor' });
    await until(async () => (await sent('GET', `${WS}/members`)).length >= 1 && (await rig.requests('/me')).length >= 1, 'the reload and the fresh /me');

    await rig.api('/__control/script', { method: 'POST', body: { method: 'PATCH', path: `${WS}/members/${WADE}`, status: 409, body: { error: 'last_admin' } } });
    await clearLog();
    await dialog.getByRole('combobox', { name: 'Role of Wade Writer' }).click();
    await page.getByRole('option', { name: 'Editor' }).click();
    await dialog.getByRole('alert').filter({ hasText: 'This is the only admin - please make somebody else an admin first.' }).waitFor();
    await until(async () => (await sent('GET', `${WS}/members`)).length >= 1, 'the lists read again');
    assert.equal(await dialog.getByRole('combobox', { name: 'Role of Wade Writer' }).textContent(), 'Writer');

    await dialog.getByRole('button', { name: 'Remove Wade Writer' }).click();
    await dialog.locator('[data-member="writer2@demo.mirel.test"]').waitFor({ state: 'detached' });
    assert.equal(await dialog.getByRole('alert').count(), 0, 'the next change clears the error');
  });

  it('invites with or without mail, copies a link and cancels an invitation', async () => {
    const { page, context, dialog } = await openSettings('admin@demo.mirel.test');
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const email = dialog.getByRole('textbox', { name: 'Invite somebody' });
    const invite = dialog.getByRole('button', { name: 'Invite', exact: true });
    assert.equal(await invite.isDisabled(), true);
    await dialog.getByText('Sees every document here, and writes the ones assigned to them. We email them the link where we can.').waitFor();

    await clearLog();
    await email.fill(' quiet@nomail.mirel.test ');
    await email.press('Enter');
    await dialog.getByTestId('invite-result').filter({ hasText: 'Invitation created for quiet@nomail.mirel.test, but no mail was sent - send them the link below yourself.' }).waitFor();
    assert.equal(await email.inputValue(), '');

    await dialog.getByRole('combobox', { name: 'Role to invite as' }).click();
    await page.getByRole('option', { name: 'Editor' }).click();
    await dialog.getByText('Briefs, assigns, reviews and approves. Can invite writers. We email them the link where we can.').waitFor();
    await email.fill('new.editor@demo.mirel.test');
    await invite.click();
    await dialog.getByTestId('invite-result').filter({ hasText: 'Invitation emailed to new.editor@demo.mirel.test. Copy the link below too if it does not arrive.' }).waitFor();
    assert.deepEqual((await sent('POST', `${WS}/invitations`)).map((r) => r.body), [
      { email: 'quiet@nomail.mirel.test', role: 'writer' },
      { email: 'new.editor@demo.mirel.test', role: 'editor' },
    ]);

    const row = dialog.locator('[data-invitation="new.editor@demo.mirel.test"]');
    await row.waitFor();
    assert.match(await row.textContent(), /Editor · invited by Ada Admin · expires \S+/);
    await row.getByRole('button', { name: 'Copy link' }).click();
    await row.getByRole('button', { name: 'Copied' }).waitFor();
    const [created] = (await rig.api(`${WS}/invitations`, { headers: { authorization: `Bearer ${await rig.signIn('admin@demo.mirel.test')}` } })).body.invitations.filter((i) => i.email === 'new.editor@demo.mirel.test');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `${rig.webUrl}/#/invite/${created.token}`);
    await screenshot(page, 'workspace-settings-invited');

    await row.getByRole('button', { name: 'Cancel the invitation to new.editor@demo.mirel.test' }).click();
    await row.waitFor({ state: 'detached' });
    assert.equal((await sent('DELETE', `${WS}/invitations/${created.id}`)).length, 1);
  });

  it('an editor sees people and labels only, invites only writers, and copies only their links', async () => {
    const adminToken = await rig.signIn('admin@demo.mirel.test');
    await rig.api(`${WS}/invitations`, { method: 'POST', headers: { authorization: `Bearer ${adminToken}` }, body: { email: 'boss@demo.mirel.test', role: 'admin' } });
    const { page, dialog } = await openSettings('editor@demo.mirel.test');
    assert.deepEqual(await dialog.getByRole('tab').allTextContents(), ['People', 'Labels']);
    assert.equal(await dialog.locator('[data-testid=members] [role=combobox]').count(), 0, 'every role is a badge');
    await dialog.getByRole('combobox', { name: 'Role to invite as' }).click();
    assert.deepEqual(await page.getByRole('option').allTextContents(), ['Writer']);
    await page.getByRole('option', { name: 'Writer' }).click();
    const writerInvite = dialog.locator('[data-invitation="new.writer@demo.mirel.test"]');
    const adminInvite = dialog.locator('[data-invitation="boss@demo.mirel.test"]');
    await adminInvite.waitFor();
    assert.equal(await writerInvite.getByRole('button', { name: 'Copy link' }).count(), 1);
    assert.equal(await adminInvite.getByRole('button', { name: 'Copy link' }).count(), 0, 'not a role the editor may grant');
  });

  it('adds, renames, recolours and deletes labels', async () => {
    const { page, dialog } = await openSettings('admin@demo.mirel.test');
    await dialog.getByRole('tab', { name: 'Labels' }).click();
    const name = dialog.getByRole('textbox', { name: 'New label' });
    await clearLog();
    await name.fill('feature');
    await dialog.getByRole('button', { name: 'Add' }).click();
    await dialog.getByRole('alert').filter({ hasText: 'There is already a label with that name here.' }).waitFor();
    assert.equal(await name.inputValue(), 'feature', 'the typed name stays');
    await name.fill('  Data  ');
    await name.press('Enter');
    await dialog.locator('[data-label="Data"]').waitFor();
    assert.equal(await name.inputValue(), '');
    // Four labels were listed, so the fifth colour.
    assert.deepEqual((await sent('POST', `${WS}/labels`)).map((r) => r.body), [
      { name: 'feature', color: '#7c3aed' },
      { name: 'Data', color: '#7c3aed' },
    ]);
    await screenshot(page, 'workspace-settings-labels');

    await clearLog();
    const rename = dialog.getByRole('textbox', { name: 'Rename Feature' });
    await rename.fill('Features');
    await rename.blur();
    await dialog.locator('[data-label="Features"]').waitFor();
    const features = dialog.locator('[data-label="Features"]');
    await features.hover();
    await features.getByRole('button', { name: 'Recolour Features #0891b2' }).click();
    await until(async () => (await sent('PATCH', `/labels/${FEATURE}`)).length === 2, 'the recolour');
    assert.deepEqual((await sent('PATCH', `/labels/${FEATURE}`)).map((r) => r.body), [{ name: 'Features' }, { color: '#0891b2' }]);
    await dialog.getByRole('button', { name: 'Delete Features' }).click();
    await features.waitFor({ state: 'detached' });
    assert.equal((await sent('DELETE', `/labels/${FEATURE}`)).length, 1);
  });

  it('reads the logbook in sentences, pages it and narrows it to days', async () => {
    const { page, dialog } = await openSettings('admin@demo.mirel.test');
    await clearLog();
    await dialog.getByRole('tab', { name: 'Logbook' }).click();
    const entries = dialog.getByTestId('log-entries').locator('li');
    await dialog.getByTestId('log-count').filter({ hasText: '50 entries, newest first' }).waitFor();
    const texts = await entries.allTextContents();
    const yesterday = new Date(Date.now() - 86_400_000).toISOString().slice(0, 10);
    assert.deepEqual(texts.slice(0, 15).map((t) => t.replace(/\d{4}-\d{2}-\d{2} \d{2}:\d{2} UTC$/, '')), [
      'Wren Writer workspace.archive',
      'Eddie Editor raised a document',
      'Ada Admin revoked the invitation to gone@demo.mirel.test',
      'Wren Writer invited new.writer@demo.mirel.test as writer',
      'Eddie Editor joined as writer',
      'Ada Admin removed a member',
      'Wren Writer added a member as writer',
      "Eddie Editor changed a member's role to editor",
      'Ada Admin deleted the workspace',
      'Wren Writer renamed the workspace from News desk to Newsroom',
      'Eddie Editor emptied the bin, destroying 2 documents',
      'Ada Admin restaffed #12 Harbour redevelopment',
      'Wren Writer restored #31 Old draft from the bin',
      'Eddie Editor deleted #31 Old draft',
      'Ada Admin raised #1 Spring launch announcement',
    ]);
    assert.match(texts[0], new RegExp(`${yesterday} 15:00 UTC$`));
    assert.deepEqual((await sent('GET', `${WS}/log`)).map((r) => r.query), ['?limit=50']);
    await screenshot(page, 'workspace-settings-logbook');

    await dialog.getByRole('button', { name: 'Show 50 older' }).click();
    await dialog.getByTestId('log-count').filter({ hasText: '65 entries, newest first - the whole log' }).waitFor();
    assert.equal(await dialog.getByRole('button', { name: /older/ }).count(), 0);

    // the day in the picker that is open, not in one still closing
    const day = (d) => page.locator(`[role=dialog][data-state=open] [data-day="${d}"]`);
    await clearLog();
    await dialog.getByRole('button', { name: 'Log starts' }).click();
    await day(yesterday).click();
    await dialog.getByTestId('log-count').filter({ hasText: '15 entries, newest first - the whole log' }).waitFor();
    assert.deepEqual((await sent('GET', `${WS}/log`)).map((r) => r.query), [`?limit=50&from=${yesterday}T00%3A00%3A00.000Z`]);
    await dialog.getByRole('button', { name: 'Log ends' }).click();
    const before = new Date(Date.parse(yesterday) - 86_400_000).toISOString().slice(0, 10);
    await day(yesterday).waitFor();
    const earlier = day(before);
    if (await earlier.count()) assert.equal(await earlier.getAttribute('aria-disabled'), 'true', 'no day before the From day');
    await day(yesterday).click();
    await dialog.getByTestId('log-count').filter({ hasText: '15 entries' }).waitFor();
  });

  it('renames the workspace, and deletes it only for its exact name, reading it no more', async () => {
    const { page, dialog } = await openSettings('admin@demo.mirel.test');
    await dialog.getByRole('tab', { name: 'Workspace' }).click();
    const rename = dialog.getByRole('button', { name: 'Rename' });
    const field = dialog.getByRole('textbox', { name: 'Workspace name' });
    assert.equal(await rename.isDisabled(), true, 'unchanged');
    await field.fill('  Newsroom Desk ');
    await clearLog();
    await rename.click();
    await page.getByTestId('workspace-name').filter({ hasText: 'Newsroom Desk' }).waitFor();
    assert.deepEqual((await sent('PATCH', WS))[0].body, { name: 'Newsroom Desk' });
    await dialog.getByText('Newsroom Desk', { exact: true }).first().waitFor();

    const confirm = dialog.locator('#confirm');
    const remove = dialog.getByRole('button', { name: 'Delete workspace' });
    for (const typed of ['newsroom desk', ' Newsroom Desk', 'Newsroom Desk ', 'Newsroom']) {
      await confirm.fill(typed);
      assert.equal(await remove.isDisabled(), true, `"${typed}" does not confirm`);
    }
    await confirm.fill('Newsroom Desk');
    await screenshot(page, 'workspace-settings-workspace');
    await clearLog();
    await remove.click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByTestId('workspace-name').filter({ hasText: 'Blog' }).waitFor();
    // the dialog's opener names the workspace now shown, and still has the focus
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Workspace settings');
    // The dialog reads nothing of the deleted workspace again (the list may poll it once until /me answers).
    const seen = (await rig.requests(WS)).map((r) => `${r.method} ${r.path}`);
    const after = seen.slice(seen.indexOf(`DELETE ${WS}`) + 1);
    assert.deepEqual(after.filter((r) => /\/(invitations|log)$/.test(r)), [], 'nothing reads the deleted workspace again');
  });
});
