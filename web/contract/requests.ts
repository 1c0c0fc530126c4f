import { z } from 'zod';
import { accountRoleSchema, workspaceRoleSchema } from './roles';
import { documentStatusSchema, imageTypeSchema } from './status';
import { passwordMaxLength, passwordSchema } from './password';
import { documentBriefSchema } from './brief';
import { defaultLabelColour, hexColourPattern } from './colour';
import { textLimits } from './limits';

// An address with one @ and a dot after it, judged without the spaces around it.
const emailPattern = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
export const emailSchema = z
  .string()
  .max(textLimits.email)
  .refine((v) => emailPattern.test(v.trim()));
const email = emailSchema;
const id = z.string().uuid();
const dateTime = z.string().datetime();
const text = (min: number, max: number) => z.string().min(min).max(max);
// A name or a title: not blank, and at most max characters as written.
const named = (max: number) =>
  z
    .string()
    .max(max)
    .refine((v) => v.trim().length > 0);
const colour = z.string().regex(hexColourPattern);
const body = z.string().trim().min(1).max(textLimits.comment);

// A request's body, typed by its schema and shaped by it (unknown keys left out,
// defaults filled in). One the schema refuses goes as it was built, so what the
// writer sees is the server's own refusal.
export function requestBody<S extends z.ZodTypeAny>(schema: S, value: z.input<S>): z.output<S> | z.input<S> {
  const read = schema.safeParse(value);
  return read.success ? read.data : value;
}

export const defaultLanguage = 'en-GB';

const languageMessage = 'not a language code';
export const languageCodeSchema = z
  .string()
  .max(35, languageMessage)
  .regex(/^[a-z]{2,3}(?:-[A-Za-z0-9]{2,8}){0,2}$/, languageMessage);

export const forgotPasswordSchema = z.object({ email });
export const resetPasswordSchema = z.object({ accessToken: text(20, 4000), password: passwordSchema });
export const signupSchema = z.object({ email, password: passwordSchema, name: named(textLimits.personName) });
export const loginSchema = z.object({ email, password: text(1, passwordMaxLength) });

export const workspaceNameSchema = z.object({ name: named(textLimits.workspaceName) });
export const memberSchema = z.object({ userId: id, role: workspaceRoleSchema });
export const memberRoleSchema = z.object({ role: workspaceRoleSchema });
export const accountRoleChangeSchema = z.object({ role: accountRoleSchema });

export const transitionSchema = z.object({ to: documentStatusSchema, note: z.string().max(textLimits.note).optional() });

export const documentCreateSchema = z.object({
  title: named(textLimits.title),
  language: languageCodeSchema.default(defaultLanguage),
  brief: documentBriefSchema,
  startAt: dateTime.nullable().optional(),
  dueAt: dateTime,
  editorId: id.optional(),
  writerId: id.optional(),
  labelIds: z.array(id).max(50).default([]),
});

export const documentUpdateSchema = z.object({
  title: named(textLimits.title).optional(),
  language: languageCodeSchema.optional(),
  brief: documentBriefSchema.optional(),
  startAt: dateTime.nullable().optional(),
  dueAt: dateTime.nullable().optional(),
  labelIds: z.array(id).max(50).optional(),
});

export const assignSchema = z.object({
  writerId: id.nullable().optional(),
  editorId: id.optional(),
  startAt: dateTime.nullable().optional(),
  dueAt: dateTime.nullable().optional(),
});

export const invitationSchema = z.object({ email, role: workspaceRoleSchema });

export const labelUpdateSchema = z.object({ name: named(textLimits.labelName).optional(), color: colour.optional() });
export const labelCreateSchema = z.object({ name: named(textLimits.labelName), color: colour.default(defaultLabelColour) });

export const commentAnchorSchema = z.object({
  from: z.number().int().min(0),
  to: z.number().int().min(1),
  atVersion: z.number().int().min(0),
});
export const commentCreateSchema = z.object({
  threadId: id,
  body,
  quote: z.string().max(textLimits.quote).optional(),
  anchor: commentAnchorSchema.optional(),
});
export const commentBodySchema = z.object({ body });

export const restoreSchema = z.object({ version: z.number().int().min(0) });

// Four thirds of the image limit, rounded up, plus 1024 for padding and slack.
export const maxImageBase64Length = 13982038;
// A picture's bytes as Base64, within the image limit.
export const imageDataSchema = z
  .string()
  .min(1)
  .max(maxImageBase64Length)
  .regex(/^[A-Za-z0-9+/]*={0,2}$/);
// A picture's width or height in pixels, as an upload may name it.
export const imageSideSchema = z.number().int().min(1).max(20000);
const imageSide = imageSideSchema.nullable().optional();
export const imageUploadSchema = z.object({
  mime: imageTypeSchema,
  data: imageDataSchema,
  width: imageSide,
  height: imageSide,
});

export const acceptInvitationSchema = z.object({ token: text(16, 200) });
// A new account made from an invitation: its name is kept without the spaces around it.
export const invitationSignupSchema = z.object({ token: text(16, 200), name: z.string().trim().min(1).max(textLimits.personName), password: passwordSchema });
export const deleteBusinessSchema = z.object({ confirm: text(1, textLimits.businessName) });
export const businessUpdateSchema = z.object({
  name: named(textLimits.businessName).optional(),
  billingPhone: z.string().max(textLimits.billingPhone).nullable().optional(),
  billingAddress: z.string().max(textLimits.billingAddress).nullable().optional(),
  taxId: z.string().max(textLimits.taxId).nullable().optional(),
});
