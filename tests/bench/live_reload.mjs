// Benchmark, printed: a typical edit (one line added to one page) saved while the preview is
// open, to the console window showing the page rebuilt. The time runs from the save to the
// edit being in the window's document; the server's own figure for the build is beside it.
// Then the same with a dialog open over a tab (the reload reopens the state: tab, dialog,
// mode), to the edited dialog page drawn in that state; and the cold start of `make preview`
// (a built tree) to the main window drawn in a browser.
//
//   KX_BUILD=build node tests/bench/live_reload.mjs

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { closeBrowser, context } from '../browser/lib/browser.mjs';
import { buildDir, REPO } from '../browser/lib/server.mjs';
import { mainFrame, startWatching, until } from '../browser/live/watch.mjs';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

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
  const fmt = (v) => v.toFixed(0);
  const buildMedian = build.length ? [...build].sort((a, b) => a - b)[Math.floor(build.length / 2)] : NaN;
  console.log(
    `live reload, one page edited to window reloaded: median ${fmt(median(total))} ms ` +
      `(min ${fmt(sorted[0])}, max ${fmt(sorted[sorted.length - 1])}, ${RUNS} runs; ` +
      `of it the rebuild ${Number.isNaN(buildMedian) ? '?' : buildMedian} ms, quiet wait 100 ms; target under 1000 ms)`,
  );

  // With the state kept: the port dialog in edit mode over Network Rules, its page edited.
  await page.goto(`${srv.base}/?locale=EN_US&page=NETADDPORT&mode=edit&level=0`);
  const dialogShows = (mark) => page.evaluate((m) => {
    const h = window.__kestrixHost;
    const d = h.windows.windows.find((w) => w.kind === 'dialog' && w.state !== 'closed');
    const main = h.mainWindow;
    if (!d || !main) return false;
    try {
      const inner = main.iframe.contentDocument.querySelector('iframe');
      const tab = String(inner.contentWindow.location.pathname).toLowerCase().endsWith('/netview.htm');
      const doc = d.iframe.contentDocument;
      return tab && d.pageObject.AddFlag === false && doc.readyState === 'complete' &&
        (!m || doc.documentElement.outerHTML.includes(m));
    } catch {
      return false;
    }
  }, mark);
  await until('the port dialog', () => dialogShows(''));
  const dialogFile = srv.file('EN_US/NETADDPORT.HTM');
  const dialogOriginal = fs.readFileSync(dialogFile, 'utf8');
  const kept = [];
  try {
    for (let i = 0; i < RUNS; i++) {
      const mark = `bench dialog ${i} ${Date.now()}`;
      const t0 = performance.now();
      fs.writeFileSync(dialogFile, dialogOriginal.replace(/<\/body>/i, `<!-- ${mark} -->\n</body>`));
      await until('the edit in the dialog, state kept', () => dialogShows(mark));
      kept.push(performance.now() - t0);
      await new Promise((r) => setTimeout(r, 200));
    }
  } finally {
    fs.writeFileSync(dialogFile, dialogOriginal);
  }
  console.log(
    `live reload, dialog page edited to the dialog drawn again in its state (tab, dialog, edit mode): median ${fmt(median(kept))} ms ` +
      `(min ${fmt(Math.min(...kept))}, max ${fmt(Math.max(...kept))}, ${RUNS} runs)`,
  );
  await page.close();
} finally {
  await srv.stop();
}

// Cold start: `make preview` on a built tree, to the main window drawn in a new page.
const freePort = () => new Promise((resolve) => {
  const s = net.createServer().listen(0, '127.0.0.1', () => {
    const { port } = s.address();
    s.close(() => resolve(port));
  });
});
try {
  const port = await freePort();
  const t0 = performance.now();
  const child = spawn('make', ['-s', '--no-print-directory', 'preview', `BUILD=${path.relative(REPO, buildDir()) || buildDir()}`, `PREVIEW_PORT=${port}`], {
    cwd: REPO, detached: true, stdio: ['ignore', 'ignore', 'ignore'],
  });
  try {
    const base = `http://127.0.0.1:${port}`;
    await until('the preview to answer', async () => {
      try {
        return (await fetch(`${base}/_host/status.json`)).ok;
      } catch {
        return false;
      }
    }, 60000);
    const page = await (await context()).newPage();
    await page.goto(`${base}/?locale=EN_US`);
    await page.waitForFunction(() => window.__kestrixHost && window.__kestrixHost.timings && window.__kestrixHost.timings.mainDrawn, null, { timeout: 60000 });
    const drawn = performance.now() - t0;
    const inPage = await page.evaluate(() => window.__kestrixHost.timings.mainDrawn - window.__kestrixHost.timings.start);
    console.log(`make preview, cold start to the main window drawn: ${drawn.toFixed(0)} ms (of it the shell page's own start to drawn: ${inPage.toFixed(0)} ms)`);
    await page.close();
  } finally {
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {
      // gone already
    }
  }
} finally {
  await closeBrowser();
}
