// Links leave the real shell only for the system's default browser: a recorder
// registered as this session's default http(s) handler (its own XDG folders)
// receives the address when "Open in a browser" in the editor's link bubble is
// clicked with the real pointer (xdotool), no view of the program opens, and a
// new window for anything but a web address is refused.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { pageOrigin, signInThroughShell, waitFor, xdotool } from '../lib/desktop.mjs';
import { useDesktop } from '../lib/hooks.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const DOC = '30000000-0000-4000-8000-00000000000a'; // #10, Wren's, nothing written yet
const ADDRESS = 'https://example.com/guide?part=2#links';
const para = (...content) => ({ type: 'paragraph', content });
const text = (t, marks) => (marks ? { type: 'text', text: t, marks } : { type: 'text', text: t });

// The default browser of this session: a script that writes each address it is given.
const desk = fs.mkdtempSync(path.join(os.tmpdir(), 'mirel-browser-'));
const opened = path.join(desk, 'opened.txt');
const opens = () => (fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);
after(() => fs.rmSync(desk, { recursive: true, force: true }));

let app;
useDesktop((d) => ({ app } = d), {
  prepare: async (fake) => {
    const dataDir = path.join(desk, 'data');
    const configDir = path.join(desk, 'config');
    fs.mkdirSync(path.join(dataDir, 'applications'), { recursive: true });
    fs.mkdirSync(configDir, { recursive: true });
    const recorder = path.join(desk, 'recorder.sh');
    fs.writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
    fs.writeFileSync(
      path.join(dataDir, 'applications', 'mirel-test-recorder.desktop'),
      `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${recorder} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n`,
    );
    fs.writeFileSync(
      path.join(configDir, 'mimeapps.list'),
      '[Default Applications]\nx-scheme-handler/https=mirel-test-recorder.desktop\nx-scheme-handler/http=mirel-test-recorder.desktop\n',
    );
    await fake.control(`doc/${DOC}`, {
      doc: { type: 'doc', content: [para(text('Read the '), text('linked guide', [{ type: 'link', attrs: { href: ADDRESS } }]), text(' first.'))] },
    });
    return { dataDir, configDir };
  },
});

async function screenPoint(origin, css) {
  const [x, y] = await app.execute(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];`,
    css,
  );
  return [Math.round(x + origin[0]), Math.round(y + origin[1])];
}

const programWindows = async () => (await xdotool('search', '--onlyvisible', '--pid', app.programPid())).split('\n').filter(Boolean);

test('"Open in a browser" hands the address to the default browser, and no view opens', async () => {
  await signInThroughShell(app, 'writer@demo.mirel.test');
  await app.clickWhenThere(`tr[data-doc-id="${DOC}"] [data-testid="doc-title"]`);
  await app.waitForScript("return !!document.querySelector('.ProseMirror a')", { timeout: 30000, message: 'the link in the editor' });
  const windowsBefore = await programWindows();
  const origin = await pageOrigin(app);

  await xdotool('mousemove', ...(await screenPoint(origin, '.ProseMirror a')));
  await app.waitForScript("return !!document.querySelector('[data-link-bubble]')", { message: 'the link bubble' });
  const button = await app.execute(
    "return [...document.querySelectorAll('[data-link-bubble] button')].findIndex((b) => b.textContent.trim() === 'Open in a browser')",
  );
  assert.ok(button >= 0, 'the bubble has "Open in a browser"');
  await xdotool('mousemove', ...(await screenPoint(origin, `[data-link-bubble] button:nth-of-type(${button + 1})`)));
  await app.shot('desktop-link-bubble');
  await xdotool('click', 1);

  await waitFor(() => opens().length > 0, { timeout: 20000, message: 'the address at the default browser' });
  await sleep(500); // a second hand-over would have come by now
  assert.deepEqual(opens(), [ADDRESS]);
  assert.deepEqual(await programWindows(), windowsBefore, 'no window of the program opened');
  assert.equal(await app.execute('return location.href'), 'mirel://app/index.html');
});

test('a new window for anything but a web address is refused, even from a click', async () => {
  const before = opens().length;
  const windowsBefore = await programWindows();
  // a control of the page's own that asks for each address in turn
  await app.execute(`
    const b = document.createElement('button');
    b.id = 'opener';
    b.textContent = 'open';
    b.style.cssText = 'position:fixed;left:40px;bottom:40px;z-index:99999;width:120px;height:40px';
    const targets = ['file:///etc/passwd', 'mirel://app/index.html', 'javascript:alert(1)', 'data:text/html,hi', 'about:blank', 'mailto:desk@example.com'];
    b.addEventListener('click', () => { for (const t of targets) window.open(t, '_blank', 'noopener,noreferrer'); });
    document.body.append(b);
    return true;`);
  const origin = await pageOrigin(app);
  await xdotool('mousemove', ...(await screenPoint(origin, '#opener')));
  await xdotool('click', 1);
  await sleep(1500);
  assert.equal(opens().length, before, `handed over: ${opens().slice(before)}`);
  assert.deepEqual(await programWindows(), windowsBefore, 'no window of the program opened');
  assert.equal(await app.execute('return location.href'), 'mirel://app/index.html');
  // and the shell still answers the page
  assert.deepEqual(await app.invoke('log_line', { line: 'after the refusals' }), { ok: null });
});
