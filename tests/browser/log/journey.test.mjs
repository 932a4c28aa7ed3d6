// Journeys through the log window in the preview (the console simulator): from the main
// window's Logs link to another day's entries, an entry's details, and the log settings
// kept when the dialog opens again; a setting the console cannot put in force. Also the
// simulated event log itself. The Logs road itself, in every locale (the log window and an
// entry's details of the same locale): ../journeys/overview.per-locale.test.mjs.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { FirewallModel } from '../../../host/sim/model.js';
import { openPreview, mainReady, hostLog, hostWindows, windowFrame, waitFor } from '../journeys/preview.mjs';
import { openLogWindow, dialogOpen, detailFields, checkedOption } from './preview.mjs';
import { layoutValue } from '../lib/inventory.mjs';

describe('the log window in the preview', () => {
  test('main window -> Logs -> another day -> an entry\'s details -> settings kept when opened again', async () => {
    const tp = await openPreview('locale=EN_US');
    const log = await openLogWindow(tp);
    const rows = log.locator('#div_loglist tr[data-key]');
    const today = await tp.eval(() => window.__kestrixHost.model.logEntries(new Date()).length);
    assert.equal(await rows.count(), today, 'today\'s entries without pressing Search');

    // another day: the date picker, then Search
    const day = await tp.eval(() => {
      const e = window.__kestrixHost.model.logEntries(new Date(2026, 0, 15));
      return { count: e.length, times: e.map((x) => x.time) };
    });
    await log.locator('#div_date input').fill('2026-01-15');
    assert.equal(await rows.count(), today, 'the list waits for Search');
    await log.locator('.btn3 a').click();
    await waitFor('the other day', async () =>
      JSON.stringify(await rows.evaluateAll((trs) => trs.map((tr) => tr.cells[0].innerText))) === JSON.stringify(day.times));
    assert.equal(await rows.count(), day.count);

    // the entry with markup in its path: a double-click opens its details
    const odd = rows.filter({ hasText: 'setup.exe' });
    assert.deepEqual((await odd.locator('td').allInnerTexts()).slice(1), [
      'Program Rules', 'setup', 'a_program_with_a_very_long_file_name_that_does_not_fit_its_box_setup.exe',
      '192.168.0.20', '443', 'Allowed',
    ]);
    await odd.dblclick();
    const dlg = await waitFor('the detail dialog', () => windowFrame(tp, 'dialog', 'logdetail.htm'));
    await waitFor('its fields', async () => (await dlg.locator('#log_port').innerText()) === '443');
    assert.deepEqual(await detailFields(dlg), {
      log_time: '23:58:22',
      log_category: 'Program Rules',
      log_action: 'Allowed',
      log_ipaddr: '192.168.0.20',
      log_port: '443',
      log_filename: 'a_program_with_a_very_long_file_name_that_does_not_fit_its_box_setup.exe',
      log_filepath: 'C:\\Downloads\\<b>bold</b> & <script>alert(1)</script>\\setup.exe',
      log_filedesc: 'Installer of <i>Tools</i> & "more"',
    });
    assert.equal(await dlg.locator('#log_filepath *').count(), 0, 'no markup made of host text');
    const w = (await hostWindows(tp)).find((x) => x.kind === 'dialog');
    assert.deepEqual([w.width, w.height], layoutValue('EN_US', 'LOGDETAIL.HTM'));
    await dlg.locator('.w420_bt .btn a').click();
    await waitFor('detail closed', async () => !(await dialogOpen(tp, 'logdetail.htm')));

    // an entry without address, port or captions, opened with Enter
    await rows.filter({ hasText: 'kxcore' }).click();
    await tp.page.keyboard.press('Enter');
    const dlg2 = await waitFor('the detail dialog', () => windowFrame(tp, 'dialog', 'logdetail.htm'));
    await waitFor('its fields', async () => (await dlg2.locator('#log_filename').innerText()) === 'kxcore.exe');
    assert.deepEqual(
      [await dlg2.locator('#log_category').innerText(), await dlg2.locator('#log_action').innerText()],
      ['', ''],
    );
    await dlg2.locator('.close img').click();
    await waitFor('detail closed', async () => !(await dialogOpen(tp, 'logdetail.htm')));

    // the settings: the console's option shown, another chosen, kept when opened again
    const settings = async () => {
      await log.locator('.btn4 a').click();
      const d = await waitFor('the settings dialog', () => windowFrame(tp, 'dialog', 'logconfig.htm'));
      await waitFor('its option', async () => (await checkedOption(d)) >= 0);
      return d;
    };
    let cfg = await settings();
    assert.equal(await checkedOption(cfg), 2);
    await cfg.locator('#log_option3').click();
    await cfg.locator('.w325_bt .btn li:nth-child(1) a').click();
    await waitFor('settings closed', async () => !(await dialogOpen(tp, 'logconfig.htm')));
    assert.equal(await tp.eval(() => window.__kestrixHost.model.logOption), 3);
    cfg = await settings();
    await waitFor('the kept option', async () => (await checkedOption(cfg)) === 3);
    // Cancel after another choice keeps what was set
    await cfg.locator('#log_option0').click();
    await cfg.locator('.w325_bt .btn li:nth-child(2) a').click();
    await waitFor('settings closed', async () => !(await dialogOpen(tp, 'logconfig.htm')));
    assert.equal(await tp.eval(() => window.__kestrixHost.model.logOption), 3);

    const calls = (await hostLog(tp, { object: 'logconfig' })).map((e) => e.member);
    assert.deepEqual(calls.filter((m) => ['LogOption', 'Apply', 'OnOk', 'OnCancel'].includes(m)), [
      'LogOption', 'LogOption', 'Apply', 'OnOk', 'LogOption', 'OnCancel',
    ]);
    assert.deepEqual(tp.dialogs, []);
    assert.deepEqual(tp.errors, []);
  });

  test('Apply refused by the console: the dialog stays open with the choice; OK again puts it in force', async () => {
    const tp = await openPreview('locale=EN_US');
    const log = await openLogWindow(tp);
    await log.locator('.btn4 a').click();
    const cfg = await waitFor('the settings dialog', () => windowFrame(tp, 'dialog', 'logconfig.htm'));
    await waitFor('its option', async () => (await checkedOption(cfg)) === 2);
    await tp.eval(() => window.__kestrixHost.faults.add({ object: 'logconfig', member: 'Apply', mode: 'fail', code: 5 }));
    await cfg.locator('#log_option1').click();
    await cfg.locator('.w325_bt .btn li:nth-child(1) a').click();
    await waitFor('Apply', async () => (await hostLog(tp, { member: 'Apply' })).length === 1);
    assert.ok(await dialogOpen(tp, 'logconfig.htm'));
    assert.equal(await checkedOption(cfg), 1);
    assert.equal(await tp.eval(() => window.__kestrixHost.model.logOption), 2);
    assert.equal((await hostLog(tp, { object: 'logconfig', member: 'OnOk' })).length, 0);

    await cfg.locator('.w325_bt .btn li:nth-child(1) a').click();
    await waitFor('settings closed', async () => !(await dialogOpen(tp, 'logconfig.htm')));
    assert.equal(await tp.eval(() => window.__kestrixHost.model.logOption), 1);
    assert.deepEqual(tp.dialogs, []);
  });

  test('a fault armed in the console: CreateLogList throwing is reported by the page, which goes no further', async () => {
    const tp = await openPreview('locale=EN_US');
    const main = await mainReady(tp);
    await tp.eval(() => window.__kestrixHost.faults.add({ object: 'logctrl', member: 'CreateLogList', mode: 'throw', description: 'no list today' }));
    await main.locator('.logView a').click();
    await waitFor('the message', () => tp.dialogs.length === 1);
    assert.deepEqual(tp.dialogs, [{ type: 'alert', message: '[OnLoad] no list today' }]);
    const log = windowFrame(tp, 'log');
    assert.equal(await log.locator('#div_loglist tr[data-key]').count(), 0);
    const names = (await hostLog(tp, { object: 'logctrl' })).map((e) => e.member);
    assert.deepEqual(names.slice(-2), ['CreateDateCtrl', 'CreateLogList'], 'Update is not reached');
  });
});

describe('the simulated event log', () => {
  test('every day: every category and result, codes without captions, no address or port, markup in a path', () => {
    const model = new FirewallModel();
    const seen = new Set();
    for (let d = 1; d <= 5; d++) {
      const entries = model.logEntries(new Date(2026, 2, d, 15, 30));
      assert.deepEqual(model.logEntries(new Date(2026, 2, d)), entries, 'a day always shows the same entries');
      for (let c = 0; c < 7; c++) assert.ok(entries.some((e) => e.category === c), `category ${c}`);
      for (let a = 0; a < 5; a++) assert.ok(entries.some((e) => e.action === a), `result ${a}`);
      assert.ok(entries.some((e) => e.category >= 7 && e.action >= 5));
      assert.ok(entries.some((e) => e.category < 0 && e.action < 0));
      assert.ok(entries.some((e) => e.ip === '0.0.0.0' && e.port === 0));
      assert.ok(entries.some((e) => /[<>&]/.test(e.filepath)));
      assert.equal(new Set(entries.map((e) => e.id)).size, entries.length);
      seen.add(JSON.stringify(entries));
    }
    assert.equal(seen.size, 5, 'each day its own entries');
  });
});
