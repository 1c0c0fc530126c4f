// How long each text a request carries may be, in UTF-16 units as the server counts;
// the page's fields hold the same bounds.
export const textLimits = {
  email: 320,
  personName: 200,
  workspaceName: 200,
  labelName: 120,
  title: 300,
  note: 2000,
  comment: 5000,
  quote: 500,
  reference: 2000,
  businessName: 200,
  billingPhone: 40,
  billingAddress: 2000,
  taxId: 60,
} as const;
