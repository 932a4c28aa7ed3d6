// The console: its settings, its windows, the firewall it manages, and the one door through
// which every use of a host object passes (invoke), so that each is logged and may be made
// to fail.

import { CallLog } from './calllog.js';
import { FaultTable } from './faults.js';
import { FirewallModel } from './model.js';
import { WindowManager } from './windows.js';
import { hostError } from './hostobject.js';
import { OBJECTS } from '../contract.js';
import { MainWindowObject } from './objects/main.js';
import { LogWindowObject } from './objects/logwin.js';
import { openPage } from './opener.js';
import { howOpened } from './pages.js';

// The file name of the page a frame shows, upper case ('NETVIEW.HTM'), or ''.
function pageNameOf(win) {
  try {
    return decodeURIComponent(win.location.pathname).split('/').pop().toUpperCase();
  } catch {
    return '';
  }
}

export class Host extends EventTarget {
  // `locales`: the module's locale folders (the inventory's), the first the default.
  constructor(shellWindow, { layer, locales, settings = {} }) {
    super();
    this.shellWindow = shellWindow;
    this.locales = [...locales];
    this.settings = {
      locale: this.locales.includes(settings.locale) ? settings.locale : this.locales[0],
      optUseIps: settings.optUseIps ?? true,
      // The console's today ('YYYY-MM-DD'), or '' for the machine's.
      day: settings.day || '',
    };
    this.exposedKinds = new WeakMap();
    this.log = new CallLog((v) => this.exposedKinds.get(v) || null);
    this.faults = new FaultTable(OBJECTS);
    this.model = new FirewallModel();
    this.windows = new WindowManager(shellWindow.document, layer);
    this.consoleOpen = false;
    // The page the shell shows and its mode: a locale switch or a reopen shows it again.
    // It follows the user: a tab chosen, a dialog opened or closed, the log window.
    this.view = { page: 'MAIN.HTM' };
    this._shows = 0;
    // The show() under way (its token), during which the windows' own steps do not change
    // the view.
    this._opening = 0;
    this.messageBoxes = [];
    this.notices = [];
    this.scriptErrors = [];
  }

