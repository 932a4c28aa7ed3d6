// The layout-and-text record of a console window (tools/gallery/record.mjs) and the fit check
// (tools/gallery/exceptions.mjs), on real states of the module opened in the preview's shell:
// a changed word, catalogue text or caption is named with its element; a longer caption that
// spills is found with its pixels; a block moved by 8 px is a difference and one moved by a
// pixel is not; another font hinting and antialiasing change nothing.

import { test, describe, after } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { galleryBrowser, VIEWPORT } from '../../../tools/gallery/gallery.mjs';
import { openState, openCatalogue } from '../../../tools/gallery/shell.mjs';
import { takeRecord, formatRecord, parseRecord, diffRecords } from '../../../tools/gallery/record.mjs';
import { fitFindings, allowedBy } from '../../../tools/gallery/exceptions.mjs';
import { fontEnv } from '../../../tools/gallery/fonts.mjs';
import { CHROMIUM, CHROMIUM_ARGS, closeBrowser } from '../lib/browser.mjs';
import { serve, stopServers, buildDir } from '../lib/server.mjs';
import path from 'node:path';

const { context } = galleryBrowser();

after(async () => {
  await closeBrowser();
  await stopServers();
});

const ADD = { locale: 'EN_US', page: 'APPADD.HTM', mode: 'add' };

// The records of `state` before and after `change(arg)` ran in the page's frame.
async function beforeAfter(state, change, arg) {
  const server = await serve({ preview: true });
  const page = await (await context).newPage();
  await page.setViewportSize(VIEWPORT);
  try {
    const s = await openState(page, server, state);
    const before = await takeRecord(s.window);
    await s.frame.evaluate(change, arg);
    return [before, await takeRecord(s.window)];
  } finally {
    await page.close();
  }
}

// Elements of the dialog by what they show: the bottom bar's buttons, the title bar's caption.
const CHANGES = {
  button: ([n, to]) => {
    document.querySelectorAll('.btn li a')[n].innerText = to;
  },
  caption: ([, to]) => {
    document.querySelector('body > div > div > div').innerText = to;
  },
};

