// The client's own rules, loaded from its TypeScript sources so the fake
// cannot drift from them: roles and permissions, lease length, password rule,
// sign-in error codes, label colours, the word count, request bodies, canonical JSON and signing text, the document schema.
// esbuild turns the sources into one module; packages stay external, so the
// fake and the client share one ProseMirror.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { build, stop } from 'esbuild';

const root = fileURLToPath(new URL('../..', import.meta.url));
const web = path.join(root, 'web');

// The document model is the editor's extensions without the page's own bounds
// on what it will hold: a server may store what a page then refuses.
const entry = `
import { getSchema } from '@tiptap/core';
import { documentExtensions } from '@/editor/extensions';
export * from '@/contract';
export { canonicalJson, envelopeSigningText } from '@/services/canonical';
export { emptyDocument } from '@/editor/extensions';
export const documentSchema = getSchema(documentExtensions);
`;

async function load() {
  const out = await build({
    stdin: { contents: entry, resolveDir: web, sourcefile: 'fake-api-client.ts', loader: 'ts' },
    tsconfig: path.join(web, 'tsconfig.json'),
    bundle: true,
    packages: 'external',
    format: 'esm',
    platform: 'node',
    target: 'node20',
    write: false,
    logLevel: 'silent',
  });
  // esbuild's helper process wakes many times a second while it lives: it goes now, and
  // a later build in this process starts another
  await stop();
  const code = out.outputFiles[0].text;
  // Inside the tree, so the module's package imports resolve to our node_modules.
  const dir = path.join(root, 'node_modules', '.cache', 'mirel-fake-api');
  const file = path.join(dir, `client-${crypto.createHash('sha256').update(code).digest('hex').slice(0, 16)}.mjs`);
  if (!fs.existsSync(file)) {
    fs.mkdirSync(dir, { recursive: true });
    // Several test processes may load at once: write aside, then rename into place.
    const part = `${file}.${process.pid}.part`;
    fs.writeFileSync(part, code);
    fs.renameSync(part, file);
  }
  return import(pathToFileURL(file).href);
}

const client = await load();

export const {
  permissions,
  hasPermission,
  grantableRoles,
  canGrantRole,
  isManagingRole,
  workspaceRoles,
  LEASE_MS,
  passwordSchema,
  isStrongPassword,
  signInErrorStatus,
  isHexColour,
  defaultLabelColour,
  countWords,
  emailSchema,
  signupSchema,
  invitationSignupSchema,
  workspaceNameSchema,
  memberRoleSchema,
  invitationSchema,
  labelCreateSchema,
  labelUpdateSchema,
  commentCreateSchema,
  commentBodySchema,
  documentCreateSchema,
  documentUpdateSchema,
  assignSchema,
  languageCodeSchema,
  transitionSchema,
  businessUpdateSchema,
  imageUploadSchema,
  maxImageBase64Length,
  isSignInErrorCode,
  canonicalJson,
  envelopeSigningText,
  documentSchema,
  emptyDocument,
} = client;
