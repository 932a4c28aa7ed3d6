// The folders of page scripts as the lint's config finds them in the tree, without the built
// tool (an editor's ESLint loads the config before the first `make`): each locale folder
// (LL_CC) and the folder of the sources they share. tests/browser/lint.mjs checks that these are
// the module inventory's folders.
//
//   pageScriptFolders(root)   ['EN_US', ..., 'SHARED'], sorted

import fs from 'node:fs';

export const SHARED_FOLDER = 'SHARED';
const LOCALE_FOLDER = /^[A-Z]{2}_[A-Z]{2}$/;

export function pageScriptFolders(root) {
  return fs
    .readdirSync(root, { withFileTypes: true })
    .filter((e) => e.isDirectory() && (LOCALE_FOLDER.test(e.name) || e.name === SHARED_FOLDER))
    .map((e) => e.name)
    .sort();
}
