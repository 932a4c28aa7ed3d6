// The shell as a workbench: the page picker's links open each page as the console would (the
// main window's tab, a dialog in its mode with its seeded rule, the log window and its
// dialogs), an address opens the same, and a locale switch keeps the page.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { openPreview, waitFor, PATIENCE_MS } from '../journeys/preview.mjs';
import { stateToAddress } from '../../../host/sim/pages.js';

// What the console shows for each state: the window the page stands in, the main window's
// inner frame (a tab page), the dialog and its AddFlag, and a field of its seeded rule.
const CASES = [
  { page: 'MAIN.HTM', windows: ['main'] },
  { page: 'NETVIEW.HTM', windows: ['main'], inner: 'netview.htm' },
  { page: 'APPADD.HTM', mode: 'add', windows: ['main', 'dialog:appadd.htm'], inner: 'appview.htm', addFlag: true },
  { page: 'APPEDIT.HTM', mode: 'edit', windows: ['main', 'dialog:appedit.htm'], inner: 'appview.htm', addFlag: false, seed: ['AppName', 'Internet Explorer'] },
  { page: 'NETADDPORT.HTM', mode: 'add', windows: ['main', 'dialog:netaddport.htm'], inner: 'netview.htm', addFlag: true, seed: ['RulePort', ''] },
  { page: 'NETADDPORT.HTM', mode: 'edit', windows: ['main', 'dialog:netaddport.htm'], inner: 'netview.htm', addFlag: false, seed: ['RulePort', '80'] },
  { page: 'NETADDIP.HTM', mode: 'edit', windows: ['main', 'dialog:netaddip.htm'], inner: 'netview.htm', addFlag: false, seed: ['RuleType', 2] },
  { page: 'SHAADD.HTM', mode: 'add', windows: ['main', 'dialog:shaadd.htm'], inner: 'shaview.htm', addFlag: true },
  { page: 'LOGVIEW.HTM', windows: ['main', 'log'] },
  { page: 'LOGDETAIL.HTM', windows: ['main', 'log', 'dialog:logdetail.htm'], owner: 'log', seed: ['logTime', /^\d\d:\d\d:\d\d$/] },
  { page: 'LOGCONFIG.HTM', windows: ['main', 'log', 'dialog:logconfig.htm'], owner: 'log' },
  // last: the level it sets stays the console's
  { page: 'SECVIEW.HTM', level: 2, windows: ['main'], inner: 'secview.htm' },
];

const label = (c) => `${c.page}${c.mode ? ` ${c.mode}` : ''}${c.level !== undefined ? ` level ${c.level}` : ''}`;

// The console's windows once the state has opened, read from the simulator.
function consoleWindows(tp) {
  return tp.eval(() => {
    const h = window.__kestrixHost;
    return h.windows.windows.map((w) => {
      const o = w.pageObject;
      const inner = w.kind === 'main' ? w.iframe.contentDocument.querySelector('iframe') : null;
      const seed = {};
      for (const k of ['AppName', 'RulePort', 'RuleType', 'logTime']) if (o && k in o) seed[k] = o[k];
      return {
        name: w.kind === 'dialog' ? `dialog:${w.page}` : w.kind,
        locale: w.locale,
        owner: w.owner ? w.owner.kind : null,
        addFlag: o && 'AddFlag' in o ? o.AddFlag : undefined,
        inner: inner ? String(inner.contentWindow.location.pathname).split('/').pop() : null,
        seed,
      };
    });
  });
}

async function expectShown(tp, c, locale) {
  const wins = await waitFor(`${label(c)} in ${locale}`, async () => {
    const ws = await consoleWindows(tp);
    const names = ws.map((w) => w.name);
    if (names.join() !== c.windows.join()) return null;
    if (c.inner && ws[0].inner !== c.inner) return null;
    return ws;
  });
  for (const w of wins) assert.equal(w.locale, locale, `${label(c)}: ${w.name} in ${w.locale}`);
  const dialog = wins.find((w) => w.name.startsWith('dialog:'));
  if (dialog) {
    assert.equal(dialog.owner, c.owner || 'main', `${label(c)}: owner`);
    if (c.addFlag !== undefined) assert.equal(dialog.addFlag, c.addFlag, `${label(c)}: AddFlag`);
    if (c.seed) {
      const [k, v] = c.seed;
      if (v instanceof RegExp) assert.match(String(dialog.seed[k]), v, `${label(c)}: ${k}`);
      else assert.equal(dialog.seed[k], v, `${label(c)}: ${k}`);
    }
  }
  return wins;
}

