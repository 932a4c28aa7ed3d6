// The one entry of the browser tests: finds every *.test.mjs under
// tests/browser (not lib/, not node_modules/) and runs them, each file in a
// process of its own, as many files at once as the machine has cores (at
// least two).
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
// Each worker (one per file run at once) has one Chromium, started here
// (playwright's browser server) and handed to the file it runs
// (KX_BROWSER_WS): the file connects and takes a context of its own, which
// it closes after its last test, so no page, cookie or storage passes from
// one file to the next; only the start of a browser per file is saved. A
// worker whose browser died starts another. Each file still has its own
// `skin serve`.
//
// The longest runs start first (their times of the last run are kept in
// <build>/browser-times.json), so that no long file starts last.
//
// Environment:
//   KX_BUILD             the build folder (default <repo>/build)
//   KX_BROWSER_JOBS      test files run at once (default: the core count, at least 2)
//   KX_BROWSER_REPORTER  node's reporter: tap (default), spec, dot ...
//
// Each file's output is printed whole when it ends (TAP: as a subtest named
// by the file), with a progress line on standard error ("# browser: 12/84
// files done ...", with the run's time and the processor time it used, its browser's
// included). At the end, on standard error, the processor time of all runs (the test files
// with their servers, and the browsers) and the ten runs that used most. The output ends
// with the summary of all files (# tests,
// # pass, # fail ...); the exit status is not 0 when a test failed or a file
// could not run.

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
const n = Math.min(jobs(), runs.length);
const reporter = process.env.KX_BROWSER_REPORTER || 'tap';
const tap = reporter === 'tap';
const name = (f) => (f.startsWith(here) ? path.relative(here, f) : path.basename(f));

// Longest first, by the times of the last run; runs without a time first of all.
const build = path.resolve(process.env.KX_BUILD || path.join(here, '../../build'));
const timesFile = path.join(build, 'browser-times.json');
let lastTimes = {};
try {
  lastTimes = JSON.parse(fs.readFileSync(timesFile, 'utf8'));
} catch {
  // no earlier run
}
const queue = runs
  .map((f, i) => ({ file: f, name: name(f), i }))
  .sort((a, b) => (lastTimes[b.name] ?? Infinity) - (lastTimes[a.name] ?? Infinity) || a.i - b.i);

