// Journeys through the network rules in the preview: the console simulator shows the real
// page and dialogs. A person adds, edits and deletes a port rule and an IP range, meeting
// each refusal on the way (bad port, no protocol, range out of order, bad address). The port
// rule's road through the dialog, duplicate included: ../journeys/overview.per-locale.test.mjs.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { screenshotDir, RUN_LOCALES } from '../lib/harness.mjs';
import { openPreview, hostLog, waitFor } from '../journeys/preview.mjs';
import { TEXT } from './net.mjs';
import { networkTab, dialog, dialogOpen, cells, ok, nextBox, typeAddress } from './preview.mjs';

describe('network rules in the preview', () => {
  for (const locale of RUN_LOCALES) {
    test(`${locale}: add, edit and delete a port rule and an IP range, meeting each refusal`, async () => {
      const tp = await openPreview(`locale=${locale}&level=0`);
      const t = TEXT[locale];
      const { view, ports, ips } = await networkTab(tp);
      const shot = (what) => tp.page.screenshot({ path: path.join(screenshotDir(), `net-${locale}-${what}.png`) });
      await shot('view');
      assert.deepEqual(await cells(ports.nth(0)), ['TCP', '80', t.actions[0]]);
      assert.deepEqual(await cells(ips.nth(1)), ['10.0.0.1 - 10.0.0.50', t.actions[1]]);

      // --- a port rule
      await view.click('a[onclick^="OnPortAdd()"]');
      let dlg = await dialog(tp, 'netaddport.htm');
      const msg = (name) => dlg.evaluate((n) => window[n], name);
      await shot('port');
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
      assert.ok(await dialogOpen(tp), 'a refused OK leaves the dialog open');
      await dlg.check('input[name=chk_tcp]');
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
      await shot('ip');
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
    });
  }
});
