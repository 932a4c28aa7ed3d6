// Benchmark (prints, asserts nothing): every page of the inventory that the built module
// holds, in every locale folder, opened as the console opens it through `skin serve
// --preview` and its host simulator in headless Chromium: the time from the page frame's
// navigation start to the end of its load handler (the frame's own navigation timing), over
// a number of runs; a table of the median and the maximum per page. The first run of each
// page and locale opens the shell page at the state and is not counted (it shares the
// browser with the shell page's own start, measured by shell_start.mjs); the counted runs
// show the state in that shell as its page picker does.
//
//   KX_BUILD=build node tests/bench/page_load.mjs [runs] [LOCALE...]
//       runs: per page and locale, default 3 (or BENCH_PAGE_RUNS); the locale folders: all

import os from 'node:os';
import { galleryBrowser, builtResources, VIEWPORT } from '../../tools/gallery/gallery.mjs';
import { galleryPlan } from '../../tools/gallery/plan.mjs';
import { openState, showState } from '../../tools/gallery/shell.mjs';
import { serve, stopServers } from '../browser/lib/server.mjs';
import { closeBrowser } from '../browser/lib/browser.mjs';
import { INVENTORY } from '../browser/lib/inventory.mjs';

const args = process.argv.slice(2);
const runs = (/^\d+$/.test(args[0] || '') && Number(args.shift())) || Number(process.env.BENCH_PAGE_RUNS) || 3;
const only = args.map((a) => a.toUpperCase());
const TARGET_MS = 100;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const fmt = (x) => (x === undefined ? '-' : x.toFixed(1)).padStart(7);

const { context: launching } = galleryBrowser();
const plan = galleryPlan({ inventory: INVENTORY, resources: builtResources(), locales: only });
// One state per page: the first the gallery shows (a dialog in add mode, where it has one).
const rows = [];
for (const row of plan.rows) if (row.kind === 'page' && !rows.some((r) => r.page === row.page)) rows.push(row);
const written = rows.filter((r) => Object.values(r.cells).some((c) => c.written));

console.log(
  `page load: navigation -> load handler done, through skin serve --preview with the simulator ` +
    `(${runs} runs per page and locale after one to warm up, target < ${TARGET_MS} ms; ` +
    `${os.availableParallelism()} cores, load ${os.loadavg()[0].toFixed(1)})`,
);
if (!written.length) {
  console.log('no page written');
} else {
  try {
    const server = await serve({ preview: true });
    const page = await (await launching).newPage();
    await page.setViewportSize(VIEWPORT);
    page.on('dialog', (d) => d.accept().catch(() => {}));
    console.log(`${'page'.padEnd(20)}${plan.locales.map((l) => `${l} med`.padStart(10)).join('')}  median     max`);
    const all = [];
    for (const row of written) {
      const times = [];
      const perLocale = [];
      for (const locale of plan.locales) {
        if (!row.cells[locale].written) {
          perLocale.push(undefined);
          continue;
        }
        const mine = [];
        for (let i = 0; i <= runs; i++) {
          try {
            // The first run loads the shell page too; the others show the state in that
            // shell, as its page picker does, so the page's load is its own.
            const s = i === 0 ? await openState(page, server, { ...row.state, locale }) : await showState(page, { ...row.state, locale });
            if (i > 0) mine.push(s.timing.load);
          } catch (e) {
            console.log(`  ${locale}/${row.page}: ${String(e.message).split('\n')[0]}`);
            break;
          }
        }
        perLocale.push(mine.length ? median(mine) : undefined);
        times.push(...mine);
      }
      all.push(...times);
      const label = `${row.page}${row.state.mode ? ` ${row.state.mode}` : ''}`;
      const med = times.length ? median(times) : undefined;
      const max = times.length ? Math.max(...times) : undefined;
      const flag = med !== undefined && med >= TARGET_MS ? '  OVER' : '';
      console.log(`${label.padEnd(20)}${perLocale.map((x) => fmt(x).padStart(10)).join('')}  ${fmt(med)} ${fmt(max)}${flag}`);
    }
    if (all.length) {
      const over = written.length;
      console.log(
        `${'all pages'.padEnd(20)}${' '.repeat(10 * plan.locales.length)}  ${fmt(median(all))} ${fmt(Math.max(...all))}` +
          `   (${over} pages written, median ${median(all) < TARGET_MS ? 'within' : 'OVER'} the ${TARGET_MS} ms target)`,
      );
    }
  } finally {
    await closeBrowser();
    await stopServers();
  }
}
