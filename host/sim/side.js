// Side by side: one page in every locale at once, in the same state. Each locale gets a
// shell of its own (a frame showing the shell page without its panel), so each has its own
// console; the pages' bridge asks the top window for its console, which hands the question
// on to the shell that holds the page's window.

import { stateToAddress } from './pages.js';

// Whether this shell runs inside the side-by-side view.
export function isEmbedded(win) {
  try {
    return !!(win.frameElement && win.frameElement.classList.contains('side-shell'));
  } catch {
    return false;
  }
}

// The consoles of the side-by-side frames, seen as one by the pages' bridge.
class SideRouter {
  constructor(frames) {
    this.frames = frames;
  }

  get hosts() {
    const out = [];
    for (const f of this.frames) {
      const h = f.contentWindow && f.contentWindow.__kestrixHost;
      if (h) out.push(h);
    }
    return out;
  }

  _first(fn) {
    for (const h of this.hosts) {
      const r = fn(h);
      if (r) return r;
    }
    return null;
  }

  // Opens every shell's console again as it stands, with the rebuilt pages.
  reloadWindows() {
    for (const h of this.hosts) h.reload();
  }

  attach(win) {
    return this._first((h) => h.attach(win));
  }

  activate(win) {
    for (const h of this.hosts) h.activate(win);
  }

  beginDrag(win, sx, sy) {
    return this._first((h) => h.beginDrag(win, sx, sy));
  }

  noteScriptError(win, message) {
    for (const h of this.hosts) {
      if (h.windows.windows.some((w) => w.contentWindow === win)) h.noteScriptError(win, message);
    }
  }
}

// Shows `state` in every locale of `locales` inside `desktop`, with a header naming the
// state and a way back to the single view.
export function startSideBySide(doc, desktop, state, locales) {
  doc.documentElement.classList.add('side-view');
  const bar = doc.createElement('header');
  bar.className = 'side-bar';
  const title = doc.createElement('span');
  const page = state.page || 'MAIN.HTM';
  title.textContent = `${page}${state.mode ? ` (${state.mode})` : ''} in every locale`;
  const back = doc.createElement('a');
  back.textContent = 'single view';
  back.href = `/${stateToAddress({ ...state, side: false })}`;
  bar.append(title, back);
  const grid = doc.createElement('div');
  grid.className = 'side-grid';
  const frames = [];
  for (const locale of locales) {
    const cell = doc.createElement('section');
    cell.className = 'side-cell';
    cell.dataset.locale = locale;
    const h = doc.createElement('h2');
    h.textContent = locale;
    const f = doc.createElement('iframe');
    f.className = 'side-shell';
    f.title = `${locale}: ${page}`;
    f.src = `/${stateToAddress({ ...state, locale, side: false })}`;
    cell.append(h, f);
    grid.appendChild(cell);
    frames.push(f);
  }
  desktop.replaceChildren(bar, grid);
  // The view starts at the top left; a page that takes the focus as it loads would scroll
  // its frame into view, and the five shells' pages load when they will (late, on a busy
  // machine). Until the user moves the row, the view is put back where it starts.
  let userMoved = false;
  for (const type of ['wheel', 'keydown', 'pointerdown', 'touchstart']) {
    grid.addEventListener(type, () => {
      userMoved = true;
    }, { passive: true, once: true });
  }
  const home = () => {
    if (userMoved) return;
    for (const el of [grid, desktop, doc.scrollingElement]) {
      if (el && (el.scrollTop || el.scrollLeft)) {
        el.scrollTop = 0;
        el.scrollLeft = 0;
      }
    }
  };
  grid.addEventListener('scroll', home);
  desktop.addEventListener('scroll', home);
  doc.defaultView.addEventListener('scroll', home);
  const router = new SideRouter(frames);
  const win = doc.defaultView;
  win.__kestrixHost = router;
  // Live reload: this page alone listens; a rebuilt module reloads every shell's windows.
  let generation = null;
  win.setInterval(() => {
    const live = win.__kestrixLive;
    if (!live || live.generation === null) return;
    if (generation !== null && live.generation !== generation) router.reloadWindows();
    generation = live.generation;
  }, 300);
  return router;
}
