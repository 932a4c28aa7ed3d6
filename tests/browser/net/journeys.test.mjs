// Journeys through the network rules in the preview: the console simulator shows the real
// page and dialogs. A person adds, edits and deletes a port rule and an IP range, meets each
// refusal (bad port, no protocol, duplicate, range out of order, rule limit, a store that
// fails), and works the lists with the mouse and the keyboard.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { screenshotDir } from '../lib/harness.mjs';
import { openPreview, mainReady, hostLog, hostWindows, windowFrame, waitFor, clickTab } from '../journeys/preview.mjs';
import { TEXT } from './net.mjs';

// The network rules tab of a fresh console: its frame and its two lists' rows.
async function networkTab(tp) {
  const main = await mainReady(tp);
  await clickTab(main, 1);
  const view = await tp.waitForFrame('frm_view', /netview\.htm$/i);
  const ports = view.locator('#div_portlist tr[data-key]');
  const ips = view.locator('#div_iplist tr[data-key]');
  await waitFor('the port list', async () => (await ports.count()) === 3);
  await waitFor('the IP list', async () => (await ips.count()) === 2);
  return { main, view, ports, ips };
}

// The dialog showing `page`, once its load handler has run.
async function dialog(tp, page) {
  const dlg = await waitFor(page, () => windowFrame(tp, 'dialog', page));
  await waitFor(`${page} loaded`, async () => {
    try {
      // the load handler runs in the task that completes the document
      return await dlg.evaluate(() => document.readyState === 'complete');
    } catch {
      return false;
    }
  });
  return dlg;
}

const dialogOpen = async (tp) => (await hostWindows(tp)).some((w) => w.kind === 'dialog');
const cells = (row) => row.locator('td').allInnerTexts();
const ok = (dlg) => dlg.click('a[onclick^="OnOk()"]');

// Waits for the next browser box and returns its text.
async function nextBox(tp, before) {
  await waitFor('a message box', () => tp.dialogs.length > before);
  return tp.dialogs[before].message;
}

async function typeAddress(dlg, placeholder, address) {
  const fields = dlg.locator(`#${placeholder} input`);
  const parts = address.split('.');
  for (let i = 0; i < 4; i++) await fields.nth(i).fill(parts[i]);
}