  // The console's today: the fixed day of the settings, else the machine's.
  today() {
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(this.settings.day);
    return m ? new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])) : new Date();
  }

  // --- page side -------------------------------------------------------------------------

  // Called by the bridge in every frame that the shell shows: the page object of the console
  // window that the frame belongs to. Frames inside a window's page (the main window's tab
  // frame) get that window's page object.
  attach(win) {
    for (let cur = win; cur; cur = cur.parent) {
      const w = this.windows.byContentWindow(cur);
      if (w) {
        if (cur === win) {
          w.documentLoads++;
          w.innerLoads = 0;
          w.tabChosen = false;
        } else if (w.kind === 'main' && win.parent === cur) {
          this._tabShown(w, pageNameOf(win));
        }
        return w.pageObject._expose();
      }
      if (cur.parent === cur) break;
    }
    return null;
  }

  // The user clicked into a page: its window comes to the front.
  activate(win) {
    for (let cur = win; cur; cur = cur.parent) {
      const w = this.windows.byContentWindow(cur);
      if (w) {
        if (w !== this.windows.top()) this.windows.raise(w);
        return;
      }
      if (cur.parent === cur) return;
    }
  }

  // A drag of the window whose frame shows `win` (not of a frame inside a page), from the
  // pointer's screen position: returns { to(screenX, screenY) }.
  beginDrag(win, sx, sy) {
    const w = this.windows.byContentWindow(win);
    if (!w) return null;
    const x0 = w.x;
    const y0 = w.y;
    return { to: (x, y) => w.move(x0 + x - sx, y0 + y - sy) };
  }

  // --- dialogs modal to their opener -------------------------------------------------------
  //
  // The console's dialogs are modal: the page's handler waits in the call that opened the
  // dialog (OnAdd, OnPortAdd ...) until the dialog ends, and learns from its result whether
  // the rule was stored. A page here cannot wait, so the call returns at once; when the
  // dialog's OnOk fails in a way its own page does not report, the dialog closes and the
  // handler that opened it runs again (after the dialog's script has returned), its call
  // now answering false with the dialog's ErrorCode, so the page shows its message.

  // The page handler that is making the call `member` of controller `impl` now: the
  // outermost function of a module script on the call stack that the calling page defines.
  flowOf(impl, member) {
    const limit = Error.stackTraceLimit;
    Error.stackTraceLimit = 64;
    const stack = String(new Error().stack || '').split('\n');
    Error.stackTraceLimit = limit;
    const names = [];
    for (const line of stack) {
      const m = /^\s*at ([A-Za-z_$][\w$]*) \((?:https?:\/\/[^/]+)?\/23\//.exec(line);
      if (m) names.push(m[1]);
    }
    const w = impl._win;
    if (!w || !names.length) return null;
    const wins = [];
    try {
      const top = w.contentWindow;
      for (let i = 0; i < top.frames.length; i++) wins.push(top.frames[i]);
      wins.push(top);
    } catch {
      return null;
    }
    for (let i = names.length - 1; i >= 0; i--) {
      for (const win of wins) {
        try {
          if (typeof win[names[i]] === 'function') return { ctrl: impl, member, handler: names[i], win };
        } catch {
          // a frame going away
        }
      }
    }
    return null;
  }

  // The dialog `w` has ended; `ok` false: its OnOk failed with `code`.
  endFlow(w, ok, code) {
    const flow = w.flow;
    if (ok || !flow) return;
    this.log.note(`${w.page}: OnOk failed (ErrorCode ${code}); ${flow.member} answers false to ${flow.handler}()`);
    setTimeout(() => {
      let alive = false;
      try {
        alive = !flow.win.closed && typeof flow.win[flow.handler] === 'function';
      } catch {
        alive = false;
      }
      if (!alive) return;
      flow.ctrl._flowAnswer = { member: flow.member, code };
      try {
        flow.win[flow.handler]();
      } catch (e) {
        this.noteScriptError(flow.win, String((e && e.message) || e));
      } finally {
        flow.ctrl._flowAnswer = null;
      }
    }, 0);
  }

  // Every use of a host object by a page: logged, and subject to an injected fault.
  invoke(impl, member, how, args, fn) {
    const answer = impl._flowAnswer;
    if (answer && answer.member === member && how === 'call') {
      // the end of a modal dialog's flow (endFlow): the call returns what the dialog did
      impl._flowAnswer = null;
      const entry = this.log.begin(impl._kind, member, how, args);
      impl._errorCode = answer.code;
      this.log.end(entry, { result: false });
      return false;
    }
    const entry = this.log.begin(impl._kind, member, how, args);
    const fault = this.faults.take(impl._kind, member);
    if (fault) {
      if (fault.mode === 'throw') {
        const e = hostError(fault.description, fault.code || undefined);
        this.log.end(entry, { error: e, fault: 'throw' });
        throw e;
      }
      impl._errorCode = fault.code;
      this.log.end(entry, { result: false, fault: 'fail' });
      if (member === 'OnOk' && typeof impl._okFailed === 'function') impl._okFailed(fault.code);
      return false;
    }
    try {
      const result = fn();
      this.log.end(entry, { result });
      return result;
    } catch (e) {
      const err = e && typeof e === 'object' ? e : hostError(String(e));
      if (err.description === undefined) {
        err.description = err.message;
        if (!err.hostError) console.error(`host: ${impl._kind}.${member}`, err);
      }
      this.log.end(entry, { error: err });
      throw err;
    }
  }

  // The host calling a page's function (a callback property). A failure inside the page is
  // the page's; it is logged and goes no further.
  callPage(impl, name, fn, args) {
    const entry = this.log.begin(impl._kind, name, 'callback', args);
    try {
      const result = fn(...args);
      this.log.end(entry, { result });
      return result;
    } catch (e) {
      this.log.end(entry, { error: e });
      return undefined;
    }
  }

  // A message box a page has asked for: logged before it shows; messageBoxAnswered() adds the
  // button pressed. Listeners of 'msgbox' draw it (caption and locale of the window in front).
  noteMessageBox(text, type) {
    const top = this.windows.top();
    const box = { text, type, title: top ? top.title : 'Kestrix', locale: top ? top.locale : this.settings.locale, answer: null };
    this.messageBoxes.push(box);
    this.log.note(`message box (type ${type}): ${text}`);
    box.seq = this.log.seq;
    this.dispatchEvent(new CustomEvent('msgbox', { detail: box }));
    return box;
  }

  messageBoxAnswered(box, answer) {
    box.answer = answer;
    this.dispatchEvent(new CustomEvent('msgbox', { detail: box }));
  }

  noteScriptError(win, message) {
    const w = this.windows.windows.find((x) => x.contentWindow === win);
    let where = w ? `${w.locale}/${w.page}` : '?';
    try {
      where = decodeURIComponent(win.location.pathname);
    } catch {
      // a frame of another origin: keep the window's page
    }
    this.scriptErrors.push({ where, message });
    this.log.note(`script error in ${where}: ${message}`);
  }

  notice(text) {
    this.notices.push(text);
    this.log.note(text);
    this.dispatchEvent(new CustomEvent('notice', { detail: text }));
  }

  // --- windows -----------------------------------------------------------------------------

  get mainWindow() {
    return this.windows.find('main');
  }

  get logWindow() {
    return this.windows.find('log');
  }

  openConsole() {
    if (this.mainWindow) return this.mainWindow;
    const w = this.windows.open({ kind: 'main', locale: this.settings.locale, page: 'MAIN.HTM', x: 24, y: 20 });
    w.pageObject = new MainWindowObject(this, w);
    this.consoleOpen = true;
    this.log.note(`main window opened: ${w.url}`);
    w.load();
    this._stateChanged();
    return w;
  }

  // The console closes with all its windows.
  closeConsole() {
    for (const w of [...this.windows.windows]) if (!w.owner) w.close();
    this.consoleOpen = false;
    this.log.note('console closed');
    this._stateChanged();
  }

  reopenConsole() {
    this.closeConsole();
    return this.openConsole();
  }

  // The console in another locale, showing the same page in the same state.
  setLocale(locale) {
    if (!this.locales.includes(locale)) throw new Error(`unknown locale ${locale}`);
    this.settings.locale = locale;
    return this.show();
  }

  // Sets the console up as `state` says (locale, ips, level, forceLow; see pages.js) and
  // shows its page as the console would (reopening the console). Keys the state leaves out
  // keep their setting; without a page, the page shown now is shown again. Resolves with the
  // window of the page, or null when another show() came first.
  show(state = {}) {
    const token = ++this._shows;
    this._opening = token;
    if (this.consoleOpen) this.closeConsole();
    if (state.locale && this.locales.includes(state.locale)) this.settings.locale = state.locale;
    if (state.ips !== undefined) this.settings.optUseIps = !!state.ips;
    if (state.level !== undefined && state.level !== this.model.level) this.model.setLevel(state.level, 'shell');
    if (state.forceLow !== undefined && !!state.forceLow !== !!this.model.forceLow) this.model.setOption('forceLow', !!state.forceLow);
    if (state.lists !== undefined && state.lists !== this.model.fill) this.model.setFill(state.lists);
    if (state.page) this.view = { page: String(state.page).toUpperCase(), mode: state.mode };
    this._stateChanged();
    const shown = openPage(this, this.view, () => token === this._shows);
    const done = () => {
      if (this._opening === token) this._opening = 0;
    };
    shown.then(done, done);
    return shown;
  }

  // The console as it is shown now, opened again (a rebuilt module's pages): the same
  // window, tab or dialog, in the same mode, at the same settings.
  reload() {
    return this.show({ ...this.view });
  }

  // --- the view follows the user ---------------------------------------------------------

  _setView(view) {
    if (this._opening) return;
    const same = view.page === this.view.page && view.mode === this.view.mode;
    this.view = view;
    if (!same) this._stateChanged();
  }

  // The main window's tab frame has begun showing `page`. Its first page after the main
  // window's own load is the page's start tab, which changes no view.
  _tabShown(w, page) {
    w.innerLoads = (w.innerLoads || 0) + 1;
    if (!page || howOpened(page).tab === undefined) return;
    w.tabPage = page;
    if (this._opening && this.view.page !== 'MAIN.HTM') {
      // a tab the shell selects for the state it shows (a tab page, or one of its dialogs)
      w.tabChosen = true;
      return;
    }
    if (w.innerLoads === 1) return;
    w.tabChosen = true;
    if (w.dialogs.length) return;
    if (this._opening) {
      // showing the main window selects no tab of its own: a further tab is the user's (a
      // click while the console still finishes opening)
      this.view = { page };
      this._stateChanged();
      return;
    }
    this._setView({ page });
  }

  // What the user sees once `w` (a dialog or the log window) has closed: its owner's page.
  _closed(w) {
    if (this._opening || this.view.page !== String(w.page).toUpperCase()) return;
    const owner = w.owner;
    if (owner && owner.kind === 'log' && owner.state !== 'closed') this._setView({ page: 'LOGVIEW.HTM' });
    else this._setView(this._mainView());
  }

  _mainView() {
    const main = this.mainWindow;
    return main && main.tabPage && main.tabChosen ? { page: main.tabPage } : { page: 'MAIN.HTM' };
  }

  // The shell's state now (pages.js), as its address keeps it.
  state() {
    const s = { locale: this.settings.locale };
    if (this.view.page && this.view.page !== 'MAIN.HTM') s.page = this.view.page;
    if (this.view.mode) s.mode = this.view.mode;
    s.level = this.model.level;
    s.ips = this.settings.optUseIps;
    if (this.model.forceLow) s.forceLow = true;
    if (this.settings.day) s.day = this.settings.day;
    if (this.model.fill !== 'seed') s.lists = this.model.fill;
    return s;
  }

  // Force Low on or off, reported as the console does: the current level goes again to the
  // pages that listen, which then ask IsForceLow.
  setForceLow(on) {
    this.model.setOption('forceLow', !!on);
    this.model.setLevel(this.model.level, 'forcelow');
  }

  // How many pages listen to level changes now (a Security Level page that has set the
  // security-level controller's OnLevelChange).
  levelListeners() {
    let n = 0;
    for (const w of this.windows.windows) {
      const ctrls = w.pageObject && w.pageObject._ctrls;
      const sec = ctrls && ctrls.sec;
      if (sec && sec._callback('OnLevelChange')) n++;
    }
    return n;
  }

  setOptUseIps(on) {
    this.settings.optUseIps = !!on;
    this._stateChanged();
  }

  openLogWindow(locale) {
    let w = this.logWindow;
    if (w) {
      w.restore();
      this.windows.raise(w);
      return w;
    }
    // Beside the main window where the desktop is wide enough, else as far right as it goes.
    const main = this.mainWindow;
    const room = this.windows.layer.clientWidth || 1000;
    const right = main ? main.x + main.width + 12 : 24;
    w = this.windows.open({
      kind: 'log', locale, page: 'logview.htm',
      x: Math.max(0, Math.min(right, room - 640)), y: (main ? main.y : 20) + 40,
    });
    w.pageObject = new LogWindowObject(this, w);
    w.onClosed = () => this._closed(w);
    this.log.note(`log window opened: ${w.url}`);
    w.load();
    this._setView({ page: 'LOGVIEW.HTM' });
    this._stateChanged();
    return w;
  }

  // A dialog of `owner` showing `page` of the owner's locale, with the page object `make(w)`.
  openDialog(owner, page, make) {
    const w = this.windows.open({ kind: 'dialog', locale: owner.locale, page, owner });
    w.pageObject = make(w);
    w.centreOn(owner);
    w.onClosed = () => this._closed(w);
    this.log.note(`dialog opened: ${w.url}`);
    w.load();
    const name = String(page).toUpperCase();
    const how = howOpened(name);
    const po = w.pageObject;
    const mode = how.dialog && how.dialog.modes.length > 0 && po && '_add' in po ? (po._add ? 'add' : 'edit') : undefined;
    this._setView(mode ? { page: name, mode } : { page: name });
    return w;
  }

  _stateChanged() {
    this.dispatchEvent(new CustomEvent('state'));
  }
}
