// The log window's page (LOGVIEW.HTM with js/logview.js) against the host double: the
// order of its start in every locale with its markup and texts, Search and Log Settings,
// and its failures.

/* global g_log_action, g_log_category, g_loglist_widths -- the page's own globals, named in functions that run in the page */

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { fn, LOCALES } from '../lib/harness.mjs';
import { browserCharset, layoutValue } from '../lib/inventory.mjs';
import { LOCALE, openLogPage, openHeld, uses, unloadHeld } from './log.mjs';

// CreateDateCtrl keeps what it was handed, so that the test can read the date object.
const keepDate = fn({
  script: 'kx.dateArg = { kind: Object.prototype.toString.call(args[1]), time: args[1] && args[1].getTime ? args[1].getTime() : null };',
});

const START = [
  'external.GetAppCtrl', 'external.GetNetCtrl', 'external.GetShaCtrl', 'external.GetIpsCtrl',
  'external.GetSecCtrl', 'external.GetLogCtrl',
  'logctrl.Initialize', 'logctrl.SetTitle', 'set logctrl.LogConfigPage="logconfig.htm"', 'set logctrl.LogDetailPage="logdetail.htm"',
  'logctrl.CreateDateCtrl', 'logctrl.CreateLogList', 'logctrl.Update',
];

describe('log window: start', () => {
  for (const locale of LOCALES) {
    const L = LOCALE[locale];
    test(`${locale}: the dialog names before any control, today's list at once; markup and texts`, async () => {
      const before = Date.now();
      const p = await openLogPage(locale, 'LOGVIEW.HTM', { logctrl: { CreateDateCtrl: keepDate } });
      const after = Date.now();
      assert.deepEqual(await uses(p, 'logview.htm'), START);
      const calls = await p.calls({ obj: 'logctrl' });
      const arg = (m) => calls.find((c) => c.member === m).args;
      assert.deepEqual(arg('Initialize'), ['[document logview.htm]']);
      assert.deepEqual(arg('SetTitle'), ['Kestrix']);
      assert.deepEqual(arg('CreateDateCtrl')[0], '[DIV#div_date]');
      assert.deepEqual(arg('CreateLogList'), ['[DIV#div_loglist]', L.cols, layoutValue(locale, 'LOGVIEW.HTM', 'g_loglist_widths')]);
      const catalogue = await p.eval(() => [g_log_category, g_log_action]);
      assert.equal(catalogue[0].length, 7);
      assert.equal(catalogue[1].length, 5);
      assert.deepEqual(arg('Update'), catalogue);
      // a date object taken while the page loaded
      const date = await p.eval(() => window.top.__kx.dateArg);
      assert.equal(date.kind, '[object Date]');
      assert.ok(date.time >= before - 1000 && date.time <= after + 1000, 'the current date and time');

      const got = await p.eval(() => {
        const text = (el) => el && el.innerText.replace(/\s+/g, ' ').trim();
        const q = (s) => document.querySelector(s);
        const search = q('.btn3 a');
        const date = q('#div_date');
        const list = q('#div_loglist');
        return {
          title: document.title,
          charset: document.characterSet,
          scripts: Array.from(document.scripts).map((s) => s.getAttribute('src')).filter(Boolean),
          date: text(date.previousElementSibling),
          dateBox: [date.offsetWidth, date.offsetHeight],
          search: text(search),
          searchPad: search.style.paddingTop,
          settingsClass: q('a[onclick*=OnLogConfig]').parentNode.parentNode.parentNode.className,
          settings: text(q('a[onclick*=OnLogConfig]')),
          bar: q('.box_blue').contains(date) && q('.box_blue').contains(search),
          list: [list.className, list.style.height],
          widths: g_loglist_widths.reduce((a, b) => a + b, 0),
        };
      });
      assert.deepEqual(got, {
        title: 'Kestrix',
        charset: browserCharset(locale),
        scripts: ['js/common.js', 'js/string.js', 'js/include.js', 'js/logview.js'],
        date: L.date,
        dateBox: [137, 21],
        search: L.search,
        searchPad: L.searchPad,
        settingsClass: L.settingsClass,
        settings: L.settings,
        bar: true,
        list: ['box_fw', '180px'],
        widths: 560,
      });
      assert.deepEqual(p.dialogs, []);
    });
  }
});

describe('log window: buttons', () => {
  test('Search fills the list anew each time, with the two caption arrays', async () => {
    const p = await openLogPage('EN_US', 'LOGVIEW.HTM');
    await p.page.click('.btn3 a');
    await p.page.click('.btn3 a');
    const updates = await p.calls({ obj: 'logctrl', member: 'Update' });
    assert.equal(updates.length, 3);
    assert.deepEqual(updates[2].args, updates[0].args);
    assert.deepEqual(updates[0].args[0][3], 'Network Rules');
    assert.deepEqual(updates[0].args[1][0], 'Blocked');
    assert.deepEqual((await uses(p, 'logview.htm')).slice(START.length), ['logctrl.Update', 'logctrl.Update']);
  });

  test('Log Settings asks the host for the settings dialog', async () => {
    const p = await openLogPage('PT_BR', 'LOGVIEW.HTM');
    await p.page.click('.btn5 a');
    assert.deepEqual((await uses(p, 'logview.htm')).slice(START.length), ['logctrl.OnLogConfig']);
  });

  // A failing button ends its click with no message of the page's own.
  const armed = fn({
    script: 'if (kx.armed) { var e = new Error("host busy"); e.description = "host busy"; throw e; }',
  });
  for (const [button, member] of [['.btn3 a', 'Update'], ['.btn4 a', 'OnLogConfig']]) {
    test(`${member} throwing from its button: no message of the page`, async () => {
      const p = await openLogPage('EN_US', 'LOGVIEW.HTM', { logctrl: { [member]: armed } });
      p.expectPageError(/host busy/);
      await p.eval(() => {
        window.top.__kx.armed = true;
      });
      await p.page.click(button);
      assert.deepEqual((await uses(p, 'logview.htm')).slice(START.length), [`logctrl.${member}`]);
      assert.deepEqual(p.dialogs, []);
    });
  }
});

describe('log window: failures', () => {
  // [member that throws, the uses of the page up to and with it]
  const FAIL = [
    ['Initialize', START.slice(0, 7)],
    ['SetTitle', START.slice(0, 8)],
    ['CreateDateCtrl', START.slice(0, 11)],
    ['CreateLogList', START.slice(0, 12)],
    ['Update', START],
  ];
  for (const [member, done] of FAIL) {
    test(`${member} throws: "[OnLoad] " and the description, the later steps undone`, async () => {
      const p = await openLogPage('EN_US', 'LOGVIEW.HTM', { logctrl: { [member]: fn({ throws: `${member} failed` }) } });
      assert.deepEqual(await uses(p, 'logview.htm'), [...done, `alert: [OnLoad] ${member} failed`]);
      assert.deepEqual(p.dialogs.map((d) => d.message), [`[OnLoad] ${member} failed`]);
    });
  }

  test('unload: Uninitialize, and a failure of it as "[OnUnload] " and the description', async () => {
    for (const fails of [false, true]) {
      const p = await openHeld('EN_US', 'LOGVIEW.HTM', fails ? { logctrl: { Uninitialize: fn({ throws: 'gone' }) } } : {});
      try {
        await unloadHeld(p);
        const u = await uses(p, 'logview.htm');
        assert.deepEqual(u.slice(START.length), fails ? ['logctrl.Uninitialize', 'alert: [OnUnload] gone'] : ['logctrl.Uninitialize']);
      } finally {
        await p.close();
      }
    }
  });
});
