// Opening module pages in the shared browser, with the host double or the
// preview's host simulator, and reading back what happened.

import { context, PATIENCE_MS } from './browser.mjs';
import { serve } from './server.mjs';
import { installHostDouble, hostWith } from './hostdouble.mjs';
import { layoutValue } from './inventory.mjs';

export { LOCALES, RUN_LOCALES } from './inventory.mjs';

// openPage(path, options) -> TestPage
//
//   path       module path after /23/, e.g. 'EN_US/MAIN.HTM' (or a full
//              address beginning with http)
//   options:
//     host      the double's objects (see hostdouble.mjs); default
//               hostWith({}); false for no double at all
//     preview   true: use `skin serve --preview` (its own host simulator)
//               and install no double
//     fixtures  { 'EN_US/SECVIEW.HTM': '<html>...' | { body, contentType } }
//               pages of the test served in place of (or besides) module
//               resources; names match without regard to case, so a
//               fixture can stand in for a page the module does not have;
//               `status` (default 200) answers with another status
//     onDialog  (dialog) => true | false | string: how to answer a browser
//               box (alert/confirm/prompt); default accepts every box
//     viewport  { width, height }
//     waitUntil playwright's goto option; default 'load'
//     expectFailedRequests  [/pattern/, ...]: answers of 400 or more whose
//               address matches are expected (see TestPage.expectFailedRequest)
//     expectPageErrors      [/pattern/, ...]: uncaught script errors whose
//               message matches are expected (see TestPage.expectPageError)
export async function openPage(path, options = {}) {
  const srv = await serve({ preview: !!options.preview });
  const page = await takePage();
  const tp = new TestPage(page, srv);
  if (testPages) testPages.add(tp);
  for (const re of options.expectFailedRequests || []) tp.expectFailedRequest(re);
  for (const re of options.expectPageErrors || []) tp.expectPageError(re);
  try {
    if (options.viewport) await tp.setViewport(options.viewport);
    if (!options.preview && options.host !== false) {
      tp.initScript = await page.addInitScript(installHostDouble, options.host || hostWith({}));
    }
    await tp.addFixtures(options.fixtures || {});
    tp.onDialog = options.onDialog || null;
    await tp.goto(path, { waitUntil: options.waitUntil || 'load' });
  } catch (e) {
    await tp.close();
    tp.problems(); // the failure to open is the test's error
    throw e;
  }
  return tp;
}

// The pages opened while a test runs: the harness closes them when the test ends (a test
// need not close what it opened; closing one earlier, to take its tab for the next, is fine).
// A page opened outside a test (in a before() hook) is the file's to close.
let testPages = null;

export function beginTestPages() {
  testPages = new Set();
}

export async function closeTestPages() {
  const pages = testPages || new Set();
  testPages = null;
  for (const tp of pages) await tp.close();
}

// Opens a page that needs a parent window (a tab page calls
// parent.OnLevelChange) inside a small parent page of the test, in the same
// folder so that both share the module's addresses. The parent's frame is
// named frm_view and sized as the main window's of the locale (options width
// and height change it); the parent's OnLevelChange records a
// journal entry { type: 'parent', member: 'OnLevelChange', args }.
//
//   openInParent('EN_US', 'SECVIEW.HTM', options) -> TestPage; tp.child() is
//   the frame of the page.
export async function openInParent(locale, name, options = {}) {
  const parentName = `${locale}/__PARENT__.HTM`;
  const parent = `<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">
<html><head><title>parent</title>
<script>
function OnLevelChange(n) {
  if (window.__kx) __kx.journal.push({ seq: ++__kx.seq, from: '__parent__.htm', type: 'parent', member: 'OnLevelChange', args: [n] });
}
${options.parentScript || ''}
</script></head>
<body style="margin:0"><iframe name="frm_view" src="${name.toLowerCase()}" width="${options.width || layoutValue(locale, 'MAIN.HTM', 'frm_view', 'width')}" height="${options.height || layoutValue(locale, 'MAIN.HTM', 'frm_view', 'height')}" frameborder="0"></iframe></body></html>`;
  const fixtures = { ...(options.fixtures || {}), [parentName]: parent };
  const tp = await openPage(parentName, { ...options, fixtures });
  return tp;
}

// Tabs that tests have closed, kept for the next test: a new tab costs a
// renderer process, a page reset costs a navigation to about:blank.
const spare = [];
const VIEWPORT = { width: 800, height: 600 }; // the context's