describe('network rules in the preview', () => {
  for (const locale of ['EN_US', 'JP_JP']) {
    test(`${locale}: add, edit and delete a port rule and an IP range, meeting each refusal`, async () => {
      const tp = await openPreview(`locale=${locale}&level=0`);
      try {
        const t = TEXT[locale];
        const { view, ports, ips } = await networkTab(tp);
        assert.deepEqual(await cells(ports.nth(0)), ['TCP', '80', t.actions[0]]);
        assert.deepEqual(await cells(ips.nth(1)), ['10.0.0.1 - 10.0.0.50', t.actions[1]]);

        // --- a port rule
        await view.click('a[onclick^="OnPortAdd()"]');
        let dlg = await dialog(tp, 'netaddport.htm');
        const msg = (name) => dlg.evaluate((n) => window[n], name);
        assert.equal(await dlg.locator('#title_add').isVisible(), true);
        const port = dlg.locator('input[name=rule_port]');
        await port.fill('65535');
        await dlg.check('input[name=chk_tcp]');
        let n = tp.dialogs.length;
        await ok(dlg);
        assert.equal(await nextBox(tp, n), await msg('ALERT_PORT_INVALID'));
        await port.fill('8080');
        await dlg.uncheck('input[name=chk_tcp]');
        n = tp.dialogs.length;
        await ok(dlg);
        assert.equal(await nextBox(tp, n), await msg('ALERT_PROTOCOL'));
        await port.fill('80');
        await dlg.check('input[name=chk_tcp]');
        n = tp.dialogs.length;
        await ok(dlg);
        assert.equal(await nextBox(tp, n), await msg('ALERT_ALREADYEXISTS'));
        assert.ok(await dialogOpen(tp), 'a refused OK leaves the dialog open');
        await port.fill('8080');
        await dlg.check('input[name=chk_udp]');
        await dlg.selectOption('select[name=rule_action]', '0');
        await ok(dlg);
        await waitFor('the dialog closed', async () => !(await dialogOpen(tp)));
        await waitFor('the new port rule', async () => (await ports.count()) === 4);
        assert.deepEqual(await cells(ports.nth(3)), ['TCP/UDP', '8080', t.actions[1]]);

        await ports.nth(3).click();
        await view.click('a[onclick^="OnPortEdit()"]');
        dlg = await dialog(tp, 'netaddport.htm');
        assert.equal(await dlg.locator('#title_edit').isVisible(), true);
        assert.equal(await dlg.locator('#title_edit').innerText(), t.port.edit);
        assert.deepEqual(
          await dlg.evaluate(() => [document.all.rule_port.value, document.all.chk_tcp.checked, document.all.chk_udp.checked, document.all.rule_action.value]),
          ['8080', true, true, '0'],
        );
        await dlg.locator('input[name=rule_port]').fill('8081');
        await dlg.uncheck('input[name=chk_tcp]');
        await dlg.selectOption('select[name=rule_action]', '1');
        await ok(dlg);
        await waitFor('the edited port rule', async () => (await cells(ports.nth(3))).join() === ['UDP', '8081', t.actions[0]].join());
        assert.equal(await ports.count(), 4);

        // --- an IP range
        await view.click('a[onclick^="OnIpAdd()"]');
        dlg = await dialog(tp, 'netaddip.htm');
        assert.equal(await dlg.locator('#tr_ipend').isVisible(), false);
        await dlg.selectOption('select[name=rule_type]', '3');
        assert.equal(await dlg.locator('#tr_ipend').isVisible(), true);
        await typeAddress(dlg, 'div_ipstart', '200.0.0.1');
        await typeAddress(dlg, 'div_ipend', '100.0.0.1');
        n = tp.dialogs.length;
        await ok(dlg);
        assert.equal(await nextBox(tp, n), await msg('ALERT_IP_BIG_START'));
        await typeAddress(dlg, 'div_ipend', '300.0.0.1');
        n = tp.dialogs.length;
        await ok(dlg);
        assert.equal(await nextBox(tp, n), await msg('ALERT_IP_INVALID'));
        await typeAddress(dlg, 'div_ipstart', '127.255.255.255');
        await typeAddress(dlg, 'div_ipend', '128.0.0.0');
        await ok(dlg);
        await waitFor('the dialog closed', async () => !(await dialogOpen(tp)));
        await waitFor('the new IP rule', async () => (await ips.count()) === 3);
        assert.deepEqual(await cells(ips.nth(2)), ['127.255.255.255 - 128.0.0.0', t.actions[0]]);

        await ips.nth(2).click();
        await view.click('a[onclick^="OnIpEdit()"]');
        dlg = await dialog(tp, 'netaddip.htm');
        assert.equal(await dlg.locator('#title_edit').isVisible(), true);
        assert.equal(await dlg.locator('select[name=rule_type]').inputValue(), '3');
        await dlg.selectOption('select[name=rule_action]', '0');
        await ok(dlg);
        await waitFor('the edited IP rule', async () => (await cells(ips.nth(2))).join() === ['127.255.255.255 - 128.0.0.0', t.actions[1]].join());

        // --- delete both
        await ports.nth(3).click();
        await view.click('a[onclick^="OnPortDel()"]');
        await waitFor('the port rule gone', async () => (await ports.count()) === 3);
        await ips.nth(2).click();
        await view.click('a[onclick^="OnIpDel()"]');
        await waitFor('the IP rule gone', async () => (await ips.count()) === 2);
        assert.deepEqual(tp.dialogs.slice(-2).map((d) => d.type), ['confirm', 'confirm']);

        assert.deepEqual(tp.errors, []);
        assert.deepEqual(await tp.eval(() => window.__kestrixHost.scriptErrors), []);
        // Every message came through a host object of the simulator.
        assert.equal((await hostLog(tp, { member: 'ShowMsgBox' })).length, tp.dialogs.length);
      } finally {
        await tp.close();
      }
    });
  }

  test('the dialog is modal, at its size; the host\'s calls come in the order of the page', async () => {
    const tp = await openPreview('locale=EN_US&level=0');
    try {
      const { view, ports } = await networkTab(tp);
      await view.click('a[onclick^="OnPortAdd()"]');
      const dlg = await dialog(tp, 'netaddport.htm');
      const wins = await hostWindows(tp);
      const d = wins.find((w) => w.kind === 'dialog');
      assert.deepEqual([d.width, d.height, d.locale], [325, 174, 'EN_US']);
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
    } finally {
      await tp.close();
    }
  });

  test('at the rule limit the controller refuses the add; the page shows ALERT_OVER_MAX_RULE and no dialog opens', async () => {
    const tp = await openPreview('locale=ES_LA&level=0');
    try {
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
    } finally {
      await tp.close();
    }
  });

  test('a store that fails: the IP dialog shows the error code and stays open', async () => {
    const tp = await openPreview('locale=EN_US&level=0');
    try {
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
    } finally {
      await tp.close();
    }
  });

  test('the lists: Ctrl and Shift select, arrows move, a double-click edits; the two selections are separate', async () => {
    let answer = false;
    const tp = await openPreview('locale=EN_US&level=0', { onDialog: () => answer });
    try {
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
    } finally {
      await tp.close();
    }
  });

  test('the controller shows a message box while its page is not loaded', async () => {
    const tp = await openPreview('locale=EN_US&level=1');
    try {
      const main = await mainReady(tp);
      // The Program Rules tab is shown; the network rules page has never loaded.
      const result = await main.evaluate(() => window.external.GetNetCtrl().ShowMsgBox('from another tab', 0));
      assert.equal(result, 1);
      assert.deepEqual(tp.dialogs, [{ type: 'alert', message: 'from another tab' }]);
      const asked = await main.evaluate(() => window.external.GetNetCtrl().ShowMsgBox('sure?', 4));
      assert.equal(asked, 6);
    } finally {
      await tp.close();
    }
  });
});
