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
import { galleryPlan, moduleNames, GALLERY_DEFAULTS } from './plan.mjs';
import { howOpened } from '../../host/sim/pages.js';
import { openState, showState, openCatalogue, watch } from './shell.mjs';
import { takeRecord, formatRecord, parseRecord, diffRecords } from './record.mjs';
import { fitFindings } from './exceptions.mjs';
import { writeIndex } from './index.mjs';
import { decode, encode, toBaseline, compare } from './compare.mjs';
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
    // the day the picker names (it writes it as the locale does), as YYYY-MM-DD
    const d = c && c._date ? c._date.date : null;
    const p = (n) => String(n).padStart(2, '0');
    const day = d ? `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}` : '';
    return c ? { day, shown: c._date ? c._date.input.value : '', entries: c._entries.length } : null;
  });
}

function pngSize(buf) {
  // the IHDR chunk follows the 8-byte signature: length, type, then width and height
  return { width: buf.readUInt32BE(16), height: buf.readUInt32BE(20) };
}

export async function renderGallery({ out, locales, jobs = 3, log = () => {}, progress = null, baselines = BASELINES } = {}) {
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

  // Each worker keeps one shell page open and switches it from state to state, as the page
  // picker does (the shell is about 70 requests, none cached); the catalogue view, a failure
  // or a timeout open the shell afresh for the next state.
  async function shoot({ row, locale, cell }, page, fresh) {
    const w = watch(page, expected);
    const seen = w.problems;
    const t0 = Date.now();
    let ok = false;
    try {
      const state = { ...GALLERY_DEFAULTS, ...row.state, locale };
      const open = (again) =>
        row.kind === 'messages'
          ? openCatalogue(page, server, locale)
          : fresh || again
            ? openState(page, server, state)
            : showState(page, state);
      // A state that did not open in time is tried once more, in a fresh shell: on a machine
      // loaded by other work a page now and then takes longer than the wait.
      const s = await open(false).catch((e) => {
        if (!/within \d+ ms|Timeout \d+ms exceeded/.test(String(e.message))) throw e;
        log(`again  ${cell.file}: ${String(e.message).split('\n')[0]}`);
        return open(true);
      });
      const file = path.join(out, cell.file);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      const buf = await s.window.screenshot({ path: file, animations: 'disabled', caret: 'hide' });
      const rec = await takeRecord(s.window);
      fs.writeFileSync(file.replace(/\.png$/, '.txt'), formatRecord(rec, `${locale} ${row.id}`));
      Object.assign(cell, { status: 'ok', bytes: buf.length, ...pngSize(buf), record: cell.file.replace(/\.png$/, '.txt') });
      if (s.timing) cell.load = Math.round(s.timing.load);
      if (row.kind === 'page' && howOpened(row.page).window === 'log') cell.log = await logShown(page);
      if (s.count) cell.boxes = s.count;
      ok = row.kind !== 'messages';
    } catch (e) {
      Object.assign(cell, { status: 'failed', error: String(e.message || e).split('\n')[0] });
    } finally {
      w.stop();
    }
    const boxes = row.state.boxes || 0;
    if (w.boxes.length !== boxes) {
      seen.push(`${w.boxes.length} message box(es) shown where the state shows ${boxes}${w.boxes.length ? `: ${w.boxes.join(' | ')}` : ''}`);
    }
    if (seen.length) cell.problems = seen;
    log(`${cell.status.padEnd(6)} ${cell.file} (${Date.now() - t0} ms)${cell.error ? `: ${cell.error}` : ''}${seen.length ? ` [${seen.join('; ')}]` : ''}`);
    return ok;
  }

  const queue = [...work];
  const workers = [];
  let done = 0;
  for (let i = 0; i < Math.max(1, Math.min(jobs, queue.length)); i++) {
    workers.push(
      (async () => {
        const page = await ctx.newPage();
        await page.setViewportSize(VIEWPORT);
        let fresh = true;
        try {
          while (queue.length) {
            const item = queue.shift();
            // the catalogue view grows the viewport to its sheet
            await page.setViewportSize(VIEWPORT);
            fresh = !(await shoot(item, page, fresh));
            done++;
            if (progress) progress(done, work.length);
          }
        } finally {
          await page.close().catch(() => {});
        }
      })(),
    );
  }
  await Promise.all(workers);
  compareWithBaselines(plan, out, baselines);

  const manifest = {
    module: path.join(buildDir(), 'VDSkin.dll'),
    seconds: (Date.now() - started) / 1000,
    fonts,
    locales: plan.locales,
    rows: plan.rows,
    stale: plan.stale,
  };
  fs.writeFileSync(path.join(out, 'gallery.json'), JSON.stringify(manifest, null, 1) + '\n');
  writeIndex(path.join(out, 'index.html'), manifest);
  return { out, ...manifest };
}

