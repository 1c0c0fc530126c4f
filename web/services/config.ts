// Deployment settings built into the page.
export const apiOrigin: string = __MIREL_API_ORIGIN__.replace(/\/+$/, '');
export const webOrigin: string = __MIREL_WEB_ORIGIN__.replace(/\/+$/, '');
