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
import { shellQuery, catalogueQuery, GALLERY_DEFAULTS } from './plan.mjs';

// How long a page may take to open: generous, for a machine loaded by other builds.
export const WAIT_MS = 30000;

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
// any frame, answers of 400 or more, and requests that got no answer at all (refused, cut
// off, blocked). `expected(path)` says which failed addresses are part of the picture (a page
// of the inventory not written yet). A request the browser cut off itself because its page
// or frame moved on (the shell reopens the console for each state) is not a failure. The
// browser's boxes (the console's message boxes) are answered and listed in `boxes`.
export function watch(page, expected = () => false) {
  const problems = [];
  const boxes = [];
  const on = {
    pageerror: (e) => problems.push(`script error: ${e.message}`),
    response: (r) => {
      if (r.status() >= 400 && !expected(pathOf(r.url()))) problems.push(`answer ${r.status()} to ${pathOf(r.url())}`);
    },
    requestfailed: (r) => {
      const p = pathOf(r.url());
      const why = (r.failure() && r.failure().errorText) || 'failed';
      // cut off by the browser: the shell page or a frame moved on (the console reopened)
      if (/ERR_ABORTED/.test(why) || expected(p)) return;
      problems.push(`request for ${p} failed (${why})`);
    },
    // the console's message boxes are the browser's boxes: the caller says how many a state shows
    dialog: (d) => {
      boxes.push(`${d.type()}: ${d.message()}`);
      d.accept().catch(() => {});
    },
  };
  for (const [k, f] of Object.entries(on)) page.on(k, f);
  return {
    problems,
    boxes,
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
  await page.goto(shellAddress(server.base, state.locale, state), { waitUntil: 'load' });
  return pageShown(page, state, timeout);
}

// Shows the state in the shell page already open in `page` (the shell's own Host.show(), as
// its page picker does), so that the page's load is not shared with the shell page's start.
// The state's keys are those of openState; what it leaves out keeps the gallery's defaults.
export async function showState(page, state, { timeout = WAIT_MS } = {}) {
  const given = Object.fromEntries(Object.entries(state).filter(([, v]) => v !== undefined));
  const want = { ...GALLERY_DEFAULTS, ...given, page: String(state.page).toUpperCase() };
  await page.evaluate((s) => window.__kestrixHost.show(s).then(() => undefined), want);
  return pageShown(page, state, timeout);
}

// Waits until the state's page has loaded in the shell and its console window has settled.
async function pageShown(page, state, timeout) {
  const { locale } = state;
  const name = String(state.page).toUpperCase();
  const how = howOpened(name);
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
    if (Date.now() > end) throw new Error(`${locale}/${name}: the window's frames did not finish loading within ${timeout} ms`);
    await sleep(15);
  }
  const iframe = await top.frameElement();
  const win = (await iframe.evaluateHandle((el) => el.closest('.hostwin') || el)).asElement();
  return { frame, window: win, how, timing: { load } };
}

// Opens the shell's message catalogue and gathers the boxes of one locale into a block of
// its own laid out in rows (the view itself has a column per locale), which is returned as
// `window` to be pictured; `count` is the number of boxes.
export async function openCatalogue(page, server, locale, { timeout = WAIT_MS } = {}) {
  await page.goto(`${server.base}${catalogueQuery(locale)}`, { waitUntil: 'load' });
  await page.waitForSelector('#catalogue[data-ready="1"]', { state: 'attached', timeout });
  const sheet = await page.evaluateHandle((locale) => {
    const cells = [...document.querySelectorAll(`#catalogue-body td[data-locale="${locale}"]`)];
    const sheet = document.createElement('div');
    sheet.id = 'gallery-sheet';
    sheet.style.cssText =
      'position:absolute;left:0;top:0;z-index:2147483647;width:1200px;padding:8px;display:flex;' +
      'flex-wrap:wrap;gap:10px;align-items:flex-start;background:#f4f5f7;font:11px monospace;color:#1d4f91';
    for (const td of cells) {
      const box = td.querySelector('.msgbox');
      if (!box) continue;
      const item = document.createElement('figure');
      item.style.cssText = 'margin:0';
      const name = document.createElement('figcaption');
      name.textContent = td.parentElement.dataset.message || '';
      item.append(name, box);
      sheet.appendChild(item);
    }
    document.body.appendChild(sheet);
    const bar = document.getElementById('taskbar');
    if (bar) bar.style.display = 'none';
    return sheet;
  }, locale);
  const el = sheet.asElement();
  const count = await el.evaluate((s) => s.children.length);
  if (!count) throw new Error(`${locale}: the catalogue view shows no message box`);
  // the whole block in the viewport, so that nothing of it is cut off
  const height = Math.ceil(await el.evaluate((s) => s.getBoundingClientRect().height));
  const size = page.viewportSize();
  if (size && height > size.height) await page.setViewportSize({ width: size.width, height });
  // the boxes take their places once the faces they need are loaded: wait (after the
  // viewport has grown to the sheet) until two looks 50 ms apart see every box where it was
  // and the page has drawn a frame at its new size
  await el.evaluate(async (s) => {
    await document.fonts.ready;
    const look = () =>
      [...s.children]
        .map((c) => {
          const r = c.getBoundingClientRect();
          return `${r.x},${r.y},${r.width},${r.height}`;
        })
        .join(' ');
    for (let i = 0, last = look(); i < 40; i++) {
      await new Promise((r) => setTimeout(r, 50));
      const now = look();
      if (now === last) break;
      last = now;
    }
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    await Promise.race([frame().then(frame), new Promise((r) => setTimeout(r, 500))]);
  });
  return { window: el, count };
}
