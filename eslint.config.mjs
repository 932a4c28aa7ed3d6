// ESLint's config for the whole tree, loaded as it is by an editor, by tests/browser/lint.mjs
// (the lint step of the test command) and by host/check.mjs (the preview's checks of a saved
// file). Two lints, each a module of tests/lint/:
//   es3.mjs      the page scripts of the locale folders and SHARED/ (ES3, the host contract)
//   modern.mjs   every other script of ours (the simulator, the tests, the tools)
// It needs neither a build nor the skin tool: the page script folders are found in the tree
// (folders.mjs), and lint.mjs checks them against the module inventory.

import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { es3Config } from './tests/lint/es3.mjs';
import { modernConfig } from './tests/lint/modern.mjs';
import { pageScriptFolders } from './tests/lint/folders.mjs';

const ROOT = path.dirname(fileURLToPath(import.meta.url));
const pageFolders = pageScriptFolders(ROOT);

export default [
  { ignores: ['build/**', 'build-*/**', '**/node_modules/**'] },
  ...es3Config(pageFolders),
  ...modernConfig(pageFolders),
];
