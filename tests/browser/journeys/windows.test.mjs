// Journeys through the console's windows in the preview: the log window, minimising,
// closing and reopening, help, switching locale, and a dialog opened by a controller.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { screenshotDir } from '../lib/harness.mjs';
import {
  openPreview, mainReady, hostLog, hostWindows, windowFrame, waitFor, NETVIEW, NETADDPORT, clickTab,
} from './preview.mjs';

const kinds = async (tp) => (await hostWindows(tp)).map((w) => `${w.kind}:${w.locale}/${w.page}:${w.state}`);

describe('preview: the console windows', () => {
  test('Logs opens the log window of the same locale once; its own close button closes it', async () => {
    const tp = await openPreview('locale=KO_KR');
    try {
      const main = await mainReady(tp);
      await main.evaluate(() => OnShowLog());
      await waitFor('the log window', () => windowFrame(tp, 'log'));
      assert.match(windowFrame(tp, 'log').url(), /\/23\/KO_KR\/logview\.htm$/);
      await main.evaluate(() => OnShowLog()); // already open: brought to the front
      assert.deepEqual(await kinds(tp), ['main:KO_KR/MAIN.HTM:open', 'log:KO_KR/logview.htm:open']);
      assert.equal(await tp.page.locator('#taskbar button').count(), 2);
      await tp.page.click('.hostwin-log .hostwin-close');
      await waitFor('log window closed', async () => (await kinds(tp)).length === 1);
      assert.deepEqual(await kinds(tp), ['main:KO_KR/MAIN.HTM:open']);
    } finally {
      await tp.close();
    }
  });

  test('minimise hides the main window with its page; the taskbar restores it unchanged', async () => {
    const tp = await openPreview('locale=EN_US&level=0');
    try {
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
    } finally {
      await tp.close();
    }
  });

  for (const how of ['the Close button', 'the title bar close image']) {
    test(`${how} closes the console with its log window; it can be opened again`, async () => {
      const tp = await openPreview('locale=PT_BR');
      try {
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
      } finally {
        await tp.close();
      }
    });
  }

  test('the main window moves by its title bar', async () => {
    const tp = await openPreview('locale=EN_US');
    try {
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
    } finally {
      await tp.close();
    }
  });

  test('help shows that help was asked for, without a message box', async () => {
    const tp = await openPreview('locale=ES_LA');
    try {
      const main = await mainReady(tp);
      await main.locator('img[src="img/btn_help.gif"]').click();
      await waitFor('the notice', () => tp.page.locator('#notice').isVisible());
      assert.match(await tp.page.locator('#notice').innerText(), /Help was asked for \(ES_LA\)/);
      assert.deepEqual(tp.dialogs, []);
    } finally {
      await tp.close();
    }
  });

  test('the control panel switches locale and hides the Intrusion Prevention tab', async () => {
    const tp = await openPreview('locale=EN_US');
    try {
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
    } finally {
      await tp.close();
    }
  });
});

