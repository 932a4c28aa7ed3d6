// What the journeys share: opening the preview (`skin serve --preview`, the console
// simulator on its shell page), finding the console's windows, and reading the simulator's
// call log.

import { openPage, serve, PATIENCE_MS } from '../lib/harness.mjs';
import { clickAndWatch } from '../lib/navigation.mjs';

export { PATIENCE_MS };

export const VIEWPORT = { width: 1400, height: 860 };

// Opens the shell page; `query` sets the console up (locale, ips, level, forcelow, open).
export async function openPreview(query = '', options = {}) {
  const srv = await serve({ preview: true });
  const tp = await openPage(`${srv.base}/${query ? `?${query}` : ''}`, {
    preview: true,
    viewport: VIEWPORT,
    ...options,
  });
  // the simulator sets itself up after the shell's load (it reads the inventory first)
  await tp.page.waitForFunction(() => window.__kestrixHost, null, { timeout: PATIENCE_MS });
  return tp;
}

// The frame of a console window: kind 'main' | 'log' | 'dialog'.
export function windowFrame(tp, kind, page = null) {
  return tp.page.frames().find((f) => {
    if (f.parentFrame() !== tp.page.mainFrame()) return false;
    const u = new URL(f.url(), 'http://x/');
    if (!u.pathname.startsWith('/23/')) return false;
    const name = u.pathname.split('/').pop().toLowerCase();
    if (page) return name === page.toLowerCase();
    if (kind === 'main') return name === 'main.htm';
    if (kind === 'log') return name === 'logview.htm';
    return name !== 'main.htm' && name !== 'logview.htm';
  });
}

export async function waitFor(what, fn, timeout = PATIENCE_MS) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

// The main window's frame once its page has loaded and selected its start tab.
export async function mainReady(tp) {
  const main = await waitFor('the main window', () => windowFrame(tp, 'main'));
  await waitFor('the start tab', async () => {
    const inner = main.childFrames()[0];
    return inner && inner.url() !== 'about:blank' && inner.url() !== '';
  });
  return main;
}

// The simulator's call log: [{ object, member, how, args, result, error, fault }].
export function hostLog(tp, filter = {}) {
  return tp.eval((f) => {
    const entries = window.__kestrixHost.log.entries.filter((e) =>
      Object.entries(f).every(([k, v]) => e[k] === v),
    );
    return JSON.parse(JSON.stringify(entries));
  }, filter);
}

export async function callNames(tp, filter = {}) {
  return (await hostLog(tp, { ...filter })).filter((e) => e.how !== 'note').map((e) => `${e.object}.${e.member}`);
}

// The state of the five tab anchors of the main window.
export function tabs(main) {
  return main.evaluate(() => {
    const a = document.all.a_menu;
    const out = [];
    for (let i = 0; i < a.length; i++) {
      out.push({ className: a[i].className, disabled: !!a[i].disabled, color: a[i].style.color });
    }
    return out;
  });
}

// Clicks tab n of the main window (the element's click(), as a script does); resolves with the
// paths of the navigations the click started (lib/navigation.mjs).
export function clickTab(main, n) {
  return clickAndWatch(main, `#a_menu >> nth=${n}`, { element: true });
}

export function hostWindows(tp) {
  return tp.eval(() =>
    window.__kestrixHost.windows.windows.map((w) => ({
      kind: w.kind, page: w.page, locale: w.locale, state: w.state, width: w.width, height: w.height,
      blocked: w.el.inert,
    })),
  );
}
