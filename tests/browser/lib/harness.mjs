// The browser test harness: import everything from here.
//
//   import { test, describe } from 'node:test';
//   import assert from 'node:assert/strict';
//   import { openPage, hostWith, fn, obj, LOCALES } from '../lib/harness.mjs';
//
// See tests/browser/README.md.

export { serve, buildDir, REPO, stopServers } from './server.mjs';
export { context, closeBrowser, CHROMIUM, CHROMIUM_ARGS } from './browser.mjs';
export { fn, obj, defaultHost, hostWith, installHostDouble } from './hostdouble.mjs';
export { openPage, openInParent, TestPage, LOCALES } from './pages.mjs';
export { screenshotDir } from './screens.mjs';
