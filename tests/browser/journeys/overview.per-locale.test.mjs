// The console's three roads as a person walks them in the preview, in every locale: a port
// rule added through its dialog, a level change followed by the main window's tabs, and the
// log window's details of an entry. At each step the host sees the calls, and the person the
// windows, texts and messages, that the console's design gives for it.
//
// What each area adds of its own (refusals, editing, forced Low at load, other days, settings)
// is walked in its own folder's journeys.

/* global ALERT_ALREADYEXISTS, ALERT_FORCE_LOW, g_log_action, g_log_category -- the page's own globals, named in functions that run in the page */

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { RUN_LOCALES } from '../lib/harness.mjs';
import { layoutValue } from '../lib/inventory.mjs';
import { openPreview, mainReady, hostLog, hostWindows, windowFrame, waitFor, clickTab } from './preview.mjs';
import { TEXT } from '../net/net.mjs';
import { networkTab, dialog, dialogOpen, cells, ok, nextBox } from '../net/preview.mjs';
import { enabled, ALL, LOW, secPage, shownBlock } from '../sec/secview.mjs';
import { detailFields } from '../log/preview.mjs';

const MEDIUM = [true, true, false, true, true];

// The uses of host object `object` after log entry `seq`, as "call OnOk", "set RulePort=\"80\"",
// "get AddFlag".
async function usesSince(tp, object, seq) {
  return (await hostLog(tp, { object }))
    .filter((e) => e.seq > seq)
    .map((e) => (e.how === 'set' ? `set ${e.member}=${e.args[0]}` : `${e.how} ${e.member}`));
}

const lastSeq = async (tp) => (await tp.eval(() => window.__kestrixHost.log.seq));

const NO_FAILURES = async (tp) => {
  assert.deepEqual(tp.errors, []);
  assert.deepEqual(await tp.eval(() => window.__kestrixHost.scriptErrors), []);
};

