// The shell keeps the console's state in its address and on screen: an address opens the
// state it names; what the user does (a tab, a dialog and its mode, the level, forced Low,
// Intrusion Prevention, the locale) is written back into the address, so that reopening it
// shows the same; a reload of the pages keeps it; the panel's tools and message boxes can be
// seen on an ordinary screen; side by side starts at the top.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { openPreview, mainReady, waitFor, windowFrame, PATIENCE_MS } from './preview.mjs';

// What the console shows: its windows, the main window's tab page, a dialog's AddFlag, the
// level and options.
function shown(tp) {
  return tp.eval(() => {
    const h = window.__kestrixHost;
    const ws = h.windows.windows.filter((w) => w.state !== 'closed');
    const main = ws.find((w) => w.kind === 'main');
    let inner = null;
    try {
      const f = main && main.iframe.contentDocument.querySelector('iframe');
      inner = f ? String(f.contentWindow.location.pathname).split('/').pop().toLowerCase() : null;
    } catch {
      inner = null;
    }
    const dialog = ws.find((w) => w.kind === 'dialog');
    return {
      windows: ws.map((w) => (w.kind === 'dialog' ? `dialog:${w.page.toLowerCase()}` : w.kind)).join(),
      locale: h.settings.locale,
      inner,
      addFlag: dialog && dialog.pageObject && 'AddFlag' in dialog.pageObject ? dialog.pageObject.AddFlag : null,
      level: h.model.level,
      forceLow: !!h.model.forceLow,
      ips: h.settings.optUseIps,
      address: location.search,
    };
  });
}

// The console opened and its main window's start tab shown (as a person sees it before
// choosing another tab).
async function settled(tp) {
  const main = await mainReady(tp);
  await tp.page.waitForFunction(() => {
    const h = window.__kestrixHost;
    return h.mainWindow && h.mainWindow.innerLoads >= 1 && !h._opening;
  }, null, { timeout: PATIENCE_MS });
  return main;
}

async function expectState(tp, want, what) {
  let last = null;
  try {
    return await waitFor(what, async () => {
      last = await shown(tp);
      return Object.entries(want).every(([k, v]) => last[k] === v) ? last : null;
    });
  } catch (e) {
    assert.fail(`${what}: ${JSON.stringify(last)} is not ${JSON.stringify(want)} (${e.message})`);
  }
}

// Each address and what it restores.
const ADDRESSES = [
  { q: 'locale=ES_LA&level=0', want: { windows: 'main', locale: 'ES_LA', inner: 'appview.htm', level: 0, ips: true } },
  { q: 'locale=EN_US&page=NETVIEW&level=1', want: { windows: 'main', inner: 'netview.htm', level: 1 } },
  { q: 'locale=JP_JP&page=SHAVIEW&level=0&ips=0', want: { windows: 'main', locale: 'JP_JP', inner: 'shaview.htm', ips: false } },
  { q: 'locale=KO_KR&page=NETADDPORT&mode=edit&level=0', want: { windows: 'main,dialog:netaddport.htm', inner: 'netview.htm', addFlag: false } },
  { q: 'locale=PT_BR&page=NETADDIP&mode=add&level=0', want: { windows: 'main,dialog:netaddip.htm', addFlag: true } },
  { q: 'locale=EN_US&page=APPADD&mode=add&level=1', want: { windows: 'main,dialog:appadd.htm', inner: 'appview.htm', addFlag: true, level: 1 } },
  { q: 'locale=EN_US&page=SECVIEW&level=2&forcelow=1', want: { windows: 'main', inner: 'secview.htm', level: 2, forceLow: true } },
  { q: 'locale=ES_LA&page=LOGCONFIG', want: { windows: 'main,log,dialog:logconfig.htm' } },
  { q: 'locale=EN_US&page=LOGVIEW&level=0', want: { windows: 'main,log' } },
];

