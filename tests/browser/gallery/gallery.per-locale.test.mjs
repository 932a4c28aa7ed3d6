// The gallery run on the built module: one picture of the console window for every state of
// every page the module holds, in every locale folder, and one of its message boxes; the pages
// not written yet marked in the index and not pictured; no script error, answer of 400 or more
// or request without an answer while the pictures were taken; the log window on the gallery's
// day, with entries; every picture like its committed baseline (tools/gallery/compare.mjs).
// The test runner runs this file once per locale folder (RUN_LOCALES), each run with its own
// Chromium, so that no run takes long; each picture is taken of the frame whose document is
// the page of that folder (tools/gallery/shell.mjs). Each state also has its layout-and-text
// record (tools/gallery/record.mjs), compared with its baseline record, and every text of it
// must fit (tools/gallery/exceptions.mjs lists the deliberate exceptions). The run's pictures,
// records and index stay in <build>/gallery-test/<LOCALE>/ for a look at what differs.

import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { renderGallery, differences, fitProblems } from '../../../tools/gallery/gallery.mjs';
import { GALLERY_DAY } from '../../../tools/gallery/plan.mjs';
import { galleryStatesOf, howOpened } from '../../../host/sim/pages.js';
import { closeBrowser } from '../lib/browser.mjs';
import { stopServers, buildDir } from '../lib/server.mjs';
import { RUN_LOCALES, files } from '../lib/inventory.mjs';

const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function listPngs(dir) {
  const out = [];
  for (const e of fs.readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (e.isFile() && e.name.endsWith('.png') && !/-(baseline|diff)\.png$/.test(e.name)) out.push(path.relative(dir, path.join(e.parentPath ?? e.path, e.name)));
  }
  return out.sort();
}

describe(`gallery of the built module: ${RUN_LOCALES.join(', ')}`, () => suite(RUN_LOCALES));

function suite(locales) {
  let out;
  let m;
  before(async () => {
    out = path.join(buildDir(), 'gallery-test', locales.join('-'));
    fs.rmSync(out, { recursive: true, force: true });
    m = await renderGallery({ out, locales, jobs: 2 });
  });
  after(async () => {
    await closeBrowser();
    await stopServers();
  });

  const cellsOf = (locale, page) => m.rows.filter((r) => r.page === page).map((r) => r.cells[locale]);

  test('every state of every written page of every locale has one picture, the catalogue one, nothing else one', () => {
    const want = [];
    let written = 0;
    for (const locale of locales) {
      for (const { path: page } of files(locale, { kind: 'page' })) {
        const cells = cellsOf(locale, page);
        assert.equal(cells.length, galleryStatesOf(page).length, `${locale}/${page}: a row per state`);
        if (!cells[0].written) continue;
        written++;
        for (const c of cells) {
          assert.equal(c.status, 'ok', `${c.file}: ${c.error || ''}`);
          assert.ok(fs.readFileSync(path.join(out, c.record), 'utf8').split('\n').length > 3, `${c.record}: the state's record`);
          want.push(c.file.split('/').join(path.sep));
        }
      }
    }
    assert.ok(written >= locales.length, 'at least the main window of each locale is written');
    // the message boxes of each catalogue the module holds
    for (const r of m.rows.filter((x) => x.kind === 'messages')) {
      for (const l of locales) {
        const c = r.cells[l];
        if (!c.written) continue;
        assert.equal(c.status, 'ok', `${c.file}: ${c.error || ''}`);
        assert.ok(c.boxes > 0, `${c.file} shows the boxes`);
        want.push(c.file.split('/').join(path.sep));
      }
    }
    assert.deepEqual(listPngs(out), want.sort());
    for (const f of want) {
      const buf = fs.readFileSync(path.join(out, f));
      assert.deepEqual(buf.subarray(0, 8), PNG, `${f} is a PNG`);
      assert.ok(buf.readUInt32BE(16) > 100 && buf.readUInt32BE(20) > 50, `${f} pictures a window`);
    }
  });

  test('pages not written yet are marked in the index and not pictured', () => {
    const html = fs.readFileSync(path.join(out, 'index.html'), 'utf8');
    for (const r of m.rows) {
      const row = html.slice(html.indexOf(`<tr id="${r.id}">`), html.indexOf('</tr>', html.indexOf(`<tr id="${r.id}">`)));
      assert.ok(row, `${r.id} has a row`);
      const cells = row.split('<td').slice(1);
      assert.equal(cells.length, locales.length, `${r.id}: a cell per locale`);
      locales.forEach((l, i) => {
        const c = r.cells[l];
        if (c.status === 'ok') assert.match(cells[i], new RegExp(`<img src="${c.file}"`), `${c.file} shown`);
        else if (c.inFolder) {
          assert.equal(c.status, 'missing', `${l}/${r.page}`);
          assert.match(cells[i], /not written yet/, `${l}/${r.page} marked`);
          assert.ok(!fs.existsSync(path.join(out, c.file)), `${c.file} not pictured`);
        }
      });
    }
  });

  test("the log window shows the gallery's day in its date picker, and that day's entries as full as the state says", () => {
    const rows = m.rows.filter((r) => r.kind === 'page' && howOpened(r.page).window === 'log');
    let pictured = 0;
    for (const r of rows) {
      for (const c of locales.map((l) => r.cells[l]).filter((x) => x.status === 'ok')) {
        pictured++;
        assert.equal(c.log && c.log.day, GALLERY_DAY, `${c.file}: the date picker`);
        if (r.state.lists === 'empty') assert.equal(c.log.entries, 0, `${c.file}: a day without entries`);
        else assert.ok(c.log.entries > (r.state.lists === 'full' ? 30 : 0), `${c.file}: the list has the day's entries`);
      }
    }
    assert.ok(pictured >= locales.length, 'the log window is pictured in every locale');
  });

  test('every picture and every record is like its baseline, and every baseline has its state', () => {
    const d = differences(m);
    assert.deepEqual(
      d,
      [],
      `${d.length} differences (pictures, records and baselines in ${out}: index.html shows them; ` +
        'make gallery-accept after a reviewed change)',
    );
  });

  test('no text is cut or spills, and no box runs out of its frame, but where the table of exceptions allows it', () => {
    assert.deepEqual(fitProblems(m), []);
  });

  test('no script error, unexpected message box or failed request while the pictures were taken', () => {
    const seen = m.rows.flatMap((r) => Object.values(r.cells).flatMap((c) => (c.problems || []).map((p) => `${c.file}: ${p}`)));
    assert.deepEqual(seen, []);
  });

  test("the pages' faces are Debian's stand-ins for the console's", () => {
    assert.match(m.fonts.Tahoma, /\/wine\/fonts\/tahoma\.ttf: Tahoma$/);
    assert.match(m.fonts['MS P Gothic'], /IPAPGothic$/);
  });
}
