// Benchmark (prints, asserts nothing): the preview shell (`skin serve --preview`) from the
// start of its navigation until its simulator runs (every module script of the shell loaded)
// and until the console's main window has drawn its page (the main window's frame has
// loaded), in headless Chromium, over a number of runs per locale.
//
//   KX_BUILD=build node tests/bench/shell_start.mjs [runs]     (default 10)

import { openPage, serve, LOCALES, closeBrowser, stopServers } from '../browser/lib/harness.mjs';
import { stats, fmt } from './stats.mjs';

const runs = Number(process.argv[2]) || 10;
const TARGET_MS = 300;

const row = (name, xs) => {
  const s = stats(xs);
  return `${name.padEnd(20)} ${fmt(s.min)} ${fmt(s.median)} ${fmt(s.p90)} ${fmt(s.max)}`;
};

console.log(`preview shell: navigation -> simulator running -> main window drawn (${runs} runs per locale, target < ${TARGET_MS} ms)`);
console.log(`${''.padEnd(20)}     min  median     p90     max   (ms)`);
const started = [];
const drawn = [];
const between = [];
try {
  const srv = await serve({ preview: true });
  const tp = await openPage(`${srv.base}/?open=0`, { preview: true, viewport: { width: 1400, height: 860 } });
  try {
    for (const locale of LOCALES) {
      for (let i = 0; i <= runs; i++) {
        await tp.page.goto('about:blank');
        await tp.page.goto(`${srv.base}/?locale=${locale}&run=${i}`, { waitUntil: 'commit' });
        const t = await tp.page.waitForFunction(() => {
          const h = window.__kestrixHost;
          return h && h.timings && h.timings.mainDrawn !== null ? { start: h.timings.start, drawn: h.timings.mainDrawn } : null;
        }, null, { timeout: 30000, polling: 20 }).then((h) => h.jsonValue());
        if (i === 0) continue; // the first run warms the server and the cache
        started.push(t.start);
        drawn.push(t.drawn);
        between.push(t.drawn - t.start);
      }
    }
  } finally {
    await tp.close();
  }
  console.log(row('simulator running', started));
  console.log(row('main window drawn', drawn));
  console.log(row('  of which console', between));
  const s = stats(drawn);
  console.log(`median ${s.median < TARGET_MS ? 'within' : 'OVER'} the ${TARGET_MS} ms target (load ${(await import('node:os')).loadavg()[0].toFixed(1)})`);
} finally {
  await closeBrowser();
  await stopServers();
}
