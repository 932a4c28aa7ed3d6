// The kinds of host object: a window's page object, a dialog's page object, and a
// controller. Each concrete object extends one of them (see hostobject.js for how members
// are found).

import { HostObject, hostError } from '../hostobject.js';
import { APP_ALLOW } from '../constants.js';

function documentArg(doc, member) {
  if (!doc || typeof doc !== 'object' || doc.nodeType !== 9) {
    throw hostError(`${member}: the page's document is expected`);
  }
  return doc;
}

// Members every page object and controller has for a page's life.
class PageBound extends HostObject {
  constructor(host, kind, win) {
    super(host, kind);
    this._win = win;
    this._doc = null;
    this._title = '';
    this._listeners = [];
  }

  Initialize(doc) {
    documentArg(doc, 'Initialize');
    if (doc !== this._doc) {
      this._forgetCallbacks();
      this._documentChanged();
    }
    this._doc = doc;
    return this._ok(true);
  }

  SetTitle(text) {
    this._title = String(text);
    return this._ok(true);
  }

  Uninitialize() {
    this._forgetCallbacks();
    this._documentChanged();
    this._doc = null;
    return this._ok(true);
  }

  // The page's document is gone or replaced: drop its controls and callbacks.
  _documentChanged() {}

  _listen(target, type, fn) {
    target.addEventListener(type, fn);
    this._listeners.push([target, type, fn]);
  }

  // The window has closed.
  _dispose() {
    for (const [t, type, fn] of this._listeners) t.removeEventListener(type, fn);
    this._listeners = [];
  }
}

// The page object of a window (window.external).
export class PageObject extends PageBound {
  SetWindowSize(width, height) {
    const w = Number(width);
    const h = Number(height);
    if (!(w > 0 && h > 0 && w < 4000 && h < 4000)) {
      throw hostError(`SetWindowSize: ${width} x ${height} is not a window size`);
    }
    this._win.resize(Math.round(w), Math.round(h));
    return this._ok(true);
  }

  SetTitle(text) {
    super.SetTitle(text);
    this._win.setTitle(this._title);
    return true;
  }

  OnCancel() {
    this._win.close();
    return this._ok(true);
  }
}

// The page object of a dialog. `_commit()` stores what the page wrote; it returns true, or
// false after _fail(code). A dialog whose page does not report a failed OnOk itself (its
// class sets `failureEndsFlow`) is then closed, and the call that opened it returns false
// with that ErrorCode to the page that opened it, as the console's modal dialog does: the
// opener reports the failure. Any other dialog stays open for the page to report it.
export class DialogObject extends PageObject {
  static failureEndsFlow = false;

  OnOk() {
    const stored = this._commit();
    if (stored === false) {
      this._okFailed(this._errorCode);
      return false;
    }
    this._win.close();
    return this._ok(true);
  }

  _commit() {
    return true;
  }

  // OnOk failed with `code` (the store refused, or a fault was injected).
  _okFailed(code) {
    // (a host without flows, such as a test's stand-in, leaves the dialog open)
    if (!this.constructor.failureEndsFlow || typeof this._host.endFlow !== 'function') return;
    if (this._win.state === 'closed') return;
    this._win.close();
    this._host.endFlow(this._win, false, code);
  }
}

// The page object of a dialog that adds a rule or edits one.
export class RuleDialogObject extends DialogObject {
  constructor(host, kind, win, { add = true } = {}) {
    super(host, kind, win);
    this._add = !!add;
  }

  get AddFlag() {
    return this._add;
  }
}

// A controller handed out by Get...Ctrl: it serves the pages shown in its console window.
export class Controller extends PageBound {
  Update() {
    return this._ok(true);
  }

  // Opens a dialog of this controller's window. `page` is the name a page handed over;
  // `member` the call that opens it, which the page's handler made (see Host.endFlow).
  _openDialog(page, member, make) {
    if (!page) throw hostError(`${member}: no dialog page has been named`);
    const flow = this._host.flowOf(this, member);
    const w = this._host.openDialog(this._win, page, make);
    w.flow = flow;
    return w;
  }
}

// A page name handed over by a page: a bare file name within the locale folder, so that a
// page can open nothing outside it.
export function checkPageName(name, member) {
  const s = String(name ?? '');
  if (!/^[A-Za-z0-9_-]+\.html?$/i.test(s)) {
    throw hostError(`${member}: "${s}" is not the file name of a page`);
  }
  return s;
}

// A program rule's action as a dialog's page sets it: APP_ALLOW (0) or 1; anything else is APP_ALLOW.
export function appActionArg(value) {
  const n = Number(value);
  return n === 0 || n === 1 ? n : APP_ALLOW;
}

// A network or sharing rule's action as a dialog's page sets it: pass (1) or block (0).
export function passArg(value) {
  return Number(value) ? 1 : 0;
}

export { documentArg };
