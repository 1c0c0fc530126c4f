// Sign-in, sign-up, password reset and invitations in the built page against
// the fake account API, in browser mode and with the desktop bridge stub.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from '../lib/browser.mjs';
import { useRig } from '../lib/hooks.mjs';

const WIDE = { width: 1440, height: 900 };
let rig;
useRig((r) => (rig = r));

async function signInForm(page, email, password) {
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
}

describe('sign-in', () => {
  it('shows the text of each failure, keeping what was typed', async () => {
    const { page } = await rig.open('/', { viewport: WIDE });
    await page.getByText('Welcome back').waitFor();
    await screenshot(page, 'signin-login');
    const cases = [
      ['writer@demo.mirel.test', 'wrong', 'That email and password do not match. Do check both, and use the reset link if you need it.'],
      ['fail-auth_unavailable@demo.mirel.test', 'x', 'We cannot reach the sign-in service at the moment. Please try again shortly.'],
      ['fail-over_email_send_rate_limit@demo.mirel.test', 'x', 'We have sent a lot of email in the last hour, so this one has to wait. Please try again in a little while.'],
      ['fail-invalid@demo.mirel.test', 'x', 'Something in the form needs another look - the password checklist above shows what is still missing.'],
      // A code the screen does not know: the server's own message.
      ['unconfirmed@demo.mirel.test', 'demo-password-1', 'Confirm your address first: the link is in your inbox.'],
    ];
    for (const [email, password, text] of cases) {
      await signInForm(page, email, password);
      await page.getByRole('alert').filter({ hasText: text }).waitFor();
      assert.equal(await page.getByLabel('Email').inputValue(), email);
      assert.equal(await page.getByLabel('Password').inputValue(), password);
    }
    await screenshot(page, 'signin-error');
    // No answer at all.
    await page.route(`${rig.apiUrl}/auth/login`, (route) => route.abort());
    await signInForm(page, 'writer@demo.mirel.test', 'demo-password-1');
    await page.getByRole('alert').filter({ hasText: 'Could not reach the server.' }).waitFor();
  });

  it('runs by the keyboard alone: Email, Password, Sign in, then Forgot password?, whose form focuses the address', async () => {
    const { page } = await rig.open('/', { viewport: WIDE });
    await page.getByText('Welcome back').waitFor();
    const focused = () => page.evaluate(() => document.activeElement?.id || document.activeElement?.textContent?.trim() || document.activeElement?.tagName);
    assert.equal(await focused(), 'email');
    await page.keyboard.type('writer@demo.mirel.test');
    const stops = [];
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('Tab');
      stops.push(await focused());
    }
    assert.deepEqual(stops, ['password', 'Sign in', 'Forgot password?', 'Create a free account']);
    // still drawn beside the password label
    const label = await page.locator('label[for="password"]').boundingBox();
    const forgot = await page.getByRole('button', { name: 'Forgot password?' }).boundingBox();
    assert.ok(forgot.x > label.x + label.width && Math.abs(forgot.y + forgot.height / 2 - (label.y + label.height / 2)) < 4, JSON.stringify({ label, forgot }));

    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter');
    await page.getByText('Reset your password').waitFor();
    assert.equal(await focused(), 'email');
    assert.equal(await page.getByLabel('Email').inputValue(), 'writer@demo.mirel.test');
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'Email me a link');
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'Back to sign in');
    await page.keyboard.press('Enter');
    await page.getByText('Welcome back').waitFor();
    for (let i = 0; i < 4; i++) await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(), 'email');
    await page.keyboard.press('Tab');
    await page.keyboard.type('demo-password-1');
    await page.keyboard.press('Enter');
    await page.getByTestId('workspace-name').filter({ hasText: 'Newsroom' }).waitFor();
  });

  it('signs in in the browser with the answer token, and on the desktop with the placeholder', async () => {
    const web = await rig.open('/');
    await signInForm(web.page, 'writer@demo.mirel.test', 'demo-password-1');
    await web.page.getByTestId('workspace-name').filter({ hasText: 'Newsroom' }).waitFor();
    const token = await web.page.evaluate(() => localStorage.getItem('mirel.token'));
    assert.match(token, /.{8,}/);
    assert.notEqual(token, 'desktop');

    const app = await rig.open('/', { desktop: true });
    await app.page.getByText('Welcome back').waitFor();
    await signInForm(app.page, 'writer@demo.mirel.test', 'demo-password-1');
    await app.page.getByTestId('workspace-name').filter({ hasText: 'Newsroom' }).waitFor();
    assert.equal(await app.page.evaluate(() => localStorage.getItem('mirel.token')), 'desktop');
    assert.ok(app.calls.some((c) => c.cmd === 'api_call' && c.args.path === '/auth/login'));
    assert.equal(await app.page.getByText('Writing is only available in the desktop app.').count(), 0);
  });

  it('signs up through the checklist', async () => {
    const { page } = await rig.open('/signup', { viewport: WIDE });
    await page.getByText('Create your account').waitFor();
    await page.getByLabel('Your name').fill('Nia New');
    await page.getByLabel('Email').fill('nia@demo.mirel.test');
    await page.getByLabel('Password').focus();
    const status = page.getByTestId('checklist-status');
    assert.equal(await status.textContent(), '0 of 5');
    assert.equal(await page.getByTestId('checklist-bar').evaluate((el) => el.style.width), '0%');
    await page.getByLabel('Password').fill('abc');
    assert.equal(await status.textContent(), '1 of 5');
    await page.getByRole('button', { name: 'Create account' }).click();
    await page.getByRole('alert').filter({ hasText: 'Almost there - the checklist above shows what is still missing.' }).waitFor();
    assert.equal((await rig.requests('/auth/signup')).length, 0);
    await screenshot(page, 'signin-signup-checklist');
    await page.getByLabel('Password').fill('aB3!xy');
    assert.equal(await status.textContent(), 'Ready');
    await page.getByLabel('Password').fill('aB3!xyzw-long');
    assert.equal(await status.textContent(), 'Strong');
    await page.getByRole('button', { name: 'Create account' }).click();
    await page.getByText('No workspaces yet').waitFor();
    // The sign-up address is left for the root.
    assert.equal(new URL(page.url()).pathname, '/');
  });

  it('asks for confirmation when the server wants it, keeping the address', async () => {
    const { page } = await rig.open('/signup');
    await page.getByLabel('Your name').fill('Cora');
    await page.getByLabel('Email').fill('cora@confirm.mirel.test');
    await page.getByLabel('Password').fill('aB3!xyz');
    await page.getByRole('button', { name: 'Create account' }).click();
    await page.getByRole('status').filter({ hasText: 'We sent you a link. Confirm the address, then sign in.' }).waitFor();
    await page.getByText('Welcome back').waitFor();
    assert.equal(await page.getByLabel('Email').inputValue(), 'cora@confirm.mirel.test');
    assert.equal(await page.getByLabel('Password').inputValue(), '');
  });

  it('sends a reset link and then sets a new password from it, once', async () => {
    const { page } = await rig.open('/', { viewport: WIDE });
    await page.getByRole('button', { name: 'Forgot password?' }).click();
    await page.getByText('Reset your password').waitFor();
    await page.getByLabel('Email').fill('writer@demo.mirel.test');
    await page.getByRole('button', { name: 'Email me a link' }).click();
    await page.getByText('Check your inbox').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Create a free account' }).count(), 0);
    await screenshot(page, 'signin-link-sent');
    const { mail } = (await rig.api('/__control/mail')).body;
    const link = mail.find((m) => m.kind === 'recovery' && m.to === 'writer@demo.mirel.test');
    assert.ok(link, 'a recovery mail was sent');

    const reset = await rig.open(`/#access_token=${link.token}&type=recovery`, { viewport: WIDE });
    const p = reset.page;
    await p.getByText('Set a new password').waitFor();
    assert.equal(new URL(p.url()).hash, '');
    await p.getByLabel('New password').fill('short');
    await p.getByLabel('Type it again').fill('other');
    await p.getByText('Not a match yet.').waitFor();
    await p.getByRole('button', { name: 'Change password' }).click();
    await p.getByRole('alert').filter({ hasText: 'Almost there' }).waitFor();
    await screenshot(p, 'reset-form');
    await p.getByLabel('New password').fill('N3w-password');
    await p.getByRole('button', { name: 'Change password' }).click();
    await p.getByRole('alert').filter({ hasText: 'Those two do not match yet - worth another look.' }).waitFor();
    await p.getByLabel('Type it again').fill('N3w-password');
    await p.getByRole('button', { name: 'Change password' }).click();
    await p.getByText('Password changed').waitFor();
    await screenshot(p, 'reset-done');
    await p.getByRole('button', { name: 'Go to sign in' }).click();
    await signInForm(p, 'writer@demo.mirel.test', 'N3w-password');
    await p.getByTestId('workspace-name').waitFor();

    const again = await rig.open(`/#access_token=${link.token}&type=recovery`);
    await again.page.getByLabel('New password').fill('Other-pass1');
    await again.page.getByLabel('Type it again').fill('Other-pass1');
    await again.page.getByRole('button', { name: 'Change password' }).click();
    await again.page.getByRole('alert').filter({ hasText: 'This link has already been used, or it has expired. Please ask for a fresh one.' }).waitFor();
  });
});

