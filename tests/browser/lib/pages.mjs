// Opening module pages in the shared browser, with the host double or the
// preview's host simulator, and reading back what happened.

import { context } from './browser.mjs';
import { serve } from './server.mjs';
import { installHostDouble, hostWith } from './hostdouble.mjs';

export const LOCALES = ['EN_US', 'ES_LA', 'JP_JP', 'KO_KR', 'PT_BR'];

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
//               fixture can stand in for a page the module does not have
//     onDialog  (dialog) => true | false | string: how to answer a browser
//               box (alert/confirm/prompt); default accepts every box
//     viewport  { width, height }
//     waitUntil playwright's goto option; default 'load'
export async function openPage(path, options = {}) {
  const srv = await serve({ preview: !!options.preview });
  const ctx = await context();
  const page = await ctx.newPage();
  const tp = new TestPage(page, srv);
  try {
    if (options.viewport) await page.setViewportSize(options.viewport);
    if (!options.preview && options.host !== false) {
      await page.addInitScript(installHostDouble, options.host || hostWith({}));
    }
    await tp.addFixtures(options.fixtures || {});
    tp.onDialog = options.onDialog || null;
    await tp.goto(path, { waitUntil: options.waitUntil || 'load' });
  } catch (e) {
    await page.close().catch(() => {});
    throw e;
  }
  return tp;
}

// Opens a page that needs a parent window (a tab page calls
// parent.OnLevelChange) inside a small parent page of the test, in the same
// folder so that both share the module's addresses. The parent's frame is
// named frm_view, as the main window's; the parent's OnLevelChange records a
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
<body style="margin:0"><iframe name="frm_view" src="${name.toLowerCase()}" width="${options.width || 432}" height="${options.height || 280}" frameborder="0"></iframe></body></html>`;
  const fixtures = { ...(options.fixtures || {}), [parentName]: parent };
  const tp = await openPage(parentName, { ...options, fixtures });
  return tp;
}

export class TestPage {
  constructor(page, server) {
    this.page = page; // playwright Page
    this.server = server; // { base, url(name), preview }
    this.dialogs = []; // { type, message } of every browser box, in order
    this.errors = []; // uncaught script errors (pageerror)
    this.requests = []; // { url, path, time } of every request
    this.onDialog = null;
    this.started = 0;
    page.on('dialog', (d) => this.#dialog(d));
    page.on('pageerror', (e) => this.errors.push(e.message));
    page.on('request', (r) => {
      const url = r.url();
      let p = url;
      try {
        p = new URL(url).pathname;
      } catch {
        // keep the raw address
      }
      this.requests.push({ url, path: p, time: Date.now() });
    });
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
        route.fulfill({ status: 200, contentType: f.contentType || 'text/html', body: f.body });
      },
    );
  }

  // The host double's journal, optionally filtered: journal({ type: 'call', obj: 'sec' }).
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
  async waitForFrame(name, re, timeout = 5000) {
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
  // invoke('sec', 'OnLevelChange', 2) calls the callback the page stored.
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

  async close() {
    await this.page.close().catch(() => {});
  }
}
