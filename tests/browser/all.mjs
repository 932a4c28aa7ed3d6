// The one entry of the browser tests: finds every *.test.mjs under
// tests/browser (not lib/, not node_modules/) and runs them with node's test
// runner, each file in a process of its own with its own `skin serve` and
// Chromium, as many files at once as the machine has cores (at least two).
//
//   node tests/browser/all.mjs [filter...]
//
// With filters, only test files whose path contains one of them run; a
// filter that selects nothing is an error, not an empty success.
//
// A file named *.per-locale.test.mjs runs once per locale of the inventory,
// each run a process of its own with KX_TEST_LOCALE set (the file takes its
// locales from RUN_LOCALES), so that a long per-locale file does not hold up
// the whole run. Its runs show up as <file>.<LOCALE>.test.mjs.
//
// Environment:
//   KX_BUILD             the build folder (default <repo>/build)
//   KX_BROWSER_JOBS      test files run at once (default: the core count, at least 2)
//   KX_BROWSER_REPORTER  node's reporter: tap (default), spec, dot ...
//
// The output ends with the runner's summary (# tests, # pass, # fail); the
// exit status is not 0 when a test failed or a file could not run.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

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

const all = find(here).sort();
const files = all.filter((f) => !filters.length || filters.some((s) => path.relative(here, f).includes(s)));
if (!all.length) {
  console.error(`no *.test.mjs under ${here}`);
  process.exit(2);
}
if (!files.length) {
  console.error(`no test file matches ${filters.map((s) => `"${s}"`).join(' or ')}; the files are:`);
  for (const f of all) console.error(`  ${path.relative(here, f)}`);
  process.exit(2);
}

function jobs() {
  const env = process.env.KX_BROWSER_JOBS;
  if (env !== undefined && env !== '') {
    const n = Number(env);
    if (!Number.isInteger(n) || n < 1) {
      console.error(`KX_BROWSER_JOBS=${env}: not a whole number of at least 1`);
      process.exit(2);
    }
    return n;
  }
  return Math.max(2, os.availableParallelism());
}

// Each per-locale file becomes one small file per locale in a temporary
// folder that sets the locale and imports the real one.
async function expand(list) {
  const perLocale = list.filter((f) => f.endsWith('.per-locale.test.mjs'));
  if (!perLocale.length) return list;
  const { LOCALES } = await import('./lib/inventory.mjs');
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-browser-'));
  process.on('exit', () => fs.rmSync(tmp, { recursive: true, force: true }));
  const out = [];
  for (const f of list) {
    if (!perLocale.includes(f)) {
      out.push(f);
      continue;
    }
    const base = path.relative(here, f).replace(/\.per-locale\.test\.mjs$/, '').replace(/[\\/]/g, '_');
    for (const locale of LOCALES) {
      const w = path.join(tmp, `${base}.${locale}.test.mjs`);
      fs.writeFileSync(w, `process.env.KX_TEST_LOCALE = ${JSON.stringify(locale)};\nawait import(${JSON.stringify(pathToFileURL(f).href)});\n`);
      out.push(w);
    }
  }
  return out;
}

const runs = await expand(files);
const n = jobs();
const reporter = process.env.KX_BROWSER_REPORTER || 'tap';
console.error(`# ${files.length} test files (${runs.length} runs), ${Math.min(n, runs.length)} at once`);
const child = spawn(
  process.execPath,
  ['--test', `--test-concurrency=${n}`, `--test-reporter=${reporter}`, ...runs],
  { stdio: 'inherit' },
);
for (const sig of ['SIGINT', 'SIGTERM']) process.on(sig, () => child.kill(sig));
child.on('exit', (code, signal) => {
  if (signal) {
    console.error(`the test runner stopped on ${signal}`);
    process.exit(1);
  }
  process.exit(code);
});