describe('invitations', () => {
  const tokenless = (page) => page.evaluate(() => ({ href: location.href, state: history.state }));

  it('creates an account and joins, with the token gone from the address', async () => {
    const { page } = await rig.open('/?invite=inv-pending-writer-0001&utm=x', { viewport: WIDE });
    await page.getByText('Join Newsroom').waitFor();
    assert.ok(!(await tokenless(page)).href.includes('inv-pending-writer-0001'), 'the token left the address bar');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'invite-name');
    await page.getByText('You have been invited as writer. You will see every document in the workspace and write the ones assigned to you.').waitFor();
    await page.getByLabel('Your name').fill('  Nell New  ');
    await page.getByLabel('Choose a password').fill('weak');
    await page.getByRole('button', { name: 'Create account and join' }).click();
    await page.getByRole('alert').filter({ hasText: 'That password does not meet all the requirements yet.' }).waitFor();
    await screenshot(page, 'invitation-new-account');
    await page.getByLabel('Choose a password').fill('Str0ng-pass');
    await page.getByRole('button', { name: 'Create account and join' }).click();
    await page.getByTestId('workspace-name').filter({ hasText: 'Newsroom' }).waitFor();
    const [accept] = await rig.requests('/auth/accept-invitation');
    assert.deepEqual(accept.body, { token: 'inv-pending-writer-0001', name: 'Nell New', password: 'Str0ng-pass' });
  });

  it('signs in with an existing account and joins its workspace', async () => {
    const { page } = await rig.open('/#/invite/inv-existing-editor-0001', { viewport: WIDE });
    await page.getByText('Join Blog').waitFor();
    assert.equal(new URL(page.url()).hash, '');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'invite-password');
    // by the keyboard: the password, then the submit button, then "Forgot password?"
    await page.keyboard.type('not-it');
    const stops = [];
    for (let i = 0; i < 2; i++) {
      await page.keyboard.press('Tab');
      stops.push(await page.evaluate(() => document.activeElement?.textContent?.trim()));
    }
    assert.deepEqual(stops, ['Sign in and join', 'Forgot password?']);
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter');
    await page.getByRole('alert').filter({ hasText: 'That password was not right for this address. Try again, or reset it from the sign-in page.' }).waitFor();
    await screenshot(page, 'invitation-existing-account');
    await page.getByLabel('Your password').fill('demo-password-1');
    await page.getByRole('button', { name: 'Sign in and join' }).click();
    await page.getByTestId('workspace-name').filter({ hasText: 'Blog' }).waitFor();
  });

  it('offers the invited account to someone signed in as another, and forgets the old session on the desktop', async () => {
    const app = await rig.open('/', { desktop: true, viewport: WIDE });
    await signInForm(app.page, 'writer@demo.mirel.test', 'demo-password-1');
    await app.page.getByTestId('workspace-name').waitFor();
    await app.page.evaluate(() => {
      location.hash = '#/invite/inv-outsider-writer-0001';
    });
    const p = app.page;
    await p.getByRole('button', { name: 'Join workspace' }).click();
    await p.getByRole('alert').filter({ hasText: 'That invitation was sent to outsider@demo.mirel.test.' }).waitFor();
    await screenshot(p, 'invitation-wrong-account');
    await p.getByRole('button', { name: 'Sign in as outsider@demo.mirel.test instead' }).click();
    assert.ok(app.calls.some((c) => c.cmd === 'clear_session'), 'the shell session was cleared');
    assert.equal(await p.evaluate(() => localStorage.getItem('mirel.token')), null);
    await p.getByLabel('Your password').fill('demo-password-1');
    await p.getByRole('button', { name: 'Sign in and join' }).click();
    await p.getByTestId('workspace-name').filter({ hasText: 'Blog' }).waitFor();
    const me = (await rig.requests('/me')).at(-1);
    assert.ok(me, 'the page asked who is signed in');
  });

  it('explains links that cannot be used', async () => {
    const cases = [
      ['inv-revoked-0001', 'This invitation was cancelled.'],
      ['inv-accepted-0001', 'This link has already been used to join.'],
      ['inv-expired-0001', 'This invitation has expired. Please ask for a fresh one.'],
      ['no-such-invitation-0001', 'We do not recognise this link. Please ask whoever invited you for a fresh one.'],
    ];
    const { page } = await rig.open('/');
    await page.getByText('Welcome back').waitFor();
    for (const [token, text] of cases) {
      await page.evaluate((t) => {
        location.hash = `#/invite/${t}`;
      }, token);
      await page.getByText('This link is not usable').waitFor();
      await page.getByText(text).waitFor();
      if (token === 'inv-revoked-0001') await screenshot(page, 'invitation-not-usable');
      await page.getByRole('button', { name: 'Continue to sign in' }).click();
      await page.getByText('Welcome back').waitFor();
    }
  });

  it('sends the reset link of an invitation whose sign-up was never confirmed to the invited address', async () => {
    const { page } = await rig.open('/#/invite/inv-unconfirmed-writer-0001');
    await page.getByText('Join Newsroom').waitFor();
    // The address never confirmed its sign-up, so it is offered as a new
    // account; joining says so and turns the form into the existing-account one.
    await page.getByLabel('Your name').fill('Una');
    await page.getByLabel('Choose a password').fill('Str0ng-pass');
    await page.getByRole('button', { name: 'Create account and join' }).click();
    await page.getByRole('alert').filter({ hasText: 'That address started signing up but never confirmed it.' }).waitFor();
    await page.getByRole('button', { name: 'Forgot password?' }).click();
    await page.getByText('A link to set a new password is on its way to').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Forgot password?' }).count(), 0);
    const [forgot] = await rig.requests('/auth/forgot-password');
    assert.deepEqual(forgot.body, { email: 'unconfirmed@demo.mirel.test' });
  });
});
