// The gallery: every written page of every locale folder of the built module, opened in the
// preview's shell page (`skin serve --preview`) in headless Chromium as the console would
// open it, each dialog in add and edit mode, the security level page at each level, and
// pictured: one PNG of the console window per page, state and locale, and one index.html
// with a grid of pages x locales that marks the pages not written yet.
//
//   node tools/gallery/gallery.mjs [--out DIR] [--jobs N] [--accept] [LOCALE...]
//       (KX_BUILD: the build folder, default build; DIR default <build>/gallery)
// --accept: after a run with no failure, the pictures become the baselines the gallery test
// compares with (BASELINES/<LOCALE>/<state>.png, reduced; those of states no longer pictured go).
//
// As a module: renderGallery({ out, locales, jobs, log }) -> the manifest that is also written
// to DIR/gallery.json.

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { fontEnv, checkFonts } from './fonts.mjs';
import { galleryPlan, moduleNames } from './plan.mjs';
import { howOpened } from '../../host/sim/pages.js';
import { openState, openCatalogue, watch } from './shell.mjs';
import { writeIndex } from './index.mjs';
import { decode, encode, toBaseline } from './compare.mjs';
import { serve, buildDir, stopServers } from '../../tests/browser/lib/server.mjs';
import { context, closeBrowser } from '../../tests/browser/lib/browser.mjs';
import { INVENTORY } from '../../tests/browser/lib/inventory.mjs';

// The baselines of the pictures, committed: <LOCALE>/<state>.png.
export const BASELINES = fileURLToPath(new URL('../../tests/browser/gallery/baselines/', import.meta.url));

// Room for the shell's desktop and panel, so that no window is cut off.
export const VIEWPORT = { width: 1280, height: 900 };

// Starts (once per process) the Chromium of the browser tests with the gallery's faces.
// Call it before anything else in the process launches the browser. The fontconfig file and
// its cache live in the build folder, shared by every run.
export function galleryBrowser(dir = path.join(buildDir(), 'fonts')) {
  const env = fontEnv(dir);
  Object.assign(process.env, env);
  return { fonts: checkFonts(env), context: context() };
}

export function builtResources() {
  const skin = path.join(buildDir(), 'skin');
  const module = path.join(buildDir(), 'VDSkin.dll');
  return moduleNames(JSON.parse(execFileSync(skin, ['ls', module, '--json'], { encoding: 'utf8', maxBuffer: 64 << 20 })));
}

// A failed request is part of the picture when it asks for a file of the inventory that the
// module does not hold yet (a tab page not written, shown as the preview's placeholder).
function unwritten(resources) {
  const inventoried = new Set();
  for (const f of INVENTORY.files) for (const l of Object.keys(f.in || {})) inventoried.add(`${l}/${f.path}`.toUpperCase());
  return (p) => {
    const m = /^\/23\/(.*)$/.exec(p);
    if (!m) return false;
    const name = m[1].toUpperCase();
    return inventoried.has(name) && !resources.has(name);
  };
}

// The day the log window's date picker shows and how many entries its list was filled with.
function logShown(page) {
  return page.evaluate(() => {
    const w = window.__kestrixHost.windows.find('log');
    const c = w && w.pageObject && w.pageObject._ctrls.log;
    return c ? { day: c._date ? c._date.input.value : '', entries: c._entries.length } : null;
  });
}

function pngSize(buf) {
  // the IHDR chunk follows the 8-byte signature: length, type, then width and height
  return { width: buf.readUInt32BE(16), height: buf.readUInt32BE(20) };
}

export async function renderGallery({ out, locales, jobs = 3, log = () => {} } = {}) {
  out = path.resolve(out || path.join(buildDir(), 'gallery'));
  fs.mkdirSync(out, { recursive: true });
  const started = Date.now();
  const { fonts, context: launching } = galleryBrowser();
  const resources = builtResources();
  const plan = galleryPlan({ inventory: INVENTORY, resources, locales });
  // Pictures of an earlier run of these folders go: a page taken off the module leaves none.
  for (const l of plan.locales) fs.rmSync(path.join(out, l), { recursive: true, force: true });

  const server = await serve({ preview: true });
  const ctx = await launching;
  const expected = unwritten(resources);
  const work = [];
  for (const row of plan.rows) {
    for (const [locale, cell] of Object.entries(row.cells)) {
      if (cell.written) work.push({ row, locale, cell });
      else cell.status = cell.inFolder ? 'missing' : 'absent';
    }
  }

  async function shoot({ row, locale, cell }, page) {
    await page.setViewportSize(VIEWPORT);
    const w = watch(page, expected);
    const seen = w.problems;
    const t0 = Date.now();
    try {
      const open = () =>
        row.kind === 'messages' ? openCatalogue(page, server, locale) : openState(page, server, { ...row.state, locale });
      // A state that did not open in time is tried once more: on a machine loaded by other
      // work a page now and then takes longer than the wait.
      const s = await open().catch((e) => {
        if (!/within \d+ ms|Timeout \d+ms exceeded/.test(String(e.message))) throw e;
        log(`again  ${cell.file}: ${String(e.message).split('\n')[0]}`);
        return open();
      });
      const file = path.join(out, cell.file);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      const buf = await s.window.screenshot({ path: file, animations: 'disabled', caret: 'hide' });
      Object.assign(cell, { status: 'ok', bytes: buf.length, ...pngSize(buf) });
      if (s.timing) cell.load = Math.round(s.timing.load);
      if (row.kind === 'page' && howOpened(row.page).window === 'log') cell.log = await logShown(page);
      if (s.count) cell.boxes = s.count;
    } catch (e) {
      Object.assign(cell, { status: 'failed', error: String(e.message || e).split('\n')[0] });
    } finally {
      w.stop();
    }
    if (seen.length) cell.problems = seen;
    log(`${cell.status.padEnd(6)} ${cell.file} (${Date.now() - t0} ms)${cell.error ? `: ${cell.error}` : ''}${seen.length ? ` [${seen.join('; ')}]` : ''}`);
  }

  const queue = [...work];
  const workers = [];
  for (let i = 0; i < Math.max(1, Math.min(jobs, queue.length)); i++) {
    workers.push(
      (async () => {
        const page = await ctx.newPage();
        await page.setViewportSize(VIEWPORT);
        try {
          while (queue.length) await shoot(queue.shift(), page);
        } finally {
          await page.close().catch(() => {});
        }
      })(),
    );
  }
  await Promise.all(workers);

  const manifest = {
    module: path.join(buildDir(), 'VDSkin.dll'),
    seconds: (Date.now() - started) / 1000,
    fonts,
    locales: plan.locales,
    rows: plan.rows,
  };
  fs.writeFileSync(path.join(out, 'gallery.json'), JSON.stringify(manifest, null, 1) + '\n');
  writeIndex(path.join(out, 'index.html'), manifest);
  return { out, ...manifest };
}

