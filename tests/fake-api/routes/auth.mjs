// Sign-in, sign-up, renewal, password reset, invitations and GET /me.
import { ApiFail, reply } from '../store.mjs';
import { emailSchema, invitationSignupSchema, isSignInErrorCode, passwordSchema, signInErrorStatus, signupSchema } from '../client.mjs';
import { fits, readField } from '../bodies.mjs';

// An address whose local part (or a token) begins "fail-<code>" is answered
// with that error code, so every message of the sign-in screens can be reached.
const FAIL_MESSAGES = {
  too_many_attempts: 'Too many attempts from this address. Wait five minutes.',
};

function magic(...texts) {
  for (const t of texts) {
    const m = /^fail-([a-z_]+)/.exec(String(t ?? '').toLowerCase());
    if (m && isSignInErrorCode(m[1])) throw new ApiFail(signInErrorStatus[m[1]], m[1], FAIL_MESSAGES[m[1]]);
  }
}

const validEmail = (e) => fits(emailSchema, e);

// The password rules of the sign-up form, checked again here.
const isStrongPassword = (p) => passwordSchema.safeParse(p).success;

function signedIn(store, user, extra = {}) {
  return { status: 'signed_in', user: store.publicUser(user), ...store.issueTokens(user.id), ...extra };
}

export function me(store, user) {
  return {
    user: store.publicUser(user),
    accountRole: user.accountRole,
    business: store.business,
    workspaces: store.members
      .filter((m) => m.userId === user.id)
      .map((m) => ({ id: m.workspaceId, name: store.workspace(m.workspaceId)?.name, role: m.role }))
      .filter((w) => w.name !== undefined),
  };
}

function invitationFor(store, token) {
  magic(token);
  const inv = store.invitations.find((i) => i.token === token);
  if (!inv) throw new ApiFail(404, 'not_found', 'We do not know that invitation.');
  if (inv.status !== 'sent') throw new ApiFail(410, inv.status, `This invitation is ${inv.status}.`);
  return inv;
}

function join(store, inv, user) {
  if (!store.roleIn(inv.workspaceId, user.id)) store.members.push({ workspaceId: inv.workspaceId, userId: user.id, role: inv.role });
  inv.status = 'accepted';
  store.record(inv.workspaceId, user, 'workspace.joined', { role: inv.role });
  inv.acceptedAt = new Date().toISOString();
  const ws = store.workspace(inv.workspaceId);
  store.notify(inv.invitedById, 'member_joined', null, user.name, { subject: ws?.name, workspaceId: inv.workspaceId });
  return { workspaceId: inv.workspaceId, role: inv.role };
}

function mail(store, to, kind, token) {
  store.outbox.push({ at: Date.now(), to, kind, token });
}