// The tabs of open TestPages, the one opened last at the end. Chromium
// treats a tab that is not in front as a background tab and throttles its
// frames, so that every mouse step on it waits (a test that keeps a page
// while it opens and closes another: 10 s in place of 0.5 s for a few
// clicks; playwright's flags against background throttling do not prevent
// it). The tab a test takes comes to the front, and when a test closes its
// page, the last opened page still open comes back to the front.
const inUse = [];

async function takePage() {
  let page = null;
  while (spare.length && !page) {
    page = spare.pop();
    if (page.isClosed()) page = null;
  }
  if (!page) page = await (await context()).newPage();
  await page.bringToFront();
  inUse.push(page);
  return page;
}

async function putBack(page) {
  const at = inUse.lastIndexOf(page);
  if (at >= 0) inUse.splice(at, 1);
  const front = inUse.findLast((p) => !p.isClosed());
  if (front) await front.bringToFront().catch(() => {});
}

// Every TestPage of the process that the checks below have not finished
// with: the open ones, and the ones closed since the last check.
const unchecked = new Set();

export class TestPage {
  constructor(page, server) {
    this.page = page; // playwright Page
    this.server = server; // { base, url(name), preview }
    this.dialogs = []; // { type, message } of every browser box, in order
    this.errors = []; // uncaught script errors (pageerror), any frame
    this.requests = []; // { url, path, time } of every request
    this.failedRequests = []; // { url, path, status } of every answer of 400 or more
    this.onDialog = null;
    this.started = 0;
    this.closed = false;
    // what the test declared it expects: { re, seen }
    this.expected = { requests: [], errors: [] };
    this.reported = { requests: 0, errors: 0 }; // how far the checks have read
    this.initScript = null; // the host double's, removed when the tab is reused
    this.viewport = null; // set by the test: put back when the tab is reused
    unchecked.add(this);
    this.listeners = {
      dialog: (d) => this.#dialog(d),
      pageerror: (e) => this.errors.push(e.message),
      request: (r) => {
        const url = r.url();
        this.requests.push({ url, path: pathOf(url), time: Date.now() });
      },
      response: (r) => {
        if (r.status() < 400) return;
        const url = r.url();
        this.failedRequests.push({ url, path: pathOf(url), status: r.status() });
      },
    };
    for (const [event, f] of Object.entries(this.listeners)) page.on(event, f);
  }

  async setViewport(size) {
    this.viewport = size;
    await this.page.setViewportSize(size);
  }

  // Declares that an answer of 400 or more to an address matching `re`
  // (a RegExp or a string contained in the address) is part of the test:
  // it does not fail the test, and the test fails if no such answer came
  // by the time the page is closed.
  expectFailedRequest(re) {
    this.expected.requests.push({ re, seen: 0 });
    return this;
  }

  // The same for an uncaught script error whose message matches `re`.
  expectPageError(re) {
    this.expected.errors.push({ re, seen: 0 });
    return this;
  }

  // What the page saw that the test did not declare since the last call, and,
  // once the page is closed, what the test declared and never saw. Strings,
  // one per problem; each is reported once.
  problems() {
    const out = [];
    const matches = (re, s) => (re instanceof RegExp ? re.test(s) : s.includes(re));
    const take = (list, from, expected, describe, key) => {
      for (const item of list.slice(from)) {
        const text = key(item);
        const e = expected.find((x) => matches(x.re, text));
        if (e) e.seen++;
        else out.push(describe(item));
      }
    };
    take(this.failedRequests.filter((r, i) => i >= this.reported.requests), 0, this.expected.requests,
      (r) => `unexpected answer ${r.status} to ${r.path}`, (r) => r.url);
    take(this.errors, this.reported.errors, this.expected.errors,
      (m) => `unexpected script error: ${m}`, (m) => m);
    this.reported = { requests: this.failedRequests.length, errors: this.errors.length };
    if (this.closed) {
      for (const e of this.expected.requests) if (!e.seen) out.push(`expected a failed request matching ${e.re}; none came`);
      for (const e of this.expected.errors) if (!e.seen) out.push(`expected a script error matching ${e.re}; none came`);
      unchecked.delete(this);
    }
    return out;
  }