// Makes the pictures of a run (its manifest) the baselines of its locale folders.
export function acceptBaselines(m, dir = BASELINES) {
  let written = 0;
  let removed = 0;
  let bytes = 0;
  for (const locale of m.locales) {
    const keep = new Set();
    for (const r of m.rows) {
      const c = r.cells[locale];
      if (!c || c.status !== 'ok') continue;
      const to = path.join(dir, c.file);
      fs.mkdirSync(path.dirname(to), { recursive: true });
      const png = encode(toBaseline(decode(fs.readFileSync(path.join(m.out, c.file)))));
      fs.writeFileSync(to, png);
      keep.add(path.resolve(to));
      written++;
    }
    const folder = path.join(dir, locale);
    if (!fs.existsSync(folder)) continue;
    for (const f of fs.readdirSync(folder)) {
      const p = path.resolve(folder, f);
      if (f.endsWith('.png') && !keep.has(p)) {
        fs.rmSync(p);
        removed++;
      }
    }
  }
  for (const locale of fs.existsSync(dir) ? fs.readdirSync(dir) : []) {
    for (const f of fs.readdirSync(path.join(dir, locale))) bytes += fs.statSync(path.join(dir, locale, f)).size;
  }
  return { written, removed, bytes };
}

export function summary(m) {
  const cells = m.rows.flatMap((r) => Object.values(r.cells));
  const n = (s) => cells.filter((c) => c.status === s).length;
  const bytes = cells.reduce((a, c) => a + (c.bytes || 0), 0);
  return { ok: n('ok'), failed: n('failed'), missing: n('missing'), problems: cells.filter((c) => c.problems).length, bytes };
}

async function main(argv) {
  let out;
  let accept = false;
  let jobs = Math.max(1, Math.min(4, Math.floor(os.availableParallelism() / 2)));
  const locales = [];
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--out') out = argv[++i];
    else if (argv[i] === '--accept') accept = true;
    else if (argv[i] === '--jobs') jobs = Number(argv[++i]);
    else if (/^--?h(elp)?$/.test(argv[i])) {
      console.log('usage: node tools/gallery/gallery.mjs [--out DIR] [--jobs N] [--accept] [LOCALE...]');
      return 0;
    } else locales.push(argv[i].toUpperCase());
  }
  const known = INVENTORY.locales.map((l) => l.name);
  const unknown = locales.filter((l) => !known.includes(l));
  if (unknown.length) {
    console.error(`not a locale folder of the inventory: ${unknown.join(', ')} (the folders: ${known.join(', ')})`);
    return 2;
  }
  if (!Number.isInteger(jobs) || jobs < 1) {
    console.error('--jobs: a whole number of at least 1');
    return 2;
  }
  try {
    const m = await renderGallery({ out, locales, jobs, log: (s) => console.log(s) });
    const s = summary(m);
    console.log(
      `gallery: ${s.ok} pictures (${Math.round(s.bytes / 1024)} KiB), ${s.missing} pages not written, ` +
        `${s.failed} failed, ${s.problems} with problems; ${m.seconds.toFixed(1)} s`,
    );
    console.log(`open ${path.join(m.out, 'index.html')}`);
    if (s.failed || s.problems) {
      if (accept) console.error('gallery: not accepted: the run has failures or problems (above)');
      return 1;
    }
    if (accept) {
      const a = acceptBaselines(m);
      console.log(`gallery: ${a.written} baselines written (${Math.round(a.bytes / 1024)} KiB in all), ${a.removed} removed: ${BASELINES}`);
    }
    return 0;
  } finally {
    await closeBrowser();
    await stopServers();
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  process.exitCode = await main(process.argv.slice(2));
}
