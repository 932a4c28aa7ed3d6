// Opening a page of the module in the preview's shell page, in a given state, and finding the
// console window that shows it. Used by the gallery (a picture of the window) and by the
// page-load benchmark (the page frame's own navigation timing).
//
//   const shot = await openState(page, server, { locale: 'EN_US', page: 'APPADD.HTM', mode: 'add' });
//   shot.frame      the playwright Frame of the page (its load handler has run)
//   shot.window     the ElementHandle of the console window to picture (a tab page: the main
//                   window around it)
//   shot.timing     { load } ms from the frame's navigation start to its load handler done
//   shot.problems   script errors and failed requests seen meanwhile (strings)

import { howOpened } from '../../host/sim/pages.js';
import { shellQuery } from './plan.mjs';

export const WAIT_MS = 15000;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function pathOf(url) {
  try {
    return decodeURIComponent(new URL(url).pathname);
  } catch {
    return '';
  }
}

export function shellAddress(base, locale, state) {
  return `${base}${shellQuery(locale, state)}`;
}

// Watches a playwright Page for what should not happen while a state opens: script errors in
// any frame and answers of 400 or more. `expected(path)` says which failed addresses are
// part of the picture (a page of the inventory not written yet).
export function watch(page, expected = () => false) {
  const problems = [];
  const on = {
    pageerror: (e) => problems.push(`script error: ${e.message}`),
    response: (r) => {
      if (r.status() >= 400 && !expected(pathOf(r.url()))) problems.push(`answer ${r.status()} to ${pathOf(r.url())}`);
    },
    dialog: (d) => {
      problems.push(`browser box (${d.type()}): ${d.message()}`);
      d.accept().catch(() => {});
    },
  };
  for (const [k, f] of Object.entries(on)) page.on(k, f);
  return {
    problems,
    stop: () => {
      for (const [k, f] of Object.entries(on)) page.off(k, f);
    },
  };
}

// The frame whose document is /23/<locale>/<name> (any case), or null.
function frameOf(page, locale, name) {
  const want = `/23/${locale}/${name}`.toUpperCase();
  return page.frames().find((f) => pathOf(f.url()).toUpperCase() === want) || null;
}

// ms from the frame's navigation start to the end of its load handler, or 0 while loading.
function loadDone(frame) {
  return frame
    .evaluate(() => {
      const n = performance.getEntriesByType('navigation')[0];
      return document.readyState === 'complete' && n && n.loadEventEnd > 0 ? n.loadEventEnd - n.startTime : 0;
    })
    .catch(() => 0);
}

// Waits until `frame` and every frame below the console window's frame `top` are loaded.
async function settled(top) {
  const all = [top, ...top.childFrames()];
  for (const f of all) {
    const ready = await f.evaluate(() => document.readyState).catch(() => 'loading');
    if (ready !== 'complete') return false;
  }
  return true;
}

// Opens the shell at the state and waits for the page's window. `page` is a playwright Page
// (its viewport should be large enough for the desktop), `server` the preview's { base }.
export async function openState(page, server, state, { timeout = WAIT_MS } = {}) {
  const { locale } = state;
  const name = String(state.page).toUpperCase();
  const how = howOpened(name);
  await page.goto(shellAddress(server.base, locale, state), { waitUntil: 'load' });
  const end = Date.now() + timeout;
  let frame = null;
  let load = 0;
  for (;;) {
    frame = frameOf(page, locale, name);
    if (frame) load = await loadDone(frame);
    if (load) break;
    if (Date.now() > end) {
      const shown = page
        .frames()
        .map((f) => pathOf(f.url()))
        .filter((p) => p.startsWith('/23/'));
      throw new Error(`${locale}/${name} did not load within ${timeout} ms (frames: ${shown.join(', ') || 'none'})`);
    }
    await sleep(15);
  }
  // The console window: the frame of the shell page that holds the page (a tab page is
  // inside the main window's frame).
  let top = frame;
  while (top.parentFrame() && top.parentFrame() !== page.mainFrame()) top = top.parentFrame();
  while (!(await settled(top))) {
    if (Date.now() > end) throw new Error(`${locale}/${name}: the window's frames did not finish loading`);
    await sleep(15);
  }
  const iframe = await top.frameElement();
  const win = (await iframe.evaluateHandle((el) => el.closest('.hostwin') || el)).asElement();
  return { frame, window: win, how, timing: { load } };
}
