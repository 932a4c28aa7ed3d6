// Opens a page of the module as the console would show it (pages.js says how): the main
// window, a tab page inside the main window with its tab selected, a dialog over the window
// whose page opens it (in add or edit mode, with seeded data), the log window and its
// dialogs. Used by the page picker and by the shell's address.

import { howOpened } from './pages.js';
import { OBJECT_KINDS } from './registry.js';
import { DialogObject } from './objects/base.js';

// Resolves with true once `frame` shows a loaded page whose address ends with `name` (case
// ignored), or with false after `timeout` ms. A frame's first, empty document does not count.
export function whenFrameShows(frame, name, timeout = 15000) {
  const want = `/${String(name).toUpperCase()}`;
  const shows = () => {
    try {
      const doc = frame.contentDocument;
      return !!doc && doc.readyState === 'complete' && new URL(doc.URL).pathname.toUpperCase().endsWith(want);
    } catch {
      return true; // a frame of another origin has left the empty document
    }
  };
  return new Promise((resolve) => {
    let done = false;
    const finish = (ok) => {
      if (done) return;
      done = true;
      frame.removeEventListener('load', onLoad);
      clearTimeout(timer);
      resolve(ok);
    };
    const onLoad = () => {
      if (shows()) finish(true);
    };
    const timer = setTimeout(() => finish(false), timeout);
    frame.addEventListener('load', onLoad);
    if (shows()) finish(true);
  });
}

// Resolves with the console window once its frame has loaded its page.
export async function whenLoaded(w, timeout = 15000) {
  await whenFrameShows(w.iframe, w.page, timeout);
  return w;
}

// Selects tab `n` of the main window as the user would, by a click on its anchor. Returns
// false when the tab is not there or disabled at the current level.
export function selectTab(main, n) {
  let doc = null;
  try {
    doc = main.contentWindow.document;
  } catch {
    return false;
  }
  // document.all is falsy by design: no test of it for truth.
  const anchors = doc ? doc.all.a_menu : null;
  const a = anchors && anchors.length > n ? anchors[n] : null;
  if (!a || a.disabled) return false;
  a.click();
  return true;
}

// What a dialog opens with: the rule to edit (null to add) or the log entry to show.
function seedOf(host, dialog, mode) {
  const seed = dialog.seed;
  if (!seed) return null;
  if (seed.list) {
    if (mode !== 'edit') return null;
    return host.model[seed.list][0] || null;
  }
  if (seed.log !== undefined) {
    const entries = host.model.logEntries(host.today());
    return entries[Math.min(seed.log, entries.length - 1)] || null;
  }
  return null;
}

// Opens `state.page` (a file name of the console's locale folder) in `state.mode`, on the
// console as it is set up now (the caller has applied locale, level and options). Reopens
// the console so that every pick starts from the same place. Resolves with the window that
// shows the page once the page has loaded (a tab page: in the main window's frame), or null
// once `alive()` turns false (another page was asked for meanwhile).
export async function openPage(host, state, alive = () => true) {
  const how = howOpened(state.page || 'MAIN.HTM');
  if (host.consoleOpen) host.closeConsole();
  const main = host.openConsole();
  await whenLoaded(main);
  if (!alive() || main.state === 'closed') return null;
  if (how.page === 'MAIN.HTM') return main;
  let owner = main;
  if (how.window === 'log') {
    owner = host.openLogWindow(main.locale);
    await whenLoaded(owner);
    if (!alive() || owner.state === 'closed') return null;
    if (how.page === 'LOGVIEW.HTM') return owner;
  }
  const fromTab = how.tab !== undefined ? how : how.dialog && how.dialog.from ? howOpened(how.dialog.from) : null;
  if (how.window === 'main' && fromTab && fromTab.tab !== undefined) {
    if (!selectTab(main, fromTab.tab)) {
      host.notice(`The tab of ${fromTab.page} is disabled at this security level.`);
    } else if (!how.dialog) {
      const inner = main.contentWindow.document.getElementsByName('frm_view')[0];
      if (inner) await whenFrameShows(inner, fromTab.page);
      if (!alive()) return null;
    }
  }
  if (!how.dialog) return main;
  const d = how.dialog;
  const modes = d.modes;
  const mode = modes.includes(state.mode) ? state.mode : modes[0];
  const cls = d.object ? OBJECT_KINDS[d.object] : null;
  const seed = seedOf(host, d, mode);
  if (mode === 'edit' && !seed) {
    host.notice(`There is no rule to edit in ${how.page}: the list is empty.`);
    return owner;
  }
  const page = how.page.toLowerCase();
  const w = host.openDialog(owner, page, (win) => {
    if (cls) return new cls(host, win, seed);
    // A page the console does not know: an ordinary dialog.
    return new DialogObject(host, 'dialog', win);
  });
  await whenLoaded(w);
  return alive() ? w : null;
}
