// Benchmark (prints, asserts nothing): time from the start of navigation to
// the main window until its inner frame requests the start tab's page, in
// headless Chromium with the host double, over a number of runs per locale.
//
//   KX_BUILD=build node tests/bench/tab_request.mjs [runs]     (default 20)

import { performance } from 'node:perf_hooks';
import { openPage, hostWith, LOCALES, closeBrowser, stopServers } from '../browser/lib/harness.mjs';
import { stats, fmt } from './stats.mjs';

const runs = Number(process.argv[2]) || 20;
const TARGET_MS = 300;

console.log(`main window: navigation -> request of the tab page (${runs} runs per locale, target < ${TARGET_MS} ms)`);
console.log(`locale      min  median     p90     max   (ms)`);
let all = [];
try {
  // one page per locale, navigated again for every run (the first run warms the server and cache)
  for (const locale of LOCALES) {
    const p = await openPage(`${locale}/MAIN.HTM`, { host: hostWith({}), waitUntil: 'commit' });
    const times = [];
    try {
      for (let i = 0; i <= runs; i++) {
        const seen = new Promise((resolve) => {
          const on = (r) => {
            if (/\/appview\.htm$/i.test(r.url())) {
              p.page.off('request', on);
              resolve(performance.now());
            }
          };
          p.page.on('request', on);
        });
        await p.page.goto('about:blank');
        const t0 = performance.now();
        await p.page.goto(p.url(`${locale}/MAIN.HTM?run=${i}`), { waitUntil: 'commit' });
        const t1 = await seen;
        if (i > 0) times.push(t1 - t0);
      }
    } finally {
      await p.close();
    }
    const s = stats(times);
    all = all.concat(times);
    console.log(`${locale}  ${fmt(s.min)} ${fmt(s.median)} ${fmt(s.p90)} ${fmt(s.max)}`);
  }
  const s = stats(all);
  console.log(`all     ${fmt(s.min)} ${fmt(s.median)} ${fmt(s.p90)} ${fmt(s.max)}`);
  console.log(`median ${s.median < TARGET_MS ? 'within' : 'OVER'} the ${TARGET_MS} ms target`);
} finally {
  await closeBrowser();
  await stopServers();
}