describe('the record of a window', () => {
  test('a changed word, a changed caption or a changed catalogue text is a difference naming state and element', async () => {
    for (const [what, arg, want] of [
      ['button', [1, 'Cancle'], /^APPADD\.HTM body>div>div\[3\]>div>ul>li\[2\]>a: text "Cancel" -> "Cancle"$/],
      ['caption', [0, 'Add Program Rul'], /^APPADD\.HTM body>div>div\[1\]>div\[1\]: text "Add Program Rule" -> "Add Program Rul"$/],
    ]) {
      const [before, after] = await beforeAfter(ADD, CHANGES[what], arg);
      const d = diffRecords(before, after);
      assert.ok(d.some((l) => want.test(l)), `${what}: ${d.join('\n')}`);
    }
    // a message box of the catalogue
    const server = await serve({ preview: true });
    const page = await (await context).newPage();
    await page.setViewportSize(VIEWPORT);
    const s = await openCatalogue(page, server, 'EN_US');
    const before = await takeRecord(s.window);
    await page.evaluate(() => {
      // the innermost block with the text
      const t = [...document.querySelectorAll('#gallery-sheet figure div')].filter((e) => /initializing/.test(e.textContent)).pop();
      t.textContent = t.textContent.replace('initializing', 'initialising');
    });
    const d = diffRecords(before, await takeRecord(s.window));
    assert.equal(d.length, 1, d.join('\n'));
    assert.match(d[0], /^shell #gallery-sheet>figure\[1\]>div>div\[2\]>div: text "An error occurred while initializing .*" -> "An error occurred while initialising .*"$/);
  });

  test('a caption that grows out of its button fails the fit check with the pixels; the shipped one fits', async () => {
    const [before, after] = await beforeAfter(ADD, CHANGES.button, [1, 'Cancel all of the changes']);
    assert.deepEqual(fitFindings(before, 'EN_US', 'APPADD-add').filter((l) => /li\[2\]>a/.test(l)), []);
    const found = fitFindings(after, 'EN_US', 'APPADD-add').filter((l) => /li\[2\]>a "Cancel all of the changes"/.test(l));
    assert.ok(found.length, 'the grown caption is found');
    for (const l of found) assert.match(l, /by \d+ px at the (right|bottom)/);
  });

  test('a block moved by 8 px is a difference of every box in it; a move of 1 px is not', async () => {
    const move = (px) => {
      document.querySelector('#div_appaddlist').style.marginTop = `${px}px`;
    };
    const [before, by8] = await beforeAfter(ADD, move, 8);
    const d = diffRecords(before, by8);
    assert.ok(d.some((l) => /^APPADD\.HTM #div_appaddlist: box 31,42 358x164 -> 31,50 358x164$/.test(l)), d.join('\n'));
    assert.ok(d.some((l) => /#div_appaddlist::.*"Internet Explorer"|#div_appaddlist::\S+: box/.test(l)), 'the rows of the list moved too');
    const [, by1] = await beforeAfter(ADD, move, 1);
    assert.deepEqual(diffRecords(before, by1), []);
  });

  test('another font hinting and antialiasing give the same record', async () => {
    const env = { ...process.env, ...fontEnv(path.join(buildDir(), 'fonts')) };
    const server = await serve({ preview: true });
    const records = [];
    for (const flags of [[], ['--font-render-hinting=full', '--disable-font-subpixel-positioning'], ['--font-render-hinting=none', '--disable-lcd-text']]) {
      const browser = await chromium.launch({ executablePath: CHROMIUM, args: [...CHROMIUM_ARGS, ...flags], env });
      try {
        const page = await browser.newPage({ viewport: VIEWPORT });
        const s = await openState(page, server, { locale: 'JP_JP', page: 'LOGVIEW.HTM' });
        records.push(await takeRecord(s.window));
      } finally {
        await browser.close();
      }
    }
    assert.ok(records[0].items.length > 20);
    assert.deepEqual(diffRecords(records[0], records[1]), []);
    assert.deepEqual(diffRecords(records[0], records[2]), []);
  });
});

describe('records as text and the table of exceptions', () => {
  const rec = {
    width: 420,
    height: 300,
    items: [
      { frame: 'APPADD.HTM', key: '#rule_name', box: [118, 245, 160, 15], text: 'A program "quoted" \\ 日本語', fit: [{ how: 'own', side: 'right', px: 12, by: '#rule_name' }] },
      { frame: 'MAIN.HTM>LOGVIEW.HTM', key: '#div_loglist::div>table>tbody>tr[2]>td[7]', box: [1, 2, 3, 4], text: 'Deletion failed', fit: [{ how: 'own', side: 'right', px: 33, by: 'x' }] },
      { frame: 'MAIN.HTM>LOGVIEW.HTM', key: '#div_loglist::div>table>tbody>tr[3]>td[4]', box: [1, 2, 3, 4], text: 'a_long_file_name.exe', fit: [{ how: 'own', side: 'right', px: 40, by: 'x' }] },
      { frame: 'shell', key: '#windows>div>iframe', box: [0, 0, 420, 300], text: null, scrolling: true, fit: [] },
    ],
  };

  test('a record reads back as it was written', () => {
    const back = parseRecord(formatRecord(rec, 'EN_US APPADD-add'));
    assert.equal(back.width, 420);
    assert.deepEqual(
      back.items.map((i) => [i.frame, i.key, i.box, i.text, i.fit, !!i.scrolling]),
      rec.items.map((i) => [i.frame, i.key, i.box, i.text, i.fit, !!i.scrolling]),
    );
    assert.throws(() => parseRecord('APPADD.HTM what is this'), /not a line of a record/);
  });

  test('an ellipsis field and a value of the firewall cut in its list column pass; a caption cut in a list does not', () => {
    const lines = fitFindings(rec, 'EN_US', 'APPADD-add');
    assert.equal(lines.length, 1, lines.join('\n'));
    assert.match(lines[0], /^EN_US APPADD-add: MAIN\.HTM>LOGVIEW\.HTM #div_loglist::div>table>tbody>tr\[\*\]>td\[7\] "Deletion failed": wider or taller than its own box \(x\) by 33 px at the right$/);
    assert.ok(allowedBy({ locale: 'PT_BR', state: 'APPEDIT-edit', frame: 'APPEDIT.HTM', key: '#app_name', how: 'own' }));
    assert.equal(allowedBy({ locale: 'PT_BR', state: 'APPEDIT-edit', frame: 'APPEDIT.HTM', key: '#app_name', how: 'window' }), null);
  });
});
