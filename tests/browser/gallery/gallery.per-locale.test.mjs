// The gallery run on the built module: one picture of the console window for every state of
// every page the module holds, in every locale folder, and one of its message boxes; the pages
// not written yet marked in the index and not pictured; no script error, answer of 400 or more
// or request without an answer while the pictures were taken; the log window on the gallery's
// day, with entries; every picture like its committed baseline (tools/gallery/compare.mjs).
// The test runner runs this file once per locale folder (RUN_LOCALES), each run with its own
// Chromium, so that no run takes long; each picture is taken of the frame whose document is
// the page of that folder (tools/gallery/shell.mjs).

import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { renderGallery, BASELINES } from '../../../tools/gallery/gallery.mjs';
import { GALLERY_DAY } from '../../../tools/gallery/plan.mjs';
import { checkPicture } from '../../../tools/gallery/compare.mjs';
import { statesOf, howOpened } from '../../../host/sim/pages.js';
import { closeBrowser } from '../lib/browser.mjs';
import { stopServers, buildDir } from '../lib/server.mjs';
import { RUN_LOCALES, files } from '../lib/inventory.mjs';

const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function listPngs(dir) {
  const out = [];
  for (const e of fs.readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (e.isFile() && e.name.endsWith('.png')) out.push(path.relative(dir, path.join(e.parentPath ?? e.path, e.name)));
  }
  return out.sort();
}

describe(`gallery of the built module: ${RUN_LOCALES.join(', ')}`, () => suite(RUN_LOCALES));

function suite(locales) {
  let out;
  let m;
  before(async () => {
    out = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-gallery-'));
    m = await renderGallery({ out, locales, jobs: 2 });
  });
  after(async () => {
    await closeBrowser();
    await stopServers();
    if (out) fs.rmSync(out, { recursive: true, force: true });
  });

  const cellsOf = (locale, page) => m.rows.filter((r) => r.page === page).map((r) => r.cells[locale]);

  test('every state of every written page of every locale has one picture, the catalogue one, nothing else one', () => {
    const want = [];
    let written = 0;
    for (const locale of locales) {
      for (const { path: page } of files(locale, { kind: 'page' })) {
        const cells = cellsOf(locale, page);
        assert.equal(cells.length, statesOf(page).length, `${locale}/${page}: a row per state`);
        if (!cells[0].written) continue;
        written++;
        for (const c of cells) {
          assert.equal(c.status, 'ok', `${c.file}: ${c.error || ''}`);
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

  test('the log window shows the gallery\'s day in its date picker and that day\'s entries', () => {
    const cells = m.rows
      .filter((r) => r.kind === 'page' && howOpened(r.page).window === 'log')
      .flatMap((r) => locales.map((l) => r.cells[l]))
      .filter((c) => c.status === 'ok');
    assert.ok(cells.length >= locales.length, 'the log window is pictured in every locale');
    for (const c of cells) {
      assert.equal(c.log && c.log.day, GALLERY_DAY, `${c.file}: the date picker`);
      assert.ok(c.log.entries > 0, `${c.file}: the list has the day's entries`);
    }
  });

  test('every picture is like its baseline, and every baseline has its picture', () => {
    const failDir = path.join(buildDir(), 'gallery-failed');
    for (const l of locales) fs.rmSync(path.join(failDir, l), { recursive: true, force: true });
    const wrong = [];
    const pictured = new Set();
    for (const r of m.rows) {
      for (const l of locales) {
        const c = r.cells[l];
        if (c.status !== 'ok') continue;
        pictured.add(c.file);
        const msg = checkPicture(path.join(out, c.file), path.join(BASELINES, c.file), failDir, c.file.replace(/\.png$/, ''));
        if (msg) wrong.push(msg);
      }
    }
    for (const l of locales) {
      const dir = path.join(BASELINES, l);
      for (const f of fs.existsSync(dir) ? fs.readdirSync(dir) : []) {
        if (!pictured.has(`${l}/${f}`)) wrong.push(`${l}/${f}: a baseline of a state no longer pictured: run make gallery-accept`);
      }
    }
    assert.deepEqual(wrong, []);
  });

  test('no script error, browser box or failed request while the pictures were taken', () => {
    const seen = m.rows.flatMap((r) => Object.values(r.cells).flatMap((c) => (c.problems || []).map((p) => `${c.file}: ${p}`)));
    assert.deepEqual(seen, []);
  });

  test("the pages' faces are Debian's stand-ins for the console's", () => {
    assert.match(m.fonts.Tahoma, /\/wine\/fonts\/tahoma\.ttf: Tahoma$/);
    assert.match(m.fonts['MS P Gothic'], /IPAPGothic$/);
  });
}