export default [
  [
    'POST',
    '/auth/login',
    ({ store, body }) => {
      magic(body.email);
      if (!validEmail(body.email) || typeof body.password !== 'string' || !body.password) throw new ApiFail(400, 'invalid', 'An email and a password are needed.');
      const user = store.userByEmail(body.email);
      if (!user || user.password !== body.password) throw new ApiFail(400, 'invalid_credentials', 'Invalid login credentials.');
      if (!user.confirmed) throw new ApiFail(400, 'email_not_confirmed', 'Confirm your address first: the link is in your inbox.');
      return signedIn(store, user);
    },
    { auth: false },
  ],
  [
    'POST',
    '/auth/signup',
    ({ store, body }) => {
      magic(body.email);
      if (!validEmail(body.email)) throw new ApiFail(400, 'email_address_invalid', 'That address cannot be used.');
      readField(signupSchema.shape.name, body.name, 'A name is needed.');
      if (!isStrongPassword(body.password)) throw new ApiFail(400, 'weak_password', 'That password is too weak.');
      if (store.userByEmail(body.email)) throw new ApiFail(409, 'user_already_exists', 'There is already an account with that email.');
      const email = body.email.trim();
      const confirm = store.settings.confirmSignups || /@confirm\.mirel\.test$/i.test(email);
      const user = { id: store.newId('user'), name: body.name, email, password: body.password, confirmed: !confirm, accountRole: 'member', createdAt: new Date().toISOString() };
      store.users.push(user);
      if (confirm) {
        mail(store, email, 'confirmation', `confirm-${user.id}`);
        return { status: 'confirmation_required', message: 'We sent you a link. Confirm the address, then sign in.' };
      }
      return signedIn(store, user);
    },
    { auth: false },
  ],
  [
    'POST',
    '/auth/refresh',
    ({ store, body }) => {
      const refused = store.takeRule((r) => r.kind === 'refuse_refresh');
      if (refused) throw new ApiFail(refused.status ?? 400, 'invalid_grant', 'The renewal was refused.');
      const entry = store.refreshTokens.get(String(body.refreshToken ?? ''));
      if (!entry) throw new ApiFail(400, 'invalid_grant', 'That refresh token is not known.');
      const user = store.user(entry.userId);
      if (!user) throw new ApiFail(400, 'invalid_grant', 'That refresh token is not known.');
      // Old refresh tokens stay usable: the shell's renewals are not coordinated.
      return { user: store.publicUser(user), ...store.issueTokens(user.id) };
    },
    { auth: false },
  ],
  [
    'POST',
    '/auth/forgot-password',
    ({ store, body }) => {
      magic(body.email);
      if (!validEmail(body.email)) throw new ApiFail(400, 'email_address_invalid', 'That address cannot be used.');
      const user = store.userByEmail(body.email);
      // The answer never tells whether the address has an account.
      if (user) {
        const token = `recovery-${++store.counters.token}-${user.id}`;
        store.recoveryTokens.push({ token, userId: user.id, used: false });
        mail(store, user.email, 'recovery', token);
      }
      return {};
    },
    { auth: false },
  ],
  [
    'POST',
    '/auth/reset-password',
    ({ store, body }) => {
      magic(body.accessToken);
      const entry = store.recoveryTokens.find((r) => r.token === body.accessToken);
      if (!entry || entry.used) throw new ApiFail(400, 'invalid_grant', 'That link has been used or has expired.');
      const user = store.user(entry.userId);
      if (!isStrongPassword(body.password)) throw new ApiFail(400, 'weak_password', 'That password is too weak.');
      if (user.password === body.password) throw new ApiFail(400, 'same_password', 'That is the current password.');
      user.password = body.password;
      user.confirmed = true;
      entry.used = true;
      return {};
    },
    { auth: false },
  ],
  ['POST', '/auth/logout', () => ({})],
  ['GET', '/me', ({ store, user }) => me(store, user)],
  [
    'GET',
    '/invitations/:token',
    ({ store, params }) => {
      const inv = invitationFor(store, params.token);
      const ws = store.workspace(inv.workspaceId);
      return {
        invitation: { id: inv.id, email: inv.email, workspaceId: ws.id, workspaceName: ws.name, role: inv.role, hasAccount: Boolean(store.userByEmail(inv.email)?.confirmed), status: inv.status, expiresAt: inv.expiresAt },
      };
    },
    { auth: false },
  ],
  [
    'POST',
    '/invitations/accept',
    ({ store, user, body }) => {
      const inv = invitationFor(store, String(body.token ?? ''));
      if (inv.email.toLowerCase() !== user.email.toLowerCase()) throw new ApiFail(403, 'wrong_account', `That invitation was sent to ${inv.email}.`);
      return join(store, inv, user);
    },
  ],
  [
    'POST',
    '/auth/accept-invitation',
    ({ store, body }) => {
      const inv = invitationFor(store, String(body.token ?? ''));
      magic(inv.email);
      const existing = store.userByEmail(inv.email);
      if (existing?.confirmed) throw new ApiFail(409, 'account_exists', 'There is already an account with that address.');
      if (existing) throw new ApiFail(409, 'account_unconfirmed', 'That address never confirmed its sign-up.');
      const name = readField(invitationSignupSchema.shape.name, body.name, 'A name is needed.');
      if (!isStrongPassword(body.password)) throw new ApiFail(400, 'weak_password', 'That password is too weak.');
      const user = { id: store.newId('user'), name, email: inv.email, password: body.password, confirmed: true, accountRole: 'member', createdAt: new Date().toISOString() };
      store.users.push(user);
      const joined = join(store, inv, user);
      return reply(200, signedIn(store, user, joined));
    },
    { auth: false },
  ],
];
