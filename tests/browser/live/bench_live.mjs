// Benchmark, printed: a typical edit (one line added to one page) saved while the preview is
// open, to the console window showing the page rebuilt. The time runs from the save to the
// edit being in the window's document; the server's own figure for the build is beside it.
//
//   KX_BUILD=build node tests/browser/live/bench_live.mjs

import fs from 'node:fs';
import { closeBrowser, context } from '../lib/browser.mjs';
import { mainFrame, startWatching, until } from './watch.mjs';

const RUNS = Number(process.env.BENCH_LIVE_RUNS || 7);

const srv = await startWatching();
try {
  const page = await (await context()).newPage();
  await page.goto(`${srv.base}/?locale=EN_US`);
  await page.waitForFunction(() => window.__kestrixHost && window.__kestrixLive?.generation);
  await until('the main window', () => mainFrame(page));
  await mainFrame(page).waitForLoadState('load');
  const file = srv.file('EN_US/MAIN.HTM');
  const original = fs.readFileSync(file, 'utf8');
  const total = [];
  const build = [];
  try {
    for (let i = 0; i < RUNS; i++) {
      const mark = `bench edit ${i} ${Date.now()}`;
      const errBefore = srv.stderr.length;
      const t0 = performance.now();
      fs.writeFileSync(file, original.replace(/<\/body>/i, `<!-- ${mark} -->\n</body>`));
      await until('the edit in the window', async () => {
        const f = mainFrame(page);
        if (!f) return false;
        const html = await f.evaluate(() => document.documentElement.outerHTML).catch(() => '');
        return html.includes(mark);
      });
      total.push(performance.now() - t0);
      const m = /rebuilt in (\d+) ms/.exec(srv.stderr.slice(errBefore));
      if (m) build.push(Number(m[1]));
      await new Promise((r) => setTimeout(r, 200));
    }
  } finally {
    fs.writeFileSync(file, original);
  }
  const sorted = [...total].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const fmt = (v) => v.toFixed(0);
  const buildMedian = build.length ? [...build].sort((a, b) => a - b)[Math.floor(build.length / 2)] : NaN;
  console.log(
    `live reload, one page edited to window reloaded: median ${fmt(median)} ms ` +
      `(min ${fmt(sorted[0])}, max ${fmt(sorted[sorted.length - 1])}, ${RUNS} runs; ` +
      `of it the rebuild ${Number.isNaN(buildMedian) ? '?' : buildMedian} ms, quiet wait 100 ms; target under 1000 ms)`,
  );
  await page.close();
} finally {
  await srv.stop();
  await closeBrowser();
}