describe('preview: a dialog opened by a controller', () => {
  const fixtures = { 'EN_US/NETVIEW.HTM': NETVIEW, 'EN_US/NETADDPORT.HTM': NETADDPORT };

  test('add a port rule: the dialog is modal, refuses a duplicate, and the list shows the new rule', async () => {
    const tp = await openPreview('locale=EN_US&level=0', { fixtures });
    try {
      const main = await mainReady(tp);
      await clickTab(main, 1);
      const view = await tp.waitForFrame('frm_view', /netview\.htm$/i);
      const rows = view.locator('#div_portlist tr[data-key]');
      await waitFor('the port list', async () => (await rows.count()) === 3);

      await view.locator('#add').click();
      const dlg = await waitFor('the dialog', () => windowFrame(tp, 'dialog', 'netaddport.htm'));
      await waitFor('dialog loaded', async () => (await dlg.locator('#mode').innerText()) === 'add');
      const wins = await hostWindows(tp);
      const d = wins.find((w) => w.kind === 'dialog');
      assert.deepEqual([d.width, d.height, d.locale], [325, 174, 'EN_US']);
      assert.equal(wins.find((w) => w.kind === 'main').blocked, true);
      await tp.page.screenshot({ path: path.join(screenshotDir(), 'preview-dialog.png') });

      // Port 80/TCP exists already: the host's check refuses it and the dialog stays.
      await dlg.locator('#port').fill('80');
      await dlg.locator('#ok').click();
      await waitFor('the refusal', () => tp.dialogs.length === 1);
      assert.deepEqual(tp.dialogs, [{ type: 'alert', message: 'refused 183' }]);
      assert.ok(windowFrame(tp, 'dialog'));

      await dlg.locator('#port').fill('8080');
      await dlg.locator('#ok').click();
      await waitFor('dialog closed', async () => !(await hostWindows(tp)).some((w) => w.kind === 'dialog'));
      await waitFor('the new row', async () => (await rows.count()) === 4);
      assert.deepEqual(await rows.nth(3).locator('td').allInnerTexts(), ['TCP', '8080', 'Allow']);
      assert.equal((await hostWindows(tp)).find((w) => w.kind === 'main').blocked, false);
      const dialogCalls = (await hostLog(tp, { object: 'netaddport' })).map((e) => `${e.how} ${e.member}`);
      assert.deepEqual(dialogCalls.filter((c) => !c.startsWith('get')), [
        'call SetWindowSize', 'call Initialize',
        'set RulePort', 'set RuleProtocol', 'set RuleAction', 'call CheckValidPort',
        'set RulePort', 'set RuleProtocol', 'set RuleAction', 'call CheckValidPort', 'call OnOk',
        'call Uninitialize',
      ]);
    } finally {
      await tp.close();
    }
  });

  test('at the rule limit the controller refuses the add with VD_ERROR_OVER_MAX_RULE and opens nothing', async () => {
    const tp = await openPreview('locale=EN_US&level=0', { fixtures });
    try {
      const main = await mainReady(tp);
      await tp.page.fill('#max-rules', '3');
      await tp.page.locator('#max-rules').dispatchEvent('change');
      await clickTab(main, 1);
      const view = await tp.waitForFrame('frm_view', /netview\.htm$/i);
      await view.locator('#add').click();
      await waitFor('the message', () => tp.dialogs.length === 1);
      assert.deepEqual(tp.dialogs, [{ type: 'alert', message: `add failed ${0x32a1e509}` }]);
      assert.ok(!(await hostWindows(tp)).some((w) => w.kind === 'dialog'));
    } finally {
      await tp.close();
    }
  });

  test('delete: Ctrl-click selects two rows; the question answered No keeps them, Yes removes both', async () => {
    let answer = false;
    const tp = await openPreview('locale=EN_US&level=0', { fixtures, onDialog: () => answer });
    try {
      const main = await mainReady(tp);
      await clickTab(main, 1);
      const view = await tp.waitForFrame('frm_view', /netview\.htm$/i);
      const rows = view.locator('#div_portlist tr[data-key]');
      await waitFor('the port list', async () => (await rows.count()) === 3);
      await rows.nth(0).click();
      await rows.nth(2).click({ modifiers: ['Control'] });
      assert.equal(await main.evaluate(() => frames.frm_view.g_netctrl.SelectedCountPort), 2);
      await view.locator('#del').click();
      await waitFor('the question', () => tp.dialogs.length === 1);
      assert.equal(tp.dialogs[0].type, 'confirm');
      assert.equal(await rows.count(), 3);
      answer = true;
      await view.locator('#del').click();
      await waitFor('rows removed', async () => (await rows.count()) === 1);
      assert.deepEqual(await rows.nth(0).locator('td').allInnerTexts(), ['TCP/UDP', '53', 'Allow']);
      const results = (await hostLog(tp, { member: 'ShowMsgBox' })).map((e) => e.result);
      assert.deepEqual(results, ['7', '6']);
    } finally {
      await tp.close();
    }
  });

  test('the list: Shift-click selects a range, arrows move; a double-click edits that rule in place', async () => {
    const tp = await openPreview('locale=EN_US&level=0', { fixtures });
    try {
      const main = await mainReady(tp);
      await clickTab(main, 1);
      const view = await tp.waitForFrame('frm_view', /netview\.htm$/i);
      const rows = view.locator('#div_portlist tr[data-key]');
      await waitFor('the port list', async () => (await rows.count()) === 3);
      const selected = () => rows.evaluateAll((trs) => trs.map((tr) => tr.getAttribute('aria-selected') === 'true'));
      await rows.nth(0).click();
      await rows.nth(2).click({ modifiers: ['Shift'] });
      assert.deepEqual(await selected(), [true, true, true]);
      await tp.page.keyboard.press('ArrowUp');
      assert.deepEqual(await selected(), [false, true, false]);

      await rows.nth(0).dblclick();
      const dlg = await waitFor('the dialog', () => windowFrame(tp, 'dialog', 'netaddport.htm'));
      await waitFor('edit mode', async () => (await dlg.locator('#mode').innerText()) === 'edit');
      assert.equal(await dlg.locator('#port').inputValue(), '80');
      await dlg.locator('#port').fill('8081');
      await dlg.locator('#ok').click();
      await waitFor('dialog closed', async () => !(await hostWindows(tp)).some((w) => w.kind === 'dialog'));
      await waitFor('the changed row', async () => (await rows.nth(0).locator('td').allInnerTexts()).join() === 'TCP,8081,Allow');
      assert.equal(await rows.count(), 3);
    } finally {
      await tp.close();
    }
  });
});
