// Journeys through the network rules dialogs and lists in the preview: the dialog is modal
// at its size, the rule limit and a store that fails are refused with their messages, the
// two lists select with mouse and keys apart from each other, and the controller shows
// message boxes for the other tabs while its own page is not loaded.

/* global ALERT_ADDRULE_ERROR, ALERT_EDITRULE_SELECT_ERROR, ALERT_OVER_MAX_RULE -- the page's own globals, named in functions that run in the page */

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { screenshotDir } from '../lib/harness.mjs';
import { layoutValue } from '../lib/inventory.mjs';
import { openPreview, mainReady, hostLog, hostWindows, waitFor } from '../journeys/preview.mjs';
import { networkTab, dialog, dialogOpen, cells, ok, nextBox, typeAddress } from './preview.mjs';

describe('network rules in the preview: dialogs and lists', () => {
  test('the dialog is modal, at its size; the host\'s calls come in the order of the page', async () => {
    const tp = await openPreview('locale=EN_US&level=0');
    const { view, ports } = await networkTab(tp);
    await view.click('a[onclick^="OnPortAdd()"]');
    const dlg = await dialog(tp, 'netaddport.htm');
    const wins = await hostWindows(tp);
    const d = wins.find((w) => w.kind === 'dialog');
    assert.deepEqual([d.width, d.height, d.locale], [...layoutValue('EN_US', 'NETADDPORT.HTM'), 'EN_US']);
    assert.equal(wins.find((w) => w.kind === 'main').blocked, true);
    await tp.page.screenshot({ path: path.join(screenshotDir(), 'preview-dialog.png') });
    await dlg.locator('input[name=rule_port]').pressSequentially('00080');
    await dlg.check('input[name=chk_udp]');
    await ok(dlg);
    await waitFor('the dialog closed', async () => !(await dialogOpen(tp)));
    await waitFor('the new row', async () => (await ports.count()) === 4);
    assert.deepEqual(await cells(ports.nth(3)), ['UDP', '80', 'Allow']);
    assert.equal((await hostWindows(tp)).find((w) => w.kind === 'main').blocked, false);
    const calls = (await hostLog(tp, { object: 'netaddport' })).map((e) => `${e.how} ${e.member}${e.how === 'set' ? ` ${e.args}` : ''}`);
    assert.deepEqual(calls, [
      'call SetWindowSize', 'call Initialize', 'call SetTitle', 'get RulePort', 'get RuleProtocol', 'get RuleAction',
      'get AddFlag', 'set RulePort "00080"', 'set RuleProtocol 2', 'set RuleAction 1', 'call CheckValidPort', 'call OnOk',
      'call Uninitialize',
    ]);
  });

  test('at the rule limit the controller refuses the add; the page shows ALERT_OVER_MAX_RULE and no dialog opens', async () => {
    const tp = await openPreview('locale=ES_LA&level=0');
    await tp.page.fill('#max-rules', '3');
    await tp.page.locator('#max-rules').dispatchEvent('change');
    const { view } = await networkTab(tp);
    await view.click('a[onclick^="OnPortAdd()"]');
    const text = await nextBox(tp, 0);
    assert.equal(text, await view.evaluate(() => ALERT_OVER_MAX_RULE));
    assert.match(text, /excedido/);
    assert.equal(await dialogOpen(tp), false);
    const [box] = await hostLog(tp, { member: 'ShowMsgBox' });
    assert.equal(box.object, 'netctrl');
  });

  test('a store that fails: the IP dialog shows the error code and stays open', async () => {
    const tp = await openPreview('locale=EN_US&level=0');
    const { view, ips } = await networkTab(tp);
    await view.click('a[onclick^="OnIpAdd()"]');
    const dlg = await dialog(tp, 'netaddip.htm');
    await typeAddress(dlg, 'div_ipstart', '172.16.0.1');
    await tp.eval(() => window.__kestrixHost.faults.add({ object: 'netaddip', member: 'OnOk', mode: 'fail', code: 5 }));
    await ok(dlg);
    const text = await nextBox(tp, 0);
    assert.equal(text, `${await dlg.evaluate(() => ALERT_ADDRULE_ERROR)}\n errorcode=5`);
    assert.equal(await dialogOpen(tp), true);
    await ok(dlg); // the fault was used once: now it is stored
    await waitFor('the new IP rule', async () => (await ips.count()) === 3);
    assert.deepEqual(await cells(ips.nth(2)), ['172.16.0.1', 'Allow']);
  });

  test('the lists: Ctrl and Shift select, arrows move, a double-click edits; the two selections are separate', async () => {
    let answer = false;
    const tp = await openPreview('locale=EN_US&level=0', { onDialog: () => answer });
    const { main, view, ports, ips } = await networkTab(tp);
    const selected = (rows) => rows.evaluateAll((trs) => trs.map((tr) => tr.getAttribute('aria-selected') === 'true'));
    await ports.nth(0).click();
    await ports.nth(2).click({ modifiers: ['Shift'] });
    assert.deepEqual(await selected(ports), [true, true, true]);
    await tp.page.keyboard.press('ArrowUp');
    assert.deepEqual(await selected(ports), [false, true, false]);
    await ports.nth(0).click({ modifiers: ['Control'] });
    await ips.nth(0).click();
    assert.deepEqual(await main.evaluate(() => [frames.frm_view.g_netctrl.SelectedCountPort, frames.frm_view.g_netctrl.SelectedCountIp]), [2, 1]);

    // Port Edit with two selected is refused, IP Edit with one opens its dialog.
    await view.click('a[onclick^="OnPortEdit()"]');
    assert.equal(await nextBox(tp, 0), await view.evaluate(() => ALERT_EDITRULE_SELECT_ERROR));
    await view.click('a[onclick^="OnIpEdit()"]');
    let dlg = await dialog(tp, 'netaddip.htm');
    assert.equal(await dlg.locator('select[name=rule_type]').inputValue(), '2');
    await dlg.click('.btn a[onclick*="OnCancel"]');
    await waitFor('the dialog closed', async () => !(await dialogOpen(tp)));

    // Delete answered No keeps the two port rules; Yes removes both with one question.
    await view.click('a[onclick^="OnPortDel()"]');
    await waitFor('the question', () => tp.dialogs.length === 2);
    assert.equal(await ports.count(), 3);
    answer = true;
    await view.click('a[onclick^="OnPortDel()"]');
    await waitFor('rows removed', async () => (await ports.count()) === 1);
    assert.deepEqual(await cells(ports.nth(0)), ['TCP', '135', 'Block']);
    assert.equal(await ips.count(), 2);

    await ports.nth(0).dblclick();
    dlg = await dialog(tp, 'netaddport.htm');
    assert.equal(await dlg.locator('input[name=rule_port]').inputValue(), '135');
    await dlg.locator('input[name=rule_port]').fill('136');
    await ok(dlg);
    await waitFor('the changed row', async () => (await cells(ports.nth(0))).join() === 'TCP,136,Block');
  });

  test('the controller shows a message box while its page is not loaded', async () => {
    const tp = await openPreview('locale=EN_US&level=1');
    const main = await mainReady(tp);
    // The Program Rules tab is shown; the network rules page has never loaded.
    const result = await main.evaluate(() => window.external.GetNetCtrl().ShowMsgBox('from another tab', 0));
    assert.equal(result, 1);
    assert.deepEqual(tp.dialogs, [{ type: 'alert', message: 'from another tab' }]);
    const asked = await main.evaluate(() => window.external.GetNetCtrl().ShowMsgBox('sure?', 4));
    assert.equal(asked, 6);
  });
});
