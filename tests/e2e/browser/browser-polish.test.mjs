// The document browser's first paint, its one style of tooltip, the inbox's
// actions under a double click, and the list header that rows never show
// through, against the fake account API.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { animationsDone, nextFrames, pageTimerPassed, screenshot } from '../lib/browser.mjs';
import { useRig } from '../lib/hooks.mjs';

const WIDE = { width: 1440, height: 900 };
let rig;
useRig((r) => (rig = r));

// Every text the page showed from its first paint on.
const recordShown = () => {
  window.__shown = [];
  new MutationObserver(() => {
    const text = document.body?.innerText;
    if (text && window.__shown.at(-1) !== text) window.__shown.push(text);
  }).observe(document, { childList: true, subtree: true, characterData: true });
};

// Every request the page asked for, as "METHOD address", in order.
const recordFetches = () => {
  window.__fetched = [];
  const fetch = window.fetch;
  window.fetch = (input, init) => {
    window.__fetched.push(`${init?.method ?? input.method ?? 'GET'} ${input.url ?? input}`);
    return fetch(input, init);
  };
};

describe('document browser', () => {
  it('shows the skeletons from the first paint, never a false empty state', async () => {
    for (const email of ['admin@demo.mirel.test', 'writer@demo.mirel.test']) {
      const token = await rig.signIn(email);
      // a slow list keeps the loading state long enough to be seen
      await rig.api('/__control/script', { method: 'POST', body: { method: 'GET', path: '/workspaces/*', delayMs: 400, times: 3 } });
      const { page } = await rig.open('/', { token, viewport: WIDE, initScript: recordShown });
      await page.getByTestId('document-count').waitFor();
      const shown = (await page.evaluate(() => window.__shown)).join('\n');
      for (const never of [/No workspaces yet/, /Nothing here yet/, /(^|\D)0 documents/]) {
        assert.ok(!never.test(shown), `${email}: ${never} never shows`);
      }
      await rig.closePages();
      await rig.reset();
    }
  });

  it('keeps one tooltip per control: the page\'s own, away from the menu it opens', async () => {
    const token = await rig.signIn('admin@demo.mirel.test');
    const { page } = await rig.open('/', { token, viewport: WIDE });
    await page.getByTestId('document-count').waitFor();
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('[title]')].map((e) => e.outerHTML.slice(0, 80))), []);
    const account = page.getByTestId('sidebar').getByRole('button', { name: /^Ada Admin/ });
    await account.hover();
    const tip = page.getByRole('tooltip');
    await tip.filter({ hasText: 'Account and sign out' }).waitFor();
    await account.click();
    const signOut = page.getByRole('menuitem', { name: 'Sign out' });
    await signOut.waitFor();
    await tip.waitFor({ state: 'detached' });
    // twice the list's tooltip delay (300 ms) with the pointer still on the button: a tip would be back by now
    await pageTimerPassed(page, 600);
    assert.equal(await tip.count(), 0, 'no tooltip while the menu is open');
    await screenshot(page, 'browser-account-menu-no-tip');
  });

  it('draws the list header opaque, as the desktop web view shows it too', async () => {
    const token = await rig.signIn('admin@demo.mirel.test');
    const { page } = await rig.open('/', { token, viewport: { width: 1280, height: 600 } });
    await page.getByTestId('document-table').waitFor();
    await page.getByTestId('document-scroll').evaluate((el) => el.scrollBy(0, 300));
    const looks = await page.locator('[data-testid=document-table] thead th').evaluateAll((ths) =>
      ths.map((th) => {
        const s = getComputedStyle(th);
        return { background: s.backgroundColor, blur: s.backdropFilter };
      }),
    );
    for (const { background, blur } of looks) {
      assert.match(background, /^rgb\(/, `an opaque background, not ${background}`);
      assert.ok(blur === 'none' || blur === '', `no backdrop blur, not ${blur}`);
    }
    await screenshot(page, 'browser-list-scrolled');
  });
});

describe('notifications', () => {
  it('a second click where "Mark read" was, as in a double click, clears nothing', async () => {
    const token = await rig.signIn('writer@demo.mirel.test');
    const { page } = await rig.open('/', { token, viewport: WIDE, initScript: recordFetches });
    await page.getByTestId('bell-badge').filter({ hasText: '3' }).waitFor();
    await page.getByTestId('notification-bell').click();
    const inbox = page.getByTestId('notification-inbox');
    await inbox.getByText('Eddie Editor assigned you Spring launch announcement').waitFor();
    // the inbox where it settles, not where its opening animation has it
    await animationsDone(page);
    const box = await inbox.getByRole('button', { name: 'Mark read' }).boundingBox();
    const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
    await page.mouse.click(x, y);
    // the answer comes before the second click of a double click would
    await page.getByTestId('bell-badge').waitFor({ state: 'detached' });
    await page.mouse.click(x, y);
    // the page has drawn since the click: a request the click made has been asked for
    await nextFrames(page);
    assert.deepEqual((await page.evaluate(() => window.__fetched)).filter((f) => f.includes('/notifications/clear')), []);
    assert.equal((await rig.requests('/notifications/clear')).length, 0);
    await inbox.getByText('Eddie Editor assigned you Spring launch announcement').waitFor();
    assert.equal(await inbox.getByText('Nothing waiting on you.').count(), 0);
  });
});