  async #dialog(d) {
    const entry = { type: d.type(), message: d.message() };
    this.dialogs.push(entry);
    let answer = true;
    if (this.onDialog) answer = await this.onDialog(entry);
    try {
      if (answer === false) await d.dismiss();
      else if (typeof answer === 'string') await d.accept(answer);
      else await d.accept();
    } catch {
      // the page may have gone meanwhile
    }
  }

  url(path) {
    return /^https?:/.test(path) ? path : this.server.url(path);
  }

  async goto(path, opts = {}) {
    this.started = Date.now();
    return this.page.goto(this.url(path), { waitUntil: 'load', ...opts });
  }

  // Serves test pages in place of module resources (names as in openPage).
  async addFixtures(fixtures) {
    const map = new Map();
    for (const [name, f] of Object.entries(fixtures)) {
      map.set(`/23/${name}`.toLowerCase(), typeof f === 'string' ? { body: f } : f);
    }
    if (!map.size) return;
    await this.page.route(
      (url) => map.has(url.pathname.toLowerCase()),
      (route) => {
        const f = map.get(new URL(route.request().url()).pathname.toLowerCase());
        route.fulfill({ status: f.status || 200, contentType: f.contentType || 'text/html', body: f.body });
      },
    );
  }

  // The host double's journal, optionally filtered: journal({ type: 'call', obj: 'secctrl' }).
  async journal(filter = {}) {
    const all = await this.page.evaluate(() => (window.__kx ? window.__kx.journal : null));
    if (!all) return [];
    return all.filter((e) => Object.entries(filter).every(([k, v]) => e[k] === v));
  }

  // Calls made to the host, as "obj.member" strings or full entries.
  async calls(filter = {}) {
    return this.journal({ type: 'call', ...filter });
  }

  async callNames(filter = {}) {
    return (await this.calls(filter)).map((e) => `${e.obj}.${e.member}`);
  }

  // Frame by name (the main window's inner frame is 'frm_view').
  frame(name = 'frm_view') {
    return this.page.frame({ name });
  }

  // The page opened by openInParent.
  child() {
    return this.frame('frm_view');
  }

  // Waits until the named frame shows a document whose file name matches `re`
  // and has loaded.
  async waitForFrame(name, re, timeout = PATIENCE_MS) {
    const end = Date.now() + timeout;
    for (;;) {
      const f = this.frame(name);
      if (f && re.test(f.url())) {
        try {
          const ready = await f.evaluate(() => document.readyState);
          if (ready === 'complete') return f;
        } catch {
          // navigating: try again
        }
      }
      if (Date.now() > end) throw new Error(`frame ${name} did not show ${re} (now ${f && f.url()})`);
      await new Promise((r) => setTimeout(r, 20));
    }
  }

  // Runs fn(arg) in the top document.
  eval(fn, arg) {
    return this.page.evaluate(fn, arg);
  }

  // Drives a member of the double from outside, as the host would: e.g.
  // invoke('secctrl', 'OnLevelChange', 2) calls the callback the page stored.
  invoke(objName, member, ...args) {
    return this.page.evaluate(
      ([o, m, a]) => {
        const f = window.__kx.state[o] && window.__kx.state[o][m];
        if (typeof f !== 'function') throw new Error(`${o}.${m} is not a function the page set`);
        return f.apply(null, a);
      },
      [objName, member, args],
    );
  }

  // Ends the test's use of the tab: its document is unloaded (about:blank)
  // and the tab, stripped of the test's listeners, routes, host double and
  // window size, waits for the next test; a tab that cannot be reset is closed.
  async close() {
    if (this.closed) return;
    this.closed = true;
    const page = this.page;
    try {
      await page.unrouteAll({ behavior: 'ignoreErrors' });
      if (this.initScript) await this.initScript.dispose();
      await page.goto('about:blank');
      for (const [event, f] of Object.entries(this.listeners)) page.off(event, f);
      if (this.viewport) await page.setViewportSize(VIEWPORT);
      await page.mouse.move(0, 0);
      spare.push(page);
    } catch {
      await page.close().catch(() => {});
    }
    await putBack(page);
  }
}

function pathOf(url) {
  try {
    return new URL(url).pathname;
  } catch {
    return url;
  }
}

// Throws if a page of the process saw an answer of 400 or more or an
// uncaught script error that its test did not declare, or missed one that
// it did. The harness runs it after each test.
export function checkPages() {
  const problems = [];
  for (const tp of [...unchecked]) problems.push(...tp.problems());
  if (problems.length) throw new Error(problems.join('\n'));
}
