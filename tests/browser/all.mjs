// The one entry of the browser tests: imports every *.test.mjs under
// tests/browser, so that all of them run in one process against one
// Chromium and one server per mode, then closes both.
//
//   node --test-reporter=tap tests/browser/all.mjs [filter...]
//
// With filters, only test files whose path contains one of them are loaded.

import { after, describe, test } from 'node:test';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { closeBrowser, stopServers } from './lib/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const filters = process.argv.slice(2);

function find(dir) {
  const out = [];
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) {
      if (e.name !== 'node_modules' && e.name !== 'lib') out.push(...find(p));
    } else if (e.name.endsWith('.test.mjs')) {
      out.push(p);
    }
  }
  return out;
}

const files = find(here)
  .filter((f) => !filters.length || filters.some((s) => path.relative(here, f).includes(s)))
  .sort();

// Every file is loaded inside one suite, whose closing hook runs only after
// the tests of all of them: a closing hook of the root would run as soon as
// the tests registered so far had finished, before later files had loaded,
// and their tests would then start a browser and a server that nothing closes.
describe('browser', async () => {
  after(async () => {
    await closeBrowser();
    await stopServers();
  });
  // A file that fails to load is reported as a failing test; the others still run.
  for (const f of files) {
    try {
      await import(pathToFileURL(f).href);
    } catch (e) {
      test(`load ${path.relative(here, f)}`, () => {
        throw e;
      });
    }
  }
});
