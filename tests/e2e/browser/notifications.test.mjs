// The notification bell, inbox and workspace dots against the fake account API.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { animationsDone, nextFrames, openSignedIn, screenshot, until } from '../lib/browser.mjs';
import { useRig } from '../lib/hooks.mjs';

const WIDE = { width: 1440, height: 900 };
let rig;
useRig((r) => (rig = r));

const openAs = (email, options) => openSignedIn(rig, email, options);
const readRequests = async () => (await rig.requests('/notifications')).filter((r) => r.path === '/notifications/read');

describe('notifications', () => {
  it('counts unread ones on the bell and the workspace, marks them read and clears them', async () => {
    const { page } = await openAs('writer@demo.mirel.test', { viewport: WIDE });
    const bell = page.getByTestId('notification-bell');
    await page.getByTestId('bell-badge').filter({ hasText: '3' }).waitFor();
    assert.equal(await bell.getAttribute('aria-label'), '3 unread');
    assert.equal(await bell.getAttribute('aria-pressed'), 'false');
    const list = page.getByTestId('workspace-list');
    assert.equal(await list.getByRole('listitem').filter({ hasText: 'Newsroom' }).getByTestId('workspace-dot').count(), 1);
    assert.equal(await list.getByRole('listitem').filter({ hasText: 'Blog' }).getByTestId('workspace-dot').count(), 0);

    await bell.click();
    const inbox = page.getByTestId('notification-inbox');
    await inbox.getByText('Eddie Editor assigned you Spring launch announcement').waitFor();
    assert.equal(await bell.getAttribute('aria-pressed'), 'true');
    await inbox.getByText('2 new comments on Spring launch announcement').waitFor();
    await inbox.getByText('Flood recovery, one year on is free to edit').waitFor();
    // the seed dates it five hours before today began: hours before 19:00 UTC, a day after
    await inbox.getByText(/^(\d+h|1d) · Blog$/).waitFor();
    await animationsDone(page);
    await screenshot(page, 'notifications-inbox');

    await inbox.getByRole('button', { name: 'Mark read' }).click();
    await page.getByTestId('bell-badge').waitFor({ state: 'detached' });
    assert.deepEqual((await readRequests()).map((r) => r.body), [{}]);
    assert.equal(await inbox.getByRole('button', { name: 'Mark read' }).count(), 0);
    assert.equal(await bell.getAttribute('aria-label'), 'Notifications');
    await inbox.getByRole('button', { name: 'Clear all' }).click();
    await inbox.getByText('Nothing waiting on you.').waitFor();
    assert.equal(await inbox.getByRole('button', { name: 'Clear all' }).count(), 0);
  });

  it('opens the document of an unread notification and marks only that one', async () => {
    const { page } = await openAs('writer@demo.mirel.test');
    await page.getByTestId('notification-bell').click();
    await page.getByText('Flood recovery, one year on is free to edit').click();
    await page.getByTestId('sidebar').waitFor({ state: 'detached' });
    assert.match(new URL(page.url()).pathname, /^\/documents\/30000000-0000-4000-8000-000000000006$/);
    await until(async () => (await readRequests()).length === 1, 'the mark-read request');
    assert.deepEqual((await readRequests())[0].body, { ids: ['50000000-0000-4000-8000-000000000003'] });
  });

  it('does not reload while the inbox is open, and leaves it as it was when marking fails', async () => {
    const { page } = await openAs('writer@demo.mirel.test');
    await page.getByTestId('notification-bell').click();
    const inbox = page.getByTestId('notification-inbox');
    await inbox.getByText('Eddie Editor assigned you Spring launch announcement').waitFor();
    await rig.api('/__control/log/clear', { method: 'POST' });
    // The browser's own refresh, answered and drawn, shows that the focus was handled.
    const refreshed = page.waitForResponse((r) => r.request().method() === 'GET' && new URL(r.url()).pathname === '/me');
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await (await refreshed).finished();
    await nextFrames(page);
    assert.equal((await rig.requests('/notifications')).length, 0);

    await rig.api('/__control/script', { method: 'POST', body: { method: 'POST', path: '/notifications/read', status: 500, body: { error: 'server_error' } } });
    const refused = page.waitForResponse((r) => r.request().method() === 'POST' && new URL(r.url()).pathname === '/notifications/read');
    await inbox.getByRole('button', { name: 'Mark read' }).click();
    await (await refused).finished();
    await nextFrames(page);
    assert.equal((await readRequests()).length, 1, 'the refused mark-read');
    assert.equal(await page.getByTestId('bell-badge').textContent(), '3');
    assert.equal(await inbox.locator('[data-unread=true]').count(), 3);
    assert.equal(await page.getByRole('alert').count(), 0);

    await inbox.getByRole('button', { name: 'Back to workspaces' }).click();
    await page.getByTestId('workspace-list').getByText('Newsroom').waitFor();
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await until(async () => (await rig.requests('/notifications')).some((r) => r.method === 'GET'), 'the next poll');
  });
});