// Compares every picture and record of the run with its baseline and checks that every text of
// the record fits (exceptions.mjs). Sets on each cell `picture` (why the picture differs),
// `recordDiff` (lines) and `fit` (lines), and writes <state>-baseline.png and -diff.png beside a
// picture that differs; sets plan.stale to the baselines of states no longer pictured.
export function compareWithBaselines(plan, out, baselines = BASELINES) {
  const pictured = new Set();
  for (const row of plan.rows) {
    for (const locale of plan.locales) {
      const cell = row.cells[locale];
      if (!cell || cell.status !== 'ok') continue;
      pictured.add(cell.file);
      const png = path.join(baselines, cell.file);
      const txt = png.replace(/\.png$/, '.txt');
      const stem = path.join(out, cell.file).replace(/\.png$/, '');
      const actual = decode(fs.readFileSync(`${stem}.png`));
      if (!fs.existsSync(png)) cell.picture = 'no baseline picture';
      else {
        const r = compare(actual, decode(fs.readFileSync(png)));
        if (!r.same) {
          cell.picture = r.reason;
          fs.copyFileSync(png, `${stem}-baseline.png`);
          if (r.diff) fs.writeFileSync(`${stem}-diff.png`, encode(r.diff));
        }
      }
      const rec = parseRecord(fs.readFileSync(`${stem}.txt`, 'utf8'));
      if (!fs.existsSync(txt)) cell.recordDiff = ['no baseline record'];
      else {
        const d = diffRecords(parseRecord(fs.readFileSync(txt, 'utf8')), rec);
        if (d.length) cell.recordDiff = d;
      }
      const fit = fitFindings(rec, locale, row.id);
      if (fit.length) cell.fit = fit;
    }
  }
  plan.stale = [];
  for (const locale of plan.locales) {
    const dir = path.join(baselines, locale);
    for (const f of fs.existsSync(dir) ? fs.readdirSync(dir) : []) {
      if (f.endsWith('.png') && !pictured.has(`${locale}/${f}`)) plan.stale.push(`${locale}/${f}`);
    }
  }
}

// Every difference of a run from its baselines and every text that does not fit, one line each,
// naming locale, state and element.
export function differences(m) {
  const out = [];
  for (const r of m.rows) {
    for (const l of m.locales) {
      const c = r.cells[l];
      if (!c || c.status !== 'ok') continue;
      if (c.picture) out.push(`${l} ${r.id}: picture: ${c.picture}`);
      for (const d of c.recordDiff || []) out.push(`${l} ${r.id}: ${d}`);
    }
  }
  for (const f of m.stale || []) out.push(`${f}: a baseline of a state no longer pictured`);
  return out;
}

export function fitProblems(m) {
  return m.rows.flatMap((r) => m.locales.flatMap((l) => (r.cells[l] && r.cells[l].fit) || []));
}

// Makes the pictures and records of a run (its manifest, compared) the baselines of its locale
// folders. A picture within the tolerance of its baseline, or a record without a difference, is
// left as it is, so that accepting one change rewrites only the states it touched; the baselines
// of states no longer pictured go.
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
      const rec = to.replace(/\.png$/, '.txt');
      fs.mkdirSync(path.dirname(to), { recursive: true });
      if (c.picture || !fs.existsSync(to)) {
        fs.writeFileSync(to, encode(toBaseline(decode(fs.readFileSync(path.join(m.out, c.file))))));
        written++;
      }
      if (c.recordDiff || !fs.existsSync(rec)) {
        fs.copyFileSync(path.join(m.out, c.record), rec);
        written++;
      }
      keep.add(path.resolve(to));
      keep.add(path.resolve(rec));
    }
    const folder = path.join(dir, locale);
    if (!fs.existsSync(folder)) continue;
    for (const f of fs.readdirSync(folder)) {
      const p = path.resolve(folder, f);
      if (/\.(png|txt)$/.test(f) && !keep.has(p)) {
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
  return {
    ok: n('ok'),
    failed: n('failed'),
    missing: n('missing'),
    problems: cells.filter((c) => c.problems).length,
    differ: cells.filter((c) => c.picture || c.recordDiff).length,
    unfit: cells.filter((c) => c.fit).length,
    bytes,
  };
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
    const quiet = !process.stdout.isTTY;
    const m = await renderGallery({
      out,
      locales,
      jobs,
      log: quiet ? (s) => console.log(s) : () => {},
      progress: quiet ? null : (d, n) => process.stdout.write(`\rgallery: ${d} of ${n} states pictured`),
    });
    if (!quiet) process.stdout.write('\n');
    const s = summary(m);
    for (const r of m.rows) {
      for (const c of Object.values(r.cells)) {
        if (c.status === 'failed') console.log(`failed ${c.file}: ${c.error}`);
        for (const p of c.problems || []) console.log(`problem ${c.file}: ${p}`);
      }
    }
    const diffs = differences(m);
    const unfit = fitProblems(m);
    if (diffs.length) console.log(`differences from the baselines:\n  ${diffs.join('\n  ')}`);
    if (unfit.length) console.log(`texts that do not fit (tools/gallery/exceptions.mjs lists the ones allowed):\n  ${unfit.join('\n  ')}`);
    console.log(
      `gallery: ${s.ok} states pictured and recorded (${Math.round(s.bytes / 1024)} KiB), ${s.missing} pages not written, ` +
        `${s.failed} failed, ${s.problems} with problems, ${s.differ} differ from their baselines, ${s.unfit} with texts that do not fit; ` +
        `${m.seconds.toFixed(1)} s`,
    );
    console.log(`open ${path.join(m.out, 'index.html')}`);
    if (s.failed || s.problems || s.unfit) {
      if (accept) console.error('gallery: not accepted: the run has failures, problems or texts that do not fit (above)');
      return 1;
    }
    if (accept) {
      const a = acceptBaselines(m);
      console.log(`gallery: ${a.written} baseline files written (${Math.round(a.bytes / 1024)} KiB in all), ${a.removed} removed: ${BASELINES}`);
      return 0;
    }
    return diffs.length ? 1 : 0;
  } finally {
    await closeBrowser();
    await stopServers();
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  process.exitCode = await main(process.argv.slice(2));
}
