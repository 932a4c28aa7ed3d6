// How the gallery opens a state: its address fixes the console's day, and what it holds
// against a state while it opens (tools/gallery/shell.mjs watch()), on a small page served at
// a module address: an answer of 400 or more, a request that got no answer, a script error and
// a browser box each named; a page of the inventory not written yet is not held against it.

import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { watch } from '../../../tools/gallery/shell.mjs';
import { shellQuery, GALLERY_DAY } from '../../../tools/gallery/plan.mjs';
import { addressToState } from '../../../host/sim/pages.js';
import { context, closeBrowser } from '../lib/browser.mjs';
import { serve, stopServers } from '../lib/server.mjs';

after(async () => {
  await closeBrowser();
  await stopServers();
});

test("every address of the gallery names its day; an address's day is a real one or none", () => {
  assert.equal(addressToState(shellQuery('KO_KR', { page: 'LOGVIEW.HTM' })).day, GALLERY_DAY);
  const cases = [
    ['day=2009-06-15', '2009-06-15'],
    ['day=2008-02-29', '2008-02-29'],
    ['day=2009-02-29', undefined],
    ['day=2009-13-01', undefined],
    ['day=15.06.2009', undefined],
    ['day=', undefined],
  ];
  for (const [q, day] of cases) assert.equal(addressToState(q).day, day, q);
});

test('a missing file, a request cut off and a script error are problems, a box is listed apart; a page not written yet is not', async () => {
  const server = await serve({ preview: true });
  const page = await (await context()).newPage();
  await page.route(/\/23\/EN_US\/__WATCH__\.HTM$/, (r) =>
    r.fulfill({
      contentType: 'text/html',
      body:
        '<html><body><img src="img/gone.gif"><img src="img/cut.gif">' +
        '<iframe src="notyet.htm"></iframe>' +
        '<script>alert("look");</script><script>throw new Error("boom");</script></body></html>',
    }),
  );
  await page.route(/\/img\/cut\.gif$/, (r) => r.abort('connectionreset'));
  const w = watch(page, (p) => /\/notyet\.htm$/i.test(p));
  await page.goto(`${server.base}/23/EN_US/__WATCH__.HTM`, { waitUntil: 'load' });
  w.stop();
  assert.deepEqual([...w.problems].sort(), [
    'answer 404 to /23/EN_US/img/gone.gif',
    'request for /23/EN_US/img/cut.gif failed (net::ERR_CONNECTION_RESET)',
    'script error: boom',
  ]);
  assert.deepEqual(w.boxes, ['alert: look']);
});
