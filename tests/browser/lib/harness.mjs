// The browser test harness: import everything from here.
//
//   import { test, describe } from 'node:test';
//   import assert from 'node:assert/strict';
//   import { openPage, hostWith, fn, obj, LOCALES } from '../lib/harness.mjs';
//
// Each test file runs in a process of its own (see all.mjs), which starts its
// own `skin serve` and Chromium on first use and closes them after its last
// test. After every test, the pages the test opened are closed, and a page of
// the test that saw an answer of 400 or more or an uncaught script error it
// did not declare fails that test.
//
// See tests/browser/README.md.

import { after, afterEach, beforeEach } from 'node:test';
import { closeBrowser } from './browser.mjs';
import { stopServers } from './server.mjs';
import { checkPages, beginTestPages, closeTestPages } from './pages.mjs';

export { serve, buildDir, REPO, stopServers } from './server.mjs';
export { context, closeBrowser, CHROMIUM, CHROMIUM_ARGS, PATIENCE_MS } from './browser.mjs';
export { fn, obj, defaultHost, hostWith, installHostDouble } from './hostdouble.mjs';
export { openPage, openInParent, TestPage, LOCALES, RUN_LOCALES, checkPages } from './pages.mjs';
export { screenshotDir } from './screens.mjs';

// Under the test runner only: a benchmark importing the harness runs no tests.
const underTest = !!process.env.NODE_TEST_CONTEXT || /\.test\.mjs$/.test(process.argv[1] || '');
if (underTest) {
  beforeEach(() => beginTestPages());
  afterEach(async () => {
    await closeTestPages();
    checkPages();
  });
  after(async () => {
    try {
      checkPages(); // pages a file kept open across its tests
    } finally {
      await closeBrowser();
      await stopServers();
    }
  });
}
