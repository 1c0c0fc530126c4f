// The page boots in both modes against the fake account API and shows the
// screen its address and session call for.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../lib/browser.mjs';
import { useRig } from '../lib/hooks.mjs';
import { until } from '../../lib/until.mjs';

const NEWSROOM_DOC = '30000000-0000-4000-8000-000000000001';
let rig;
useRig((r) => (rig = r));

// The root names the screen it shows on the html element.
const screen = (page, name) => page.locator(`html[data-screen="${name}"]`).waitFor({ state: 'attached', timeout: 20000 });

describe('browser mode', () => {
  it('boots to the sign-in without asking who is signed in', async () => {
    const { page, errors } = await rig.open('/');
    await screen(page, 'SignInScreen');
    assert.equal(await page.title(), 'Mirel');
    assert.deepEqual(await rig.requests('/me'), []);
    assert.deepEqual(errors, []);
    await screenshot(page, 'boot-browser-signin');
  });

  it('a stored token asks GET /me with it and shows the browser', async () => {
    const token = await rig.signIn('writer@demo.mirel.test');
    const { page } = await rig.open('/', { token });
    await screen(page, 'WorkspaceBrowser');
    const me = await rig.requests('/me');
    assert.equal(me.length, 1);
    assert.equal(me[0].headers.authorization, `Bearer ${token}`);
    assert.equal(me[0].headers['x-mirel-client'], undefined);
  });

  it('a refused token shows the sign-in and stays stored', async () => {
    const { page } = await rig.open('/', { token: 'not-a-token' });
    await screen(page, 'SignInScreen');
    assert.equal(await page.evaluate(() => localStorage.getItem('mirel.token')), 'not-a-token');
  });

  it('document paths open the editor and the review page; a share link opens the public page', async () => {
    const token = await rig.signIn('editor@demo.mirel.test');
    const editor = await rig.open(`/documents/${NEWSROOM_DOC.toUpperCase()}/`, { token });
    await screen(editor.page, 'EditorPage');
    const review = await rig.open(`/documents/${NEWSROOM_DOC}/review`, { token });
    await screen(review.page, 'ReviewPage');
    await review.page.getByTestId('review-page').waitFor();
    const shared = await rig.open('/#/shared/share_tok-secret-1', {
      token,
      // everything the page ever showed, from its first paint
      initScript: () => {
        window.__shown = '';
        new MutationObserver(() => (window.__shown += document.body?.innerText ?? '')).observe(document, { childList: true, subtree: true, characterData: true });
      },
    });
    await screen(shared.page, 'SharedDocumentViewer');
    await shared.page.getByText('Nothing here').waitFor();
    const shown = await shared.page.evaluate(() => window.__shown);
    for (const never of ['Placeholder screen', 'share_tok-secret-1']) assert.equal(shown.includes(never), false, `the share link never shows ${never}`);
  });

  it('an invite query becomes the invitation fragment without a new history entry', async () => {
    const { page } = await rig.open('/?x=1&invite=inv-pending-writer-0001', {
      initScript: () => {
        window.__historyAtStart ??= history.length;
        window.__replaced ??= [];
        const replace = history.replaceState.bind(history);
        history.replaceState = (state, unused, url) => {
          window.__replaced.push(String(url));
          return replace(state, unused, url);
        };
      },
    });
    await screen(page, 'InvitationScreen');
    // The screen may go on to drop the token from the address; the rewrite came first.
    assert.equal(await page.evaluate(() => window.__replaced[0]), '/#/invite/inv-pending-writer-0001');
    assert.equal(new URL(page.url()).search, '');
    assert.equal(await page.evaluate(() => history.length - window.__historyAtStart), 0);
  });

  it('the page is the built index.html, element by element, with no inline script', async () => {
    const html = await (await fetch(rig.webUrl + '/index.html')).text();
    const head = [...html.matchAll(/<(meta|link|title|script)\b[^>]*>/g)].map((m) => m[0]);
    assert.deepEqual(
      head.map((tag) => tag.replace(/main-[A-Za-z0-9_-]{8}\./, 'main-HASH.')),
      [
        '<meta charset="UTF-8" />',
        '<meta name="viewport" content="width=device-width, initial-scale=1.0" />',
        '<link rel="icon" type="image/svg+xml" href="/favicon.svg" />',
        '<meta name="robots" content="noindex, nofollow" />',
        '<title>',
        '<script type="module" crossorigin src="/assets/main-HASH.js">',
        '<link rel="stylesheet" crossorigin href="/assets/main-HASH.css">',
      ],
    );
    assert.match(html, /^<!doctype html>\s*<html lang="en">/i);
    assert.match(html, /<title>Mirel<\/title>/);
    assert.match(html, /<body>\s*<div id="root"><\/div>\s*<\/body>/);
    assert.doesNotMatch(html, /<script(?![^>]*\bsrc=)[^>]*>/);
  });

  it('loads the embedded fonts that the stylesheet names', async () => {
    const { page } = await rig.open('/');
    await screen(page, 'SignInScreen');
    const loaded = await page.evaluate(async () => {
      const faces = ['700 16px Caveat', '400 16px Inter', 'italic 700 16px "EB Garamond"', '400 16px "JetBrains Mono"'];
      const out = [];
      for (const f of faces) out.push((await document.fonts.load(f)).length > 0);
      return out;
    });
    assert.deepEqual(loaded, [true, true, true, true]);
  });
});

describe('desktop mode (stub bridge)', () => {
  it('boots to the sign-in after GET /me through api_call, logging the boot', async () => {
    const app = await rig.open('/', { desktop: true });
    await screen(app.page, 'SignInScreen');
    const me = await rig.requests('/me');
    assert.equal(me.length, 1);
    assert.equal(me[0].headers['x-mirel-client'], 'desktop');
    const lines = app.calls.filter((c) => c.cmd === 'log_line').map((c) => c.args.line);
    assert.match(lines[0], /^boot: http:\/\/127\.0\.0\.1:\d+\/$/);
    assert.equal(lines[1], 'globals: core,event');
    assert.deepEqual(app.calls.filter((c) => c.cmd === 'api_call').map((c) => c.args), [{ method: 'GET', path: '/me', body: null }]);
    await screenshot(app.page, 'boot-desktop-signin');
  });

  it('console errors and uncaught errors reach the shell log', async () => {
    const app = await rig.open('/', { desktop: true });
    await screen(app.page, 'SignInScreen');
    await app.page.evaluate(() => {
      console.error('broke', new TypeError('bad thing'), { n: 1 });
      setTimeout(() => {
        throw new Error('thrown late');
      });
      Promise.reject(new RangeError('nobody caught me'));
    });
    const lines = () => app.calls.filter((c) => c.cmd === 'log_line').map((c) => c.args.line);
    const logged = (prefix) => lines().some((l) => l.startsWith(prefix));
    await until(() => logged('error: broke') && logged('uncaught: ') && logged('unhandled: '), 'the three errors in the shell log');
    assert.ok(lines().includes('error: broke TypeError: bad thing {"…":1}'), lines().join('\n'));
    assert.ok(lines().some((l) => /^uncaught: Uncaught Error: thrown late @ .*:\d+$|^uncaught: Error: thrown late @ /.test(l)), lines().join('\n'));
    assert.ok(lines().includes('unhandled: RangeError: nobody caught me'), lines().join('\n'));
  });

  it('ignores document paths: the embedded page never names one', async () => {
    const app = await rig.open(`/documents/${NEWSROOM_DOC}`, { desktop: true });
    await screen(app.page, 'SignInScreen');
  });
});