describe('workbench: page picker', () => {
  test('every link of the picker opens its page in its mode as the console would, and names its address', async () => {
    const locale = 'ES_LA';
    const tp = await openPreview(`locale=${locale}&level=0`);
    await tp.page.waitForSelector('#picker a.pick');
    for (const c of CASES) {
      const sel = `#picker a.pick[data-locale="${locale}"][data-page="${c.page}"]` +
        (c.mode ? `[data-mode="${c.mode}"]` : ':not([data-mode])') +
        (c.level !== undefined ? `[data-level="${c.level}"]` : '') +
        ':not([data-forcelow]):not([data-ips]):not([data-lists])';
      const link = tp.page.locator(sel);
      assert.equal(await link.count(), 1, `${label(c)}: one link`);
      const want = stateToAddress({ locale, page: c.page, mode: c.mode, level: c.level ?? 0, ips: true });
      assert.equal(new URL(await link.getAttribute('href'), 'http://x').search, want, `${label(c)}: its address`);
      await link.click();
      await expectShown(tp, c, locale);
      assert.equal(await tp.eval(() => location.search), want, `${label(c)}: the shell's address`);
    }
    assert.deepEqual(tp.errors, []);
  });

  test('an address opens its state; a locale switch keeps page, mode and level', async () => {
    const c = CASES.find((x) => x.page === 'NETADDPORT.HTM' && x.mode === 'edit');
    const tp = await openPreview('locale=JP_JP&page=netaddport&mode=edit&level=1&ips=0');
    await expectShown(tp, c, 'JP_JP');
    await tp.page.selectOption('#locale', 'KO_KR');
    await expectShown(tp, c, 'KO_KR');
    const q = new URLSearchParams(await tp.eval(() => location.search));
    assert.deepEqual([q.get('locale'), q.get('page'), q.get('mode'), q.get('level'), q.get('ips')], ['KO_KR', 'NETADDPORT', 'edit', '1', '0']);
    // back to the page before, as the browser's history has it
    await tp.page.locator('#picker a.pick[data-locale="KO_KR"][data-page="LOGVIEW.HTM"]:not([data-lists])').click();
    await expectShown(tp, CASES.find((x) => x.page === 'LOGVIEW.HTM'), 'KO_KR');
    await tp.page.goBack();
    await expectShown(tp, c, 'KO_KR');
  });

  test('the picker marks every page of every locale as written: the module holds them all', async () => {
    const tp = await openPreview('locale=EN_US');
    await tp.page.waitForFunction(() => document.querySelectorAll('#picker a.written, #picker a.pending').length > 0, null, { timeout: PATIENCE_MS });
    const marks = await waitFor('every mark', async () => {
      const m = await tp.eval(() => [...document.querySelectorAll('#picker a.pick')].map((a) => [a.dataset.locale, a.dataset.page, a.classList.contains('written'), a.classList.contains('pending')]));
      return m.every(([, , w, p]) => w || p) ? m : null;
    });
    const pagesSeen = new Set();
    for (const [locale, page, written] of marks) {
      pagesSeen.add(page);
      assert.equal(written, true, `${locale}/${page}`);
    }
    assert.ok(pagesSeen.has('MAIN.HTM') && pagesSeen.size >= 14, [...pagesSeen].join());
  });

  test('the shell page asks at once for every module it loads (modulepreload)', async () => {
    const tp = await openPreview('locale=EN_US&open=0');
    await tp.page.waitForSelector('#picker a.pick');
    const preloaded = await tp.eval(() => [...document.querySelectorAll('link[rel="modulepreload"]')].map((l) => new URL(l.href).pathname));
    const loaded = [...new Set(tp.requests.map((r) => new URL(r.url).pathname).filter((p) => /^\/_host\/.*\.js$/.test(p) && p !== '/_host/bridge.js'))];
    assert.ok(loaded.length > 10, loaded.join());
    assert.deepEqual(loaded.filter((p) => !preloaded.includes(p)), [], 'modules the shell loads that index.html does not preload');
  });

  test('Host.show() resolves once the page it opens has loaded (for pictures of each state)', async () => {
    const tp = await openPreview('locale=PT_BR&level=0');
    const shown = await tp.eval(async () => {
      const h = window.__kestrixHost;
      const out = [];
      for (const s of [{ page: 'IPSVIEW.HTM' }, { page: 'SHAADD.HTM', mode: 'edit' }, { page: 'LOGCONFIG.HTM' }]) {
        const w = await h.show(s);
        const frame = w.kind === 'main' ? w.contentWindow.document.getElementsByName('frm_view')[0] : w.iframe;
        out.push([w.kind, frame.contentDocument.readyState, frame.contentWindow.location.pathname]);
      }
      return out;
    });
    assert.deepEqual(shown, [
      ['main', 'complete', '/23/PT_BR/ipsview.htm'],
      ['dialog', 'complete', '/23/PT_BR/shaadd.htm'],
      ['dialog', 'complete', '/23/PT_BR/logconfig.htm'],
    ]);
  });
});
