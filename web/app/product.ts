export const PRODUCT_NAME = 'Brisel';
/** The version the update check compares against. */
export const VERSION = '2.8.9';
/** The version as the interface shows it and passes to the update wrappers. */
export const VERSION_LABEL = `v${VERSION}`;