for (const locale of RUN_LOCALES) {
  describe(`${locale}: the console's roads`, () => {
    test('a port rule added through its dialog, then the same rule refused as a duplicate', async () => {
      const tp = await openPreview(`locale=${locale}&level=0`);
      const t = TEXT[locale];
      // 1. The Network Rules tab: its page in the main window's frame, both lists built.
      const { view, ports } = await networkTab(tp);
      assert.match(view.url(), new RegExp(`/23/${locale}/netview\\.htm$`));
      const built = (await hostLog(tp, { object: 'netctrl', how: 'call' })).map((e) => e.member);
      assert.deepEqual(built.filter((m) => /^Create|^Update$/.test(m)), ['CreatePortList', 'CreateIPList', 'Update']);

      // 2. Add above the port list: the host opens the port rule dialog of the same locale.
      let seq = await lastSeq(tp);
      await view.click('a[onclick^="OnPortAdd()"]');
      let dlg = await dialog(tp, 'netaddport.htm');
      assert.match(dlg.url(), new RegExp(`/23/${locale}/netaddport\\.htm$`));
      assert.deepEqual(await usesSince(tp, 'netctrl', seq), ['call OnPortAdd']);
      const [mainWin, w] = await hostWindows(tp);
      assert.equal(mainWin.blocked, true, 'the dialog is modal');

      // 3. It asks its size as soon as its script is read, then loads and shows the add title.
      assert.deepEqual(await usesSince(tp, 'netaddport', seq), [
        'call SetWindowSize', 'call Initialize', 'call SetTitle',
        'get RulePort', 'get RuleProtocol', 'get RuleAction', 'get AddFlag',
      ]);
      const [size] = await hostLog(tp, { object: 'netaddport', member: 'SetWindowSize' });
      const asked = layoutValue(locale, 'NETADDPORT.HTM');
      assert.deepEqual(size.args, asked.map(String));
      assert.deepEqual([w.kind, w.locale, w.width, w.height], ['dialog', locale, ...asked]);
      const [addFlag] = await hostLog(tp, { object: 'netaddport', member: 'AddFlag' });
      assert.equal(addFlag.result, 'true');
      assert.equal(await dlg.locator('#title_add').innerText(), t.port.add);
      assert.equal(await dlg.locator('#title_edit').isVisible(), false);

      // 4. A port, TCP, Allow, OK: the fields written in their order, the check, then OnOk.
      await dlg.locator('input[name=rule_port]').fill('8080');
      await dlg.check('input[name=chk_tcp]');
      await dlg.selectOption('select[name=rule_action]', { label: t.actions[0] });
      seq = await lastSeq(tp);
      await ok(dlg);

      // 5. The host stores the rule and closes the dialog; the port list shows the rule.
      await waitFor('the dialog closed', async () => !(await dialogOpen(tp)));
      assert.deepEqual((await usesSince(tp, 'netaddport', seq)).slice(0, 5), [
        'set RulePort="8080"', 'set RuleProtocol=1', 'set RuleAction=1', 'call CheckValidPort', 'call OnOk',
      ]);
      await waitFor('the new port rule', async () => (await ports.count()) === 4);
      assert.deepEqual(await cells(ports.nth(3)), ['TCP', '8080', t.actions[0]]);
      assert.deepEqual(
        await tp.eval(() => window.__kestrixHost.model.ports.map(({ port, protocol, action }) => [port, protocol, action])),
        [['80', 1, 1], ['53', 3, 1], ['135', 1, 0], ['8080', 1, 1]],
      );

      // The same rule again: the catalogue's duplicate message, and the dialog stays open.
      await view.click('a[onclick^="OnPortAdd()"]');
      dlg = await dialog(tp, 'netaddport.htm');
      await dlg.locator('input[name=rule_port]').fill('8080');
      await dlg.check('input[name=chk_tcp]');
      seq = await lastSeq(tp);
      const n = tp.dialogs.length;
      await ok(dlg);
      assert.equal(await nextBox(tp, n), await dlg.evaluate(() => ALERT_ALREADYEXISTS));
      assert.deepEqual(await usesSince(tp, 'netaddport', seq), [
        'set RulePort="8080"', 'set RuleProtocol=1', 'set RuleAction=1', 'call CheckValidPort',
        'get ErrorCode', 'call ShowMsgBox',
      ]);
      const [box] = await hostLog(tp, { object: 'netaddport', member: 'ShowMsgBox' });
      assert.equal(box.args[1], '0');
      assert.ok(await dialogOpen(tp), 'a refused OK leaves the dialog open');
      await dlg.locator('.btn a').nth(1).click(); // Cancel
      await waitFor('the dialog closed', async () => !(await dialogOpen(tp)));
      assert.equal(await ports.count(), 4);
      await NO_FAILURES(tp);
    });

    test('a level change followed through the main window\'s tabs; forced Low refuses any other', async () => {
      const tp = await openPreview(`locale=${locale}&level=0`);
      const main = await mainReady(tp);
      assert.deepEqual(await enabled(main), ALL);
      await clickTab(main, 4);
      const inner = await secPage(main);
      assert.match(inner.url(), new RegExp(`/23/${locale}/secview\\.htm$`));
      const slider = inner.locator('#div_seclevel input[type=range]');

      // Each level the user moves to: its description, and the tabs it allows.
      for (const [level, tabs, block] of [[1, MEDIUM, 'div_medium'], [2, LOW, 'div_low'], [0, ALL, 'div_high']]) {
        await slider.fill(String(level));
        await waitFor(`the tabs of level ${level}`, async () => (await enabled(main)).join() === tabs.join());
        assert.deepEqual(await shownBlock(inner), [block]);
        assert.equal(await tp.eval(() => window.__kestrixHost.model.level), level);
      }
      const reports = await hostLog(tp, { how: 'callback', member: 'OnLevelChange' });
      assert.deepEqual(reports.map((e) => e.args), [['1'], ['2'], ['0']]);
      // Security Level is the selected tab throughout.
      assert.match(main.childFrames()[0].url(), /\/secview\.htm$/);
      assert.deepEqual(tp.dialogs, []);

      // The console forces Low: the High it reports again is refused, and Low written back.
      const refusal = await inner.evaluate(() => ALERT_FORCE_LOW);
      await tp.page.locator('#force-low').check();
      await waitFor('the message', () => tp.dialogs.length === 1);
      assert.deepEqual(tp.dialogs, [{ type: 'alert', message: refusal }]);
      await waitFor('Low everywhere', async () => (await enabled(main)).join() === LOW.join());
      assert.deepEqual(await shownBlock(inner), ['div_low']);
      assert.equal(await slider.inputValue(), '2');

      // A move to Medium meets the same message; the slider goes back to Low.
      await slider.fill('1');
      await waitFor('the message', () => tp.dialogs.length === 2);
      assert.equal(tp.dialogs[1].message, refusal);
      await waitFor('Low back', async () => (await slider.inputValue()) === '2');
      assert.deepEqual(await enabled(main), LOW);
      assert.deepEqual(await shownBlock(inner), ['div_low']);
      const writes = await hostLog(tp, { object: 'secctrl', how: 'set', member: 'SecLevel' });
      assert.deepEqual(writes.map((e) => e.args), [['2'], ['2']]);
      const boxes = await hostLog(tp, { object: 'secctrl', member: 'ShowMsgBox' });
      assert.deepEqual(boxes.map((e) => e.args[1]), ['0', '0']);
      assert.equal(await tp.eval(() => window.__kestrixHost.model.level), 2);
      await NO_FAILURES(tp);
    });

    test('Logs opens the log window of the same locale; an entry\'s details show that entry', async () => {
      const tp = await openPreview(`locale=${locale}`);
      const main = await mainReady(tp);
      await main.locator('.logView a').click();
      const log = await waitFor('the log window', () => windowFrame(tp, 'log'));
      assert.match(log.url(), new RegExp(`/23/${locale}/logview\\.htm$`));
      assert.deepEqual(
        (await hostWindows(tp)).map((x) => `${x.kind}:${x.locale}/${x.page}`),
        [`main:${locale}/MAIN.HTM`, `log:${locale}/logview.htm`],
      );
      const rows = log.locator('#div_loglist tr[data-key]');
      await waitFor('the list', async () => (await rows.count()) > 0);

      // An entry with every field: a category and a result the catalogue names, a port.
      const entries = await tp.eval(() => window.__kestrixHost.model.logEntries(new Date()));
      const entry = entries.find((e) => e.category >= 2 && e.category < 7 && e.action >= 0 && e.action < 5 && e.port > 0);
      const row = log.locator(`#div_loglist tr[data-key="${entry.id}"]`);
      assert.equal((await cells(row))[0], entry.time);
      await row.dblclick();
      const dlg = await waitFor('the detail dialog', () => windowFrame(tp, 'dialog', 'logdetail.htm'));
      assert.match(dlg.url(), new RegExp(`/23/${locale}/logdetail\\.htm$`));
      await waitFor('its fields', async () => (await dlg.locator('#log_filedesc').innerText()) !== '');
      const [category, action] = await dlg.evaluate(([c, a]) => [g_log_category[c], g_log_action[a]], [entry.category, entry.action]);
      assert.ok(category && action);
      assert.deepEqual(await detailFields(dlg), {
        log_time: entry.time,
        log_category: category,
        log_action: action,
        log_ipaddr: entry.ip,
        log_port: String(entry.port),
        log_filename: entry.filename,
        log_filepath: entry.filepath,
        log_filedesc: entry.filedesc,
      });
      // The list shows the same entry with the same captions.
      const shown = await cells(row);
      assert.deepEqual([shown[1], shown.at(-1)], [category, action]);
      await NO_FAILURES(tp);
      assert.deepEqual(tp.dialogs, []);
    });
  });
}
