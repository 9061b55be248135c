// The version of the page, written by the build: the engine the page has
// loaded must say the same.
export const PAGE_VERSION = '@QUORVANE_VERSION@';
