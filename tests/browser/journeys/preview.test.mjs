// Journeys through the preview: the console simulator opens the main window of each locale,
// the user switches tabs, changes the level, and meets injected host failures.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { LOCALES, screenshotDir, serve, context, installHostDouble, hostWith } from '../lib/harness.mjs';
import {
  openPreview, mainReady, hostLog, callNames, tabs, clickTab, hostWindows, waitFor,
} from './preview.mjs';
import { layoutValue } from '../lib/inventory.mjs';

const LOAD_CALLS = [
  'main.SetWindowSize', 'main.OptUseIps', 'main.Initialize', 'main.GetSecCtrl', 'secctrl.Update', 'secctrl.SecLevel',
];

function enabled(ts) {
  return ts.map((t) => !t.disabled);
}

describe('preview: the main window of every locale', () => {
  for (const locale of LOCALES) {
    test(`${locale}: opens at its size, loads without a script error or message`, async () => {
      const tp = await openPreview(`locale=${locale}&level=1`);
      const main = await mainReady(tp);
      assert.match(main.url(), new RegExp(`/23/${locale}/MAIN\\.HTM$`));
      const size = layoutValue(locale, 'MAIN.HTM');
      const [w] = (await hostWindows(tp)).filter((x) => x.kind === 'main');
      assert.deepEqual([w.width, w.height], size);
      const box = await tp.page.locator('.hostwin-main iframe').boundingBox();
      assert.deepEqual([Math.round(box.width), Math.round(box.height)], size);
      assert.deepEqual((await callNames(tp)).slice(0, LOAD_CALLS.length), LOAD_CALLS);
      const setSize = await hostLog(tp, { member: 'SetWindowSize' });
      assert.deepEqual(setSize[0].args, size.map(String));
      // Medium: Sharing Rules grey, Program Rules selected and its page asked for.
      assert.deepEqual(enabled(await tabs(main)), [true, true, false, true, true]);
      assert.match(main.childFrames()[0].url(), new RegExp(`/23/${locale}/appview\\.htm$`));
      assert.deepEqual(tp.errors, []);
      assert.deepEqual(tp.dialogs, []);
      assert.deepEqual(await tp.eval(() => window.__kestrixHost.scriptErrors), []);
      await tp.page.screenshot({ path: path.join(screenshotDir(), `preview-${locale}.png`) });
    });
  }
});

describe('preview: tabs and security level', () => {
  test('a click on an enabled tab loads its page into the frame; a disabled tab does nothing', async () => {
    const tp = await openPreview('locale=EN_US&level=1');
    const main = await mainReady(tp);
    const inner = () => main.childFrames()[0];
    assert.deepEqual((await clickTab(main, 1)).map((s) => s.split('/').pop().toLowerCase()), ['netview.htm']);
    await waitFor('netview.htm', () => /\/netview\.htm$/.test(inner().url()));
    assert.deepEqual(await clickTab(main, 2), [], 'a disabled tab (Medium) starts no navigation');
    assert.match(inner().url(), /\/netview\.htm$/);
    const ts = await tabs(main);
    assert.deepEqual(ts.map((t) => t.className), ['tab82', 'tab82 selected1', '', '', '']);
  });

  test('Low at start selects Security Level; the control panel\'s level reaches the page and the tabs', async () => {
    const tp = await openPreview('locale=EN_US&level=2');
    const main = await mainReady(tp);
    const inner = main.childFrames()[0];
    assert.match(inner.url(), /\/secview\.htm$/);
    await waitFor('the slider', () => inner.locator('#div_seclevel input[type=range]').count());
    assert.deepEqual(enabled(await tabs(main)), [false, false, false, false, true]);
    // The tab page's page object is the main window's.
    assert.equal(await main.evaluate(() => window.frames.frm_view.external === window.external), true);

    // The control panel sets Medium: the slider moves and the page reports it. (The user's
    // slider on the same road: overview.per-locale.test.mjs.)
    await tp.page.selectOption('#level', '1');
    await waitFor('Sharing Rules grey', async () => {
      const e = enabled(await tabs(main));
      return e.join() === [true, true, false, true, true].join();
    });
    assert.equal(await inner.locator('#div_seclevel input[type=range]').inputValue(), '1');
    assert.equal(await inner.evaluate(() => document.all.div_medium.style.display), '');
    const reports = await hostLog(tp, { how: 'callback', member: 'OnLevelChange' });
    assert.deepEqual(reports.map((e) => e.args), [['1']]);
    assert.deepEqual(tp.dialogs, []);
    assert.deepEqual(tp.errors, []);
  });

  test('the Security Level page unloads when another tab is chosen: no more reports reach it', async () => {
    const tp = await openPreview('locale=EN_US&level=2');
    const main = await mainReady(tp);
    await waitFor('the slider', () => main.childFrames()[0].locator('#div_seclevel input').count());
    await tp.page.selectOption('#level', '0');
    await waitFor('tabs enabled', async () => enabled(await tabs(main)).every(Boolean));
    await clickTab(main, 0);
    await waitFor('appview.htm', () => /\/appview\.htm$/.test(main.childFrames()[0].url()));
    await waitFor('Uninitialize', async () => (await hostLog(tp, { member: 'Uninitialize' })).length === 1);
    await tp.page.selectOption('#level', '2');
    // The panel's note that no page listens is written after the change has been handed to
    // every listener, in the same handler.
    await waitFor('the note that no page listens', () => tp.page.locator('#level-note').isVisible());
    const reports = await hostLog(tp, { how: 'callback', member: 'OnLevelChange' });
    assert.deepEqual(reports.map((e) => e.args), [['0']]);
    // The main window learns a level only from the Security Level page.
    assert.deepEqual(enabled(await tabs(main)), [true, true, true, true, true]);
  });
});

