// What a person sees outside the module: in the preview, a page not written yet names the
// source file that would hold it; without the preview, / says what the server is.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { context, serve, REPO } from '../lib/harness.mjs';
import { LOCALES, files } from '../lib/inventory.mjs';
import { startWatching } from './watch.mjs';

describe('pages outside the module', () => {
  test('a page not written yet shows which source would hold it', async () => {
    // A scratch tree without one page of the first locale (one written in its own folder).
    const locale = LOCALES[0];
    const page = files(locale, { kind: 'page' }).find(
      (f) => f.path !== 'MAIN.HTM' && fs.existsSync(path.join(REPO, locale, f.path)),
    );
    assert.ok(page, `a page of ${locale} besides MAIN.HTM`);
    const name = `${locale}/${page.path}`;
    const srv = await startWatching({ leaveOut: [name] });
    const ctx = await context();
    const p = await ctx.newPage();
    try {
      const answer = await p.goto(`${srv.base}/23/${name}`);
      assert.equal(answer.status(), 404);
      const text = await p.innerText('body');
      assert.ok(text.includes(name), text);
      assert.ok(text.includes('not written yet'), text);
      // asked for as a page's reference may spell it
      const res = await fetch(`${srv.base}/23/${name.toLowerCase()}`);
      assert.match(res.headers.get('content-type'), /^text\/html/);
    } finally {
      await p.close();
      await srv.stop();
    }
  });

  test('/ without the preview says what the server is and where the pages are', async () => {
    const plain = await serve({ preview: false });
    const ctx = await context();
    const p = await ctx.newPage();
    const answer = await p.goto(`${plain.base}/`);
    assert.equal(answer.status(), 200);
    const text = await p.innerText('body');
    assert.match(text, /skin serve/);
    assert.match(text, /VDSkin\.dll/);
    assert.match(text, /--preview/);
    await p.click('a[href="/23/EN_US/MAIN.HTM"]');
    await p.waitForURL(/\/23\/EN_US\/MAIN\.HTM$/);
  });
});