// One browser server per worker, started when the worker first needs it.
const { chromium } = await import('playwright-core');
const { CHROMIUM, CHROMIUM_ARGS } = await import('./lib/browser.mjs');
async function startBrowser() {
  return chromium.launchServer({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
}
const alive = (server) => {
  const p = server.process();
  return p && p.exitCode === null && p.signalCode === null;
};

console.error(`# ${files.length} test files (${runs.length} runs), ${n} at once`);
const started = Date.now();
const totals = { tests: 0, suites: 0, pass: 0, fail: 0, cancelled: 0, skipped: 0, todo: 0 };
const times = {};
const cpuOf = {}; // { file, browser } processor seconds of each run
const children = new Set();
let done = 0;
let failedFiles = 0;
let number = 0;
let stopping = false;

// Processor seconds of a process and everything under it, from /proc (Linux; 0
// elsewhere): what each has used, with what its ended children used.
const TICKS = 100; // the kernel's clock ticks a second, as /proc counts them
function treeCpu(root) {
  if (!root) return 0;
  let entries;
  try {
    entries = fs.readdirSync('/proc');
  } catch {
    return 0;
  }
  const kids = new Map();
  const cpu = new Map();
  for (const e of entries) {
    if (!/^\d+$/.test(e)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${e}/stat`, 'utf8');
    } catch {
      continue; // ended meanwhile
    }
    // after "pid (name) ": state ppid ... utime stime cutime cstime (fields 3, 4, 14-17)
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const pid = Number(e);
    const ppid = Number(f[1]);
    cpu.set(pid, Number(f[11]) + Number(f[12]) + Number(f[13]) + Number(f[14]));
    if (!kids.has(ppid)) kids.set(ppid, []);
    kids.get(ppid).push(pid);
  }
  let sum = 0;
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    sum += cpu.get(pid) || 0;
    stack.push(...(kids.get(pid) || []));
  }
  return sum / TICKS;
}

// The file's process runs under a shell that, once it has ended, reports on fd 3 the
// processor time it and its children (its `skin serve`) used: a process's own figures
// are gone from /proc once it has ended.
const RUN_AND_TIME = 'node "$@"; s=$?; times >&3; exit $s';
const seconds = (t) => {
  const m = /^(\d+)m([\d.]+)s$/.exec(t || '');
  return m ? Number(m[1]) * 60 + Number(m[2]) : 0;
};

function runOne(item, ws, browserPid) {
  return new Promise((resolve) => {
    const t0 = Date.now();
    const browser0 = treeCpu(browserPid);
    const env = { ...process.env, KX_BROWSER_FONTCONFIG: process.env.FONTCONFIG_FILE || '' };
    if (ws) env.KX_BROWSER_WS = ws;
    const child = spawn('bash', ['-c', RUN_AND_TIME, 'bash', `--test-reporter=${reporter}`, item.file], {
      env,
      stdio: ['ignore', 'pipe', 'pipe', 'pipe'],
    });
    children.add(child);
    const out = [];
    let timesText = '';
    child.stdout.on('data', (d) => out.push(d));
    child.stderr.on('data', (d) => out.push(d));
    child.stdio[3].on('data', (d) => {
      timesText += d;
    });
    child.on('error', (e) => out.push(Buffer.from(`${e.message}\n`)));
    child.on('close', (code, shellSignal) => {
      children.delete(child);
      // the shell's second line: its children's user and system time
      const [user, sys] = (timesText.split('\n')[1] || '').split(' ');
      // a file stopped by a signal: the shell exits with 128 + its number
      let signal = shellSignal;
      if (!signal && code > 128) signal = Object.keys(os.constants.signals).find((k) => os.constants.signals[k] === code - 128) || null;
      resolve({
        text: Buffer.concat(out).toString('utf8'),
        code: signal ? null : code,
        signal,
        seconds: (Date.now() - t0) / 1000,
        cpu: { file: seconds(user) + seconds(sys), browser: Math.max(0, treeCpu(browserPid) - browser0) },
      });
    });
  });
}

// Prints a finished run and adds its counts to the totals.
function report(item, r) {
  const counts = {};
  for (const m of r.text.matchAll(/^# (tests|suites|pass|fail|cancelled|skipped|todo) (\d+)$/gm)) counts[m[1]] = Number(m[2]);
  let ok = r.code === 0 && !r.signal;
  let crashed = false;
  if (!ok && !counts.fail && !counts.cancelled) crashed = true; // it did not get to report a failed test
  for (const k of Object.keys(totals)) totals[k] += counts[k] || 0;
  if (crashed) {
    totals.tests++;
    totals.fail++;
  }
  if (!ok) failedFiles++;
  number++;
  const why = r.signal ? `stopped on ${r.signal}` : `exit code ${r.code}`;
  if (tap) {
    const lines = r.text.split('\n').filter((l) => l !== 'TAP version 13' && !/^# (tests|suites|pass|fail|cancelled|skipped|todo|duration_ms) [\d.]+$/.test(l));
    while (lines.length && lines[lines.length - 1] === '') lines.pop();
    let block = `# Subtest: ${item.name}\n`;
    for (const l of lines) block += `    ${l}\n`;
    block += `${ok ? 'ok' : 'not ok'} ${number} - ${item.name}\n  ---\n  duration_ms: ${Math.round(r.seconds * 1000)}\n`;
    if (crashed) block += `  failureType: 'testCodeFailure'\n  error: 'the file ended with ${why} before it reported a failed test'\n`;
    block += '  ...\n';
    process.stdout.write(block);
  } else {
    process.stdout.write(`# ${item.name}: ${ok ? 'passed' : `FAILED (${why})`}\n${r.text}`);
  }
  done++;
  const elapsed = Math.round((Date.now() - started) / 1000);
  const cpu = r.cpu.file + r.cpu.browser;
  console.error(`# browser: ${done}/${runs.length} files done${failedFiles ? `, ${failedFiles} failed` : ''}, ${elapsed} s (${item.name} ${r.seconds.toFixed(1)} s, processor ${cpu.toFixed(1)} s)`);
}

async function worker() {
  let server = null;
  try {
    while (queue.length && !stopping) {
      const item = queue.shift();
      if (!server || !alive(server)) {
        try {
          server = await startBrowser();
        } catch (e) {
          console.error(`# the worker's Chromium did not start (${e.message.split('\n')[0]}): the file starts its own`);
          server = null;
        }
      }
      const r = await runOne(item, server && server.wsEndpoint(), server && server.process().pid);
      times[item.name] = Math.round(r.seconds * 10) / 10;
      cpuOf[item.name] = r.cpu;
      report(item, r);
    }
  } finally {
    if (server) await server.close().catch(() => {});
  }
}

for (const sig of ['SIGINT', 'SIGTERM']) {
  process.on(sig, () => {
    stopping = true;
    for (const c of children) c.kill(sig);
    console.error(`the browser tests stopped on ${sig}`);
    process.exit(1);
  });
}

await Promise.all(Array.from({ length: n }, () => worker()));
try {
  fs.writeFileSync(timesFile, `${JSON.stringify({ ...lastTimes, ...times }, null, 1)}\n`);
} catch {
  // a build folder that cannot be written keeps the old order
}
// Where the processor time went: the files and their browsers, and the runs that used most.
{
  const all = Object.entries(cpuOf);
  const sum = (k) => all.reduce((a, [, c]) => a + c[k], 0);
  const top = all
    .map(([f, c]) => [f, c.file + c.browser])
    .sort((a, b) => b[1] - a[1])
    .slice(0, 10)
    .map(([f, c]) => `${f} ${c.toFixed(1)}`);
  console.error(`# browser: processor time ${(sum('file') + sum('browser')).toFixed(0)} s (test files and their servers ${sum('file').toFixed(0)} s, browsers ${sum('browser').toFixed(0)} s); most: ${top.join(', ')}`);
}
if (tap) console.log(`1..${number}`);
for (const [k, v] of Object.entries(totals)) console.log(`# ${k} ${v}`);
console.log(`# duration_ms ${Date.now() - started}`);
process.exit(failedFiles || totals.fail ? 1 : 0);