describe('preview: injected host failures', () => {
  test('Initialize armed in the control panel to throw: the page shows "[OnLoad] " and the description', async () => {
    const tp = await openPreview('locale=EN_US&level=1');
    const page = tp.page;
    await mainReady(tp);
    await page.selectOption('#fault-object', 'main');
    await page.fill('#fault-member', 'Initialize');
    await page.selectOption('#fault-mode', 'throw');
    await page.fill('#fault-desc', 'Simulated failure');
    await page.click('#fault-add');
    assert.match(await page.locator('#fault-list').innerText(), /main\.Initialize: next use throws "Simulated failure"/);
    await page.click('#reopen-console');
    await waitFor('the alert', () => tp.dialogs.length > 0);
    assert.deepEqual(tp.dialogs, [{ type: 'alert', message: '[OnLoad] Simulated failure' }]);
    const [entry] = (await hostLog(tp, { member: 'Initialize' })).slice(-1);
    assert.equal(entry.fault, 'throw');
    assert.equal(entry.error, 'Simulated failure');
    assert.equal(await page.locator('#fault-list li').count(), 0);
    // No tab was selected; a click on one still loads its page.
    const main = (await hostWindows(tp)).find((w) => w.kind === 'main');
    assert.ok(main);
    const frame = tp.page.frames().find((f) => /\/MAIN\.HTM$/.test(f.url()));
    assert.equal(frame.childFrames()[0].url(), 'about:blank');
    await clickTab(frame, 1);
    await waitFor('netview.htm', () => /\/netview\.htm$/.test(frame.childFrames()[0].url()));
  });

  test('GetSecCtrl made to return false: the main window goes on without a level', async () => {
    const tp = await openPreview('locale=EN_US&level=2&open=0');
    await tp.eval(() => {
      window.__kestrixHost.faults.add({ object: 'main', member: 'GetSecCtrl', mode: 'fail', code: 5 });
      window.__kestrixHost.openConsole();
    });
    const main = await mainReady(tp);
    assert.match(main.childFrames()[0].url(), /\/appview\.htm$/);
    assert.deepEqual(enabled(await tabs(main)), [true, true, true, true, true]);
    const names = await callNames(tp);
    assert.ok(!names.includes('secctrl.Update'), names.join());
    // the program rules page's calls have succeeded since, so the log tells of the failure
    const [get] = await hostLog(tp, { object: 'main', member: 'GetSecCtrl' });
    assert.equal(get.fault, 'fail');
    assert.deepEqual(tp.dialogs, []);
  });

  test('a member a page names that the host lacks is refused as the console refuses it', async () => {
    const tp = await openPreview('locale=EN_US');
    const main = await mainReady(tp);
    const text = await main.evaluate(() => {
      try {
        return String(window.external.NoSuchMember);
      } catch (e) {
        return e.description;
      }
    });
    assert.equal(text, "Object doesn't support this property or method");
  });
});

describe('preview: the bridge', () => {
  test('a page opened outside the shell keeps a host double installed before it', async () => {
    const srv = await serve({ preview: true });
    const page = await (await context()).newPage();
    await page.addInitScript(installHostDouble, hostWith({}));
    await page.goto(srv.url('EN_US/MAIN.HTM'));
    const calls = await page.evaluate(() => window.__kx.journal.filter((e) => e.type === 'call').map((e) => e.member));
    assert.deepEqual(calls.slice(0, 2), ['SetWindowSize', 'Initialize']);
    // The preview did put its bridge first into the page.
    const html = await (await fetch(srv.url('EN_US/MAIN.HTM'))).text();
    assert.match(html, /^<!DOCTYPE[^>]*><script src="\/_host\/bridge\.js"><\/script>/);
  });
});