describe('state: addresses', () => {
  test('every address restores its state, and the address keeps it once open', async () => {
    for (const c of ADDRESSES) {
      const tp = await openPreview(c.q);
      try {
        const got = await expectState(tp, c.want, c.q);
        // reopened from the address it now shows: the same state
        await tp.page.goto(new URL(got.address || '?', tp.page.url()).href);
        await tp.page.waitForFunction(() => window.__kestrixHost, null, { timeout: PATIENCE_MS });
        await expectState(tp, c.want, `${c.q} reopened as ${got.address}`);
        assert.deepEqual(tp.errors, [], c.q);
      } finally {
        await tp.close();
      }
    }
  });

  test('the address follows the user: a tab, a dialog in its mode, closing it, the level', async () => {
    const tp = await openPreview('locale=EN_US&level=0');
    const main = await settled(tp);
    await expectState(tp, { inner: 'appview.htm' }, 'the start tab');
    // another tab: the address names it
    await main.evaluate(() => document.all.a_menu[1].click());
    let s = await expectState(tp, { inner: 'netview.htm' }, 'Network Rules');
    await waitFor('the address of the tab', async () => /page=NETVIEW\b/.test((s = await shown(tp)).address));
    // Add above the port list: the dialog and its mode
    const inner = main.childFrames()[0];
    // the page's start-up has run (its controllers taken), not only its script read
    await inner.waitForFunction(() => typeof window.OnPortAdd === 'function' && window.g_netctrl);
    await inner.evaluate(() => window.OnPortAdd());
    await expectState(tp, { windows: 'main,dialog:netaddport.htm' }, 'the port dialog');
    await waitFor('the address of the dialog', async () => /page=NETADDPORT&mode=add\b/.test((s = await shown(tp)).address));
    // reopening that address shows the dialog over the same tab
    const address = s.address;
    await tp.page.goto(new URL(address, tp.page.url()).href);
    await tp.page.waitForFunction(() => window.__kestrixHost, null, { timeout: PATIENCE_MS });
    await expectState(tp, { windows: 'main,dialog:netaddport.htm', inner: 'netview.htm', addFlag: true }, `reopened ${address}`);
    // Cancel: back to the tab, and the address says so
    const dlg = await waitFor('the dialog frame', () => windowFrame(tp, 'dialog', 'netaddport.htm'));
    await dlg.waitForFunction(() => window.external && typeof window.external.OnCancel === 'function');
    await dlg.evaluate(() => window.external.OnCancel());
    await waitFor('the tab address again', async () => {
      const now = await shown(tp);
      return now.windows === 'main' && /page=NETVIEW\b/.test(now.address) && !/mode=/.test(now.address);
    });
    // the level chosen in the panel, and forced Low
    await tp.page.selectOption('#level', '1');
    await tp.page.check('#force-low');
    await waitFor('level and forced Low in the address', async () => {
      const a = (await shown(tp)).address;
      return /level=1\b/.test(a) && /forcelow=1\b/.test(a);
    });
  });

  test('a locale switch and a reload of the pages keep the tab and the dialog', async () => {
    const tp = await openPreview('locale=EN_US&level=0');
    const main = await settled(tp);
    await main.evaluate(() => document.all.a_menu[2].click());
    await expectState(tp, { inner: 'shaview.htm' }, 'Sharing Rules');
    await waitFor('the address of the tab', async () => /page=SHAVIEW\b/.test((await shown(tp)).address));
    await tp.page.selectOption('#locale', 'JP_JP');
    await expectState(tp, { locale: 'JP_JP', inner: 'shaview.htm', windows: 'main' }, 'the same tab in JP_JP');
    // the reload a rebuilt module brings (live.js calls it)
    await tp.eval(() => window.__kestrixHost.reload());
    await expectState(tp, { locale: 'JP_JP', inner: 'shaview.htm', windows: 'main' }, 'the same tab after a reload');
    // with a dialog open
    await tp.eval(() => window.__kestrixHost.show({ page: 'SHAADD.HTM', mode: 'edit' }));
    await expectState(tp, { windows: 'main,dialog:shaadd.htm', addFlag: false }, 'the sharing dialog');
    await tp.eval(() => window.__kestrixHost.reload());
    await expectState(tp, { windows: 'main,dialog:shaadd.htm', addFlag: false, inner: 'shaview.htm' }, 'the dialog after a reload');
  });
});

