// Journeys through the console's windows in the preview: the log window, minimising,
// closing and reopening, help, switching locale. The network rules dialogs: ../net/.

/* global OnShowLog -- the page's own globals, named in functions that run in the page */

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import {
  openPreview, mainReady, hostLog, hostWindows, windowFrame, waitFor, clickTab,
} from './preview.mjs';

const kinds = async (tp) => (await hostWindows(tp)).map((w) => `${w.kind}:${w.locale}/${w.page}:${w.state}`);

describe('preview: the console windows', () => {
  test('Logs with the log window open brings it to the front, no second one; its own close button closes it', async () => {
    const tp = await openPreview('locale=KO_KR');
    const main = await mainReady(tp);
    await main.evaluate(() => OnShowLog());
    await waitFor('the log window', () => windowFrame(tp, 'log'));
    await main.evaluate(() => OnShowLog()); // already open: brought to the front
    assert.deepEqual(await kinds(tp), ['main:KO_KR/MAIN.HTM:open', 'log:KO_KR/logview.htm:open']);
    assert.equal(await tp.page.locator('#taskbar button').count(), 2);
    await tp.page.click('.hostwin-log .hostwin-close');
    await waitFor('log window closed', async () => (await kinds(tp)).length === 1);
    assert.deepEqual(await kinds(tp), ['main:KO_KR/MAIN.HTM:open']);
  });

  test('minimise hides the main window with its page; the taskbar restores it unchanged', async () => {
    const tp = await openPreview('locale=EN_US&level=0');
    const main = await mainReady(tp);
    await clickTab(main, 1);
    await waitFor('netview.htm', () => /\/netview\.htm$/.test(main.childFrames()[0].url()));
    await main.locator('img[src="img/btn_mini.gif"]').click();
    assert.deepEqual(await kinds(tp), ['main:EN_US/MAIN.HTM:minimised']);
    assert.equal(await tp.page.locator('.hostwin-main').isVisible(), false);
    assert.equal(await tp.page.locator('#taskbar button').getAttribute('aria-pressed'), 'false');
    await tp.page.click('#taskbar button');
    assert.deepEqual(await kinds(tp), ['main:EN_US/MAIN.HTM:open']);
    assert.equal(await tp.page.locator('.hostwin-main').isVisible(), true);
    assert.match(main.childFrames()[0].url(), /\/netview\.htm$/);
    assert.equal((await hostLog(tp, { member: 'SetWindowSize' })).length, 1);
  });

  for (const how of ['the Close button', 'the title bar close image']) {
    test(`${how} closes the console with its log window; it can be opened again`, async () => {
      const tp = await openPreview('locale=PT_BR');
      const main = await mainReady(tp);
      await main.evaluate(() => OnShowLog());
      await waitFor('the log window', () => windowFrame(tp, 'log'));
      // The log window stands in front; a click on the main window's taskbar button raises it.
      await tp.page.locator('#taskbar button[data-kind=main]').click();
      assert.deepEqual(await kinds(tp), ['main:PT_BR/MAIN.HTM:open', 'log:PT_BR/logview.htm:open']);
      if (how === 'the Close button') await main.locator('.w504_bt .btn a').click();
      else await main.locator('img[src="img/btn_close.gif"]').click();
      await waitFor('closed', async () => (await kinds(tp)).length === 0);
      assert.equal(await tp.page.locator('#closed').isVisible(), true);
      await waitFor('frames removed', () => !windowFrame(tp, 'main') && !windowFrame(tp, 'log'));
      await tp.page.click('#reopen');
      const again = await mainReady(tp);
      assert.match(again.url(), /\/23\/PT_BR\/MAIN\.HTM$/);
      assert.equal(await tp.page.locator('#closed').isVisible(), false);
      assert.deepEqual(tp.errors, []);
    });
  }

  test('the main window moves by its title bar', async () => {
    const tp = await openPreview('locale=EN_US');
    await mainReady(tp);
    const where = async () => (await tp.eval(() => [window.__kestrixHost.mainWindow.x, window.__kestrixHost.mainWindow.y]));
    const [x0, y0] = await where();
    const box = await tp.page.locator('.hostwin-main iframe').boundingBox();
    const m = tp.page.mouse;
    await m.move(box.x + 200, box.y + 8);
    await m.down();
    await m.move(box.x + 260, box.y + 40, { steps: 4 });
    await m.move(box.x + 300, box.y + 58, { steps: 4 });
    await m.up();
    assert.deepEqual(await where(), [x0 + 100, y0 + 50]);
    const moved = await tp.page.locator('.hostwin-main iframe').boundingBox();
    assert.deepEqual([moved.x - box.x, moved.y - box.y], [100, 50]);
  });

  test('help shows that help was asked for, without a message box', async () => {
    const tp = await openPreview('locale=ES_LA');
    const main = await mainReady(tp);
    await main.locator('img[src="img/btn_help.gif"]').click();
    await waitFor('the notice', () => tp.page.locator('#notice').isVisible());
    assert.match(await tp.page.locator('#notice').innerText(), /Help was asked for \(ES_LA\)/);
    assert.deepEqual(tp.dialogs, []);
  });

  test('the control panel switches locale and hides the Intrusion Prevention tab', async () => {
    const tp = await openPreview('locale=EN_US');
    await mainReady(tp);
    await tp.page.selectOption('#locale', 'JP_JP');
    await waitFor('JP_JP main window', () => {
      const f = windowFrame(tp, 'main');
      return f && /\/23\/JP_JP\/MAIN\.HTM$/.test(f.url());
    });
    let main = await mainReady(tp);
    assert.deepEqual(await kinds(tp), ['main:JP_JP/MAIN.HTM:open']);
    assert.match(tp.page.url(), /locale=JP_JP/);
    assert.equal(await main.evaluate(() => document.all.menu_ips.style.display), '');

    const reads = async () => (await hostLog(tp, { member: 'OptUseIps' })).map((e) => e.result);
    assert.deepEqual(await reads(), ['true', 'true']);
    await tp.page.uncheck('#opt-ips');
    await waitFor('reopened', async () => (await reads()).length === 3);
    main = await mainReady(tp);
    assert.deepEqual(await reads(), ['true', 'true', 'false']);
    await waitFor('IPS tab hidden', async () => (await main.evaluate(() => document.all.menu_ips.style.display)) === 'none');
  });
});
