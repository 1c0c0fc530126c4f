import { describe, expect, it, vi } from 'vitest';

// The module draws and waits when it is evaluated: each case evaluates it afresh.
async function evaluate(url: string, rootHtml = '') {
  window.history.replaceState(null, '', url);
  document.body.innerHTML = `<div id="root">${rootHtml}</div>`;
  vi.resetModules();
  // Nothing paints here: the evaluation goes on once the wait's limit has passed.
  await import('./firstPaint');
  return document.getElementById('root')!;
}

describe('the boot screen before the script has set itself up', () => {
  it('is drawn into the empty root as the root draws it', async () => {
    const root = await evaluate('/');
    expect(root.children).toHaveLength(1);
    expect(root.firstElementChild!.className).toBe('boot flex h-full items-center justify-center text-sm text-muted-foreground');
    expect(root.textContent).toBe('Connecting to Mirel…');
  });

  it.each([
    ['a share link, which opens on its viewer', '/#/shared/tok_1', ''],
    ['a root that already holds something', '/', '<p>kept</p>'],
  ])('is not drawn for %s', async (_case, url, html) => {
    const root = await evaluate(url, html);
    expect(root.querySelector('.boot')).toBeNull();
    expect(root.innerHTML).toBe(html);
  });
});

describe('the boot address', () => {
  it('loses a recovery fragment before the boot screen is drawn', async () => {
    const seen: string[] = [];
    const observer = new MutationObserver(() => seen.push(window.location.href));
    document.body.innerHTML = '<div id="root"></div>';
    observer.observe(document.body, { childList: true, subtree: true });
    window.history.replaceState(null, '', '/?a=1#access_token=recover-me&type=recovery');
    vi.resetModules();
    const { bootAddress } = await import('./firstPaint');
    observer.disconnect();
    expect(bootAddress.auth?.recoveryToken).toBe('recover-me');
    expect(document.querySelector('.boot')).not.toBeNull();
    expect(seen.length).toBeGreaterThan(0);
    for (const href of seen) expect(href).not.toContain('access_token');
  });
});
