// The console's windows, drawn as frames of the shell page: the main window and dialogs are
// borderless (their pages draw their own chrome) and sized by SetWindowSize; the log window
// gets a frame of the console's own, as its page draws none. A dialog is modal to the window
// that opened it.

const DEFAULT_SIZE = { main: [504, 450], dialog: [420, 300], log: [620, 330] };
let nextId = 1;

// The word after the console's name in the log window's caption, in the console's language
// (the main window's link to the logs says the same).
const LOG_WORD = { EN: 'Logs', ES: 'Registros', PT: 'Logs', JP: '\u30ed\u30b0', KO: '\ub85c\uadf8' };

// A window's caption as the console draws it: the log window's says what it shows.
export function captionOf(w) {
  if (w.kind !== 'log') return w.title;
  const word = LOG_WORD[String(w.locale || '').slice(0, 2).toUpperCase()] || LOG_WORD.EN;
  return `${w.title} \u2013 ${word}`;
}

export class HostWindow {
  constructor(manager, { kind, locale, page, owner = null, title = 'Kestrix', x, y }) {
    this.manager = manager;
    this.id = nextId++;
    this.kind = kind; // 'main' | 'log' | 'dialog'
    this.locale = locale;
    this.page = page;
    this.owner = owner;
    this.title = title;
    this.state = 'open'; // 'open' | 'minimised' | 'closed'
    this.pageObject = null;
    this.dialogs = [];
    this.documentLoads = 0;

    const doc = manager.doc;
    this.el = doc.createElement('div');
    this.el.className = `hostwin hostwin-${kind}`;
    this.el.dataset.kind = kind;
    this.el.dataset.page = page;
    this.el.dataset.window = String(this.id);
    if (kind === 'log') {
      const bar = doc.createElement('div');
      bar.className = 'hostwin-bar';
      this.caption = doc.createElement('span');
      this.caption.className = 'hostwin-caption';
      bar.appendChild(this.caption);
      const min = doc.createElement('button');
      min.className = 'hostwin-min';
      min.title = 'Minimise';
      min.textContent = '\u2013';
      min.onclick = () => this.minimise();
      const close = doc.createElement('button');
      close.className = 'hostwin-close';
      close.title = 'Close';
      close.textContent = '\u00d7';
      close.onclick = () => this.close();
      bar.append(min, close);
      this.el.appendChild(bar);
      this._draggable(bar);
    }
    this.iframe = doc.createElement('iframe');
    this.iframe.className = 'hostwin-frame';
    this.iframe.setAttribute('frameborder', '0');
    this.iframe.setAttribute('scrolling', 'no');
    this.iframe.title = `${kind} window: ${locale}/${page}`;
    this.el.appendChild(this.iframe);
    const [w, h] = DEFAULT_SIZE[kind];
    this.resize(w, h, false);
    this.setTitle(title);
    this.move(x ?? 0, y ?? 0);
    this.el.addEventListener('mousedown', () => this.manager.raise(this));
  }

  get url() {
    return `/23/${this.locale}/${this.page}`;
  }

  load() {
    this.manager.layer.appendChild(this.el);
    this.manager.raise(this);
    this.iframe.src = this.url;
  }

  get contentWindow() {
    return this.iframe.contentWindow;
  }

  resize(width, height, explicit = true) {
    this.width = width;
    this.height = height;
    this.iframe.style.width = `${width}px`;
    this.iframe.style.height = `${height}px`;
    if (explicit) this.sized = true;
    if (this.kind === 'dialog' && this.owner) this.centreOn(this.owner);
  }

  move(x, y) {
    this.x = Math.max(0, Math.round(x));
    this.y = Math.max(0, Math.round(y));
    this.el.style.left = `${this.x}px`;
    this.el.style.top = `${this.y}px`;
  }

  centreOn(other) {
    this.move(other.x + (other.width - this.width) / 2, other.y + (other.height - this.height) / 2);
  }

  setTitle(text) {
    this.title = String(text);
    if (this.caption) this.caption.textContent = captionOf(this);
    this.manager.changed();
  }

  minimise() {
    if (this.state !== 'open') return;
    this.state = 'minimised';
    this.el.classList.add('minimised');
    for (const d of this.dialogs) d.el.classList.add('minimised');
    this.manager.changed();
  }

  restore() {
    if (this.state !== 'minimised') return;
    this.state = 'open';
    this.el.classList.remove('minimised');
    for (const d of this.dialogs) d.el.classList.remove('minimised');
    this.manager.raise(this);
    this.manager.changed();
  }

  // Closes the window and its dialogs. The frame is hidden at once and removed after the
  // page's current script has returned (a page usually closes its window from a handler).
  close() {
    if (this.state === 'closed') return;
    for (const d of [...this.dialogs]) d.close();
    this.state = 'closed';
    this.el.classList.add('closed');
    if (this.owner) {
      this.owner.dialogs = this.owner.dialogs.filter((d) => d !== this);
      this.owner.updateBlocked();
    }
    this.manager.forget(this);
    if (this.pageObject && this.pageObject._dispose) this.pageObject._dispose();
    if (this.onClosed) this.onClosed();
    setTimeout(() => this.el.remove(), 0);
  }

  updateBlocked() {
    const blocked = this.dialogs.length > 0;
    this.el.inert = blocked;
    this.el.classList.toggle('blocked', blocked);
    if (!blocked && this.state !== 'closed') this.manager.raise(this);
  }

  _draggable(handle) {
    handle.addEventListener('pointerdown', (e) => {
      if (e.target !== handle && e.target !== this.caption) return;
      const sx = e.clientX - this.x;
      const sy = e.clientY - this.y;
      handle.setPointerCapture(e.pointerId);
      const move = (ev) => this.move(ev.clientX - sx, ev.clientY - sy);
      const up = () => {
        handle.removeEventListener('pointermove', move);
        handle.removeEventListener('pointerup', up);
      };
      handle.addEventListener('pointermove', move);
      handle.addEventListener('pointerup', up);
    });
  }
}

export class WindowManager extends EventTarget {
  constructor(doc, layer) {
    super();
    this.doc = doc;
    this.layer = layer;
    this.windows = [];
    this.z = 10;
  }

  // The window in front: the one that a taskbar click minimises rather than raises.
  top() {
    let best = null;
    for (const w of this.windows) {
      if (w.state !== 'open') continue;
      if (!best || Number(w.el.style.zIndex) > Number(best.el.style.zIndex)) best = w;
    }
    return best;
  }

  open(options) {
    const w = new HostWindow(this, options);
    this.windows.push(w);
    if (w.owner) {
      w.owner.dialogs.push(w);
      w.owner.updateBlocked();
    }
    return w;
  }

  forget(w) {
    this.windows = this.windows.filter((x) => x !== w);
    this.changed();
  }

  raise(w) {
    // A window with an open dialog stays below it.
    w.el.style.zIndex = String(++this.z);
    for (const d of w.dialogs) this.raise(d);
    this.changed();
  }

  // The window whose frame shows `win`, or null.
  byContentWindow(win) {
    return this.windows.find((w) => w.state !== 'closed' && w.contentWindow === win) || null;
  }

  find(kind) {
    return this.windows.find((w) => w.kind === kind) || null;
  }

  changed() {
    this.dispatchEvent(new CustomEvent('change'));
  }
}