describe('state: the shell on ordinary screens', () => {
  for (const [width, height] of [[1280, 720], [1600, 1000], [1920, 960]]) {
    test(`${width}x${height}: the panel's last control and the call log can be reached`, async () => {
      const tp = await openPreview('locale=EN_US', { viewport: { width, height } });
      await mainReady(tp);
      for (const sel of ['#fault-add', '#fault-clear', '#log-clear', '#call-log']) {
        await tp.page.locator(sel).scrollIntoViewIfNeeded();
        const box = await tp.page.locator(sel).boundingBox();
        assert.ok(box && box.y >= 0 && box.y + Math.min(box.height, 20) <= height, `${sel} at ${JSON.stringify(box)}`);
        if (sel === '#call-log') assert.ok(box.height >= 200, `the call log is ${box.height} px tall`);
      }
      // the wheel scrolls the panel
      await tp.eval(() => {
        document.getElementById('panel').scrollTop = 0;
      });
      const head = await tp.page.locator('#panel h1').boundingBox();
      await tp.page.mouse.move(head.x + head.width / 2, head.y + head.height / 2);
      await tp.page.mouse.wheel(0, 2000);
      await waitFor('the panel to scroll', () => tp.eval(() => document.getElementById('panel').scrollTop > 0));
      // the button works where it stands
      await tp.page.fill('#fault-member', 'OnAdd');
      await tp.page.locator('#fault-add').click();
      assert.equal(await tp.eval(() => window.__kestrixHost.faults.pending.length), 1);
    });
  }

  test('a message box is drawn over the console window while the page waits for it, and stays in the call log', async () => {
    const tp = await openPreview('locale=EN_US&level=0', { viewport: { width: 1280, height: 720 } });
    const main = await mainReady(tp);
    const inner = main.childFrames()[0];
    // the page's start-up has run (its controllers taken), not only its script read
    await inner.waitForFunction(() => typeof window.OnEdit === 'function' && window.g_appctrl);
    // Edit with nothing selected: the page asks for the message box
    await inner.evaluate(() => setTimeout(() => window.OnEdit(), 0));
    await waitFor('the answered box', () => tp.eval(() => window.__kestrixHost.messageBoxes.some((b) => b.answer !== null)));
    const box = await tp.eval(() => window.__kestrixHost.messageBoxes[0]);
    assert.equal(tp.dialogs.length, 1, 'the browser box blocked the page');
    const over = box.shownOver;
    assert.ok(over && over.windowBox, JSON.stringify(box));
    const inside = (a, b) => a.x >= b.x - 1 && a.y >= b.y - 1 && a.x + a.width <= b.x + b.width + 1 && a.y + a.height <= b.y + b.height + 1;
    assert.ok(inside(over.box, over.windowBox), `the box ${JSON.stringify(over.box)} stands over the window ${JSON.stringify(over.windowBox)}`);
    const z = await tp.eval(() => Math.max(...window.__kestrixHost.windows.windows.map((w) => Number(w.el.style.zIndex))));
    assert.ok(over.z > z, 'above every window');
    // gone once answered; the call log keeps its drawing with the button pressed
    assert.equal(await tp.page.locator('#windows .msgbox-modal').count(), 0);
    assert.equal(await tp.page.locator('#call-log .msgbox .msgbox-button.pressed').count(), 1);
  });

  test('side by side at 1600x1000 starts at the top and stays within the window\'s width', async () => {
    const tp = await openPreview('locale=EN_US&page=NETVIEW&side=1', { viewport: { width: 1600, height: 1000 } });
    await waitFor('five shells', () => tp.eval(() => document.querySelectorAll('.side-shell').length === 5));
    await waitFor('every shell\'s main window', () => tp.eval(() =>
      [...document.querySelectorAll('.side-shell')].every((f) => {
        const h = f.contentWindow && f.contentWindow.__kestrixHost;
        return h && h.mainWindow && h.mainWindow.documentLoads > 0;
      })));
    await new Promise((r) => setTimeout(r, 500));
    // A scroll's event comes with the next drawing of the page (late on a busy machine),
    // and the view is put back before that drawing: measure what is drawn.
    await tp.eval(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const got = await tp.eval(() => {
      const bar = document.querySelector('.side-bar').getBoundingClientRect();
      const grid = document.querySelector('.side-grid');
      return {
        pageScroll: [document.scrollingElement.scrollLeft, document.scrollingElement.scrollTop],
        pageWidth: document.scrollingElement.scrollWidth,
        gridScroll: [grid.scrollLeft, grid.scrollTop],
        barTop: bar.top,
        firstCell: document.querySelector('.side-cell').getBoundingClientRect().left,
      };
    });
    assert.deepEqual(got.pageScroll, [0, 0]);
    assert.ok(got.pageWidth <= 1600, `the page is ${got.pageWidth} px wide`);
    assert.deepEqual(got.gridScroll, [0, 0]);
    assert.equal(got.barTop, 0);
    assert.ok(got.firstCell >= 0 && got.firstCell < 40);
  });
});
