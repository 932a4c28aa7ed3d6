// The add and edit program rule dialogs (APPADD.HTM, APPEDIT.HTM) against the host double:
// load in every locale, the preselected action, the program reported by the host, the
// checks before OK and their messages, and the edit dialog's OK.

/* global OnUnload, g_rule_name_sel -- the page's own globals, named in functions that run in the page */

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { fn, LOCALES } from '../lib/harness.mjs';
import { layoutValue } from '../lib/inventory.mjs';
import { openAppAdd, openAppEdit, steps, mark, msgBoxes, catalogue, ERROR_APPADD_ALREADYEXISTS } from './app.mjs';

const selected = (p) => p.eval(() => document.all.rule_action.value);
const nameShown = (p) => p.eval(() => ({ text: document.all.rule_name.innerText, title: document.all.rule_name.title }));

async function chooseAction(p, value) {
  await p.page.selectOption('select[name=rule_action]', value);
}

const clickOk = (p) => p.page.click('.w420_bt a[onclick^="OnOk()"]');

describe('add program rule dialog: load', () => {
  for (const locale of LOCALES) {
    test(`${locale}: window size, list, callback and action in order`, async () => {
      const p = await openAppAdd(locale);
      assert.deepEqual(await steps(p), [
        'external.SetWindowSize', 'load', 'external.Initialize', 'external.SetTitle',
        'external.CreateAppAddList', 'external.Update', 'set external.OnAppSelChange=[function OnAppSelChange]',
        'get external.RuleAction',
      ]);
      const calls = await p.calls({ obj: 'external' });
      assert.deepEqual(calls[0].args, layoutValue(locale, 'APPADD.HTM'));
      assert.deepEqual(calls.find((c) => c.member === 'SetTitle').args, ['Kestrix']);
      const [placeholder, cols, widths] = calls.find((c) => c.member === 'CreateAppAddList').args;
      assert.equal(placeholder, '[DIV#div_appaddlist]');
      assert.equal(cols.length, 1);
      assert.doesNotMatch(cols[0], /\uFFFD|Ã/);
      assert.deepEqual(widths, layoutValue(locale, 'APPADD.HTM', 'g_appaddlist_widths'));
      assert.equal(await p.eval(() => g_rule_name_sel), '');
      assert.equal(await selected(p), '0');
      // the Browse control calls the host's chooser
      const m = await mark(p);
      await p.page.click('a[onclick^="g_appadd.OnFind()"]');
      assert.deepEqual(await steps(p, m), ['external.OnFind']);
      assert.deepEqual(p.dialogs, []);
    });
  }

  // [RuleAction read at load, option selected]
  for (const [action, option] of [[0, '0'], [1, '1'], [2, '0'], [-1, '0'], ['1', '1'], [undefined, '0']]) {
    test(`RuleAction ${JSON.stringify(action)} preselects option ${option}`, async () => {
      const p = await openAppAdd('EN_US', { external: { RuleAction: action } });
      assert.equal(await selected(p), option);
    });
  }
});

describe('add program rule dialog: OK', () => {
  test('before any program is chosen: ALERT_APPADD_NULL and no other call', async () => {
    const p = await openAppAdd('EN_US');
    const m = await mark(p);
    await clickOk(p);
    assert.deepEqual(await steps(p, m), ['external.ShowMsgBox']);
    const [text] = await catalogue(p, ['ALERT_APPADD_NULL']);
    assert.deepEqual(await msgBoxes(p, m), [['external', text, 0]]);
  });

  test('an empty name reported by the host leaves no program chosen', async () => {
    const p = await openAppAdd('EN_US');
    await p.invoke('external', 'OnAppSelChange', 'Skype');
    await p.invoke('external', 'OnAppSelChange', '');
    const m = await mark(p);
    await clickOk(p);
    assert.deepEqual(await steps(p, m), ['external.ShowMsgBox']);
    const [text] = await catalogue(p, ['ALERT_APPADD_NULL']);
    assert.deepEqual(await msgBoxes(p, m), [['external', text, 0]]);
  });

  // [ErrorCode after a failed check, the message: catalogue key and what follows it]
  const REFUSED = [
    [ERROR_APPADD_ALREADYEXISTS, 'ALERT_ALREADYEXISTS', ''],
    [5, 'ALERT_APPADD_FAIL', '\nerrorcode=5'],
    [183, 'ALERT_APPADD_FAIL', '\nerrorcode=183'],
    [0x80004005, 'ALERT_APPADD_FAIL', '\nerrorcode=2147500037'],
  ];
  for (const [code, key, tail] of REFUSED) {
    test(`CheckValidAppName false with ErrorCode ${code}: ${key}${tail ? ' and the code' : ''}, dialog open`, async () => {
      const p = await openAppAdd('EN_US', {
        external: { CheckValidAppName: fn({ returns: false }), ErrorCode: code, RuleAction: 0 },
      });
      await p.invoke('external', 'OnAppSelChange', 'Skype');
      await chooseAction(p, '1');
      const m = await mark(p);
      await clickOk(p);
      assert.deepEqual(await steps(p, m), ['external.CheckValidAppName', 'get external.ErrorCode', 'external.ShowMsgBox']);
      const [text] = await catalogue(p, [key]);
      assert.deepEqual(await msgBoxes(p, m), [['external', text + tail, 0]]);
      // nothing written, the choice kept
      assert.equal(await p.eval(() => g_rule_name_sel), 'Skype');
      assert.deepEqual(await nameShown(p), { text: 'Skype', title: 'Skype' });
    });
  }

  for (const [option, value] of [['0', 0], ['1', 1]]) {
    test(`a valid choice writes RuleAction ${value} after the check, then OnOk`, async () => {
      const p = await openAppAdd('EN_US', { external: { RuleAction: 1 - value } });
      await p.invoke('external', 'OnAppSelChange', 'Mozilla Firefox');
      await chooseAction(p, option);
      const m = await mark(p);
      await clickOk(p);
      assert.deepEqual(await steps(p, m), [
        'external.CheckValidAppName', `set external.RuleAction=${value}`, 'external.OnOk',
      ]);
    });
  }

  test('a thrown check ends OK with nothing written (left to the browser)', async () => {
    const p = await openAppAdd('EN_US', { external: { CheckValidAppName: fn({ throws: 'host gone' }) } });
    p.expectPageError(/host gone/);
    try {
      await p.invoke('external', 'OnAppSelChange', 'Skype');
      const m = await mark(p);
      await clickOk(p);
      const s = await steps(p, m);
      assert.deepEqual(s.filter((x) => x !== 'error'), ['external.CheckValidAppName']);
    } finally {
      await p.close();
    }
  });

  test('Cancel and the close image call OnCancel with nothing written; unload Uninitialize', async () => {
    const p = await openAppAdd('EN_US');
    const m = await mark(p);
    await p.page.click('.w420_bt a[onclick^="g_appadd.OnCancel()"]');
    await p.page.click('.close a');
    await p.eval(() => OnUnload());
    assert.deepEqual(await steps(p, m), ['external.OnCancel', 'external.OnCancel', 'external.Uninitialize']);
  });
});

describe('add program rule dialog: the chosen program', () => {
  const MARKUP = '<b>Tool</b> & <img src=x onerror=alert(1)>';
  const LONG = `A program whose name is far too long to be shown in the dialog ${'x'.repeat(80)}`;

  for (const name of [MARKUP, LONG]) {
    test(`${name === MARKUP ? 'a name with markup' : 'an over-long name'} shows as text, in full as the tooltip`, async () => {
      const p = await openAppAdd('EN_US');
      await p.invoke('external', 'OnAppSelChange', name);
      assert.deepEqual(await nameShown(p), { text: name, title: name });
      const el = await p.eval(() => {
        const e = document.all.rule_name;
        return {
          children: e.children.length,
          cut: e.scrollWidth > e.clientWidth,
          overflow: e.currentStyle ? e.currentStyle.textOverflow : getComputedStyle(e).textOverflow,
        };
      });
      assert.equal(el.children, 0, 'no element made from the name');
      assert.equal(el.overflow, 'ellipsis');
      if (name === LONG) assert.equal(el.cut, true, 'the long name is cut');
      assert.deepEqual(p.dialogs, []);
    });
  }

  test('the host may report several times; the last name counts', async () => {
    const p = await openAppAdd('EN_US');
    for (const n of ['Skype', 'Outlook Express', 'Mozilla Firefox']) await p.invoke('external', 'OnAppSelChange', n);
    assert.equal(await p.eval(() => g_rule_name_sel), 'Mozilla Firefox');
    assert.deepEqual(await nameShown(p), { text: 'Mozilla Firefox', title: 'Mozilla Firefox' });
  });
});

describe('edit program rule dialog', () => {
  const RULE = {
    AppName: 'Mozilla Firefox',
    AppExeName: 'firefox.exe',
    AppPath: 'C:\\Program Files\\Mozilla Firefox\\firefox.exe',
    AppVersion: '3.6.13',
    AppCompany: 'Mozilla Corporation',
    RuleAction: 0,
  };
  const fields = (p) =>
    p.eval(() => ['app_name', 'app_file', 'app_path', 'app_version', 'app_company'].map((id) => document.all[id].innerText));

  for (const locale of LOCALES) {
    test(`${locale}: size, reads in order, fields as text`, async () => {
      const p = await openAppEdit(locale, { external: RULE });
      assert.deepEqual(await steps(p), [
        'external.SetWindowSize', 'load', 'external.Initialize', 'external.SetTitle',
        'get external.AppName', 'get external.AppExeName', 'get external.AppPath',
        'get external.AppVersion', 'get external.AppCompany', 'get external.RuleAction',
      ]);
      const calls = await p.calls({ obj: 'external' });
      assert.deepEqual(calls[0].args, layoutValue(locale, 'APPEDIT.HTM'));
      assert.deepEqual(await fields(p), [RULE.AppName, RULE.AppExeName, RULE.AppPath, RULE.AppVersion, RULE.AppCompany]);
      assert.equal(await p.eval(() => {
        const m = document.querySelector('meta[http-equiv="MSThemeCompatible"]');
        return m && m.content;
      }), 'Yes');
      assert.deepEqual(p.dialogs, []);
    });
  }

  test('markup, empty fields and a long path: text only, the path on one line behind the scroll bar', async () => {
    const long = `C:\\${'Very Long Folder Name\\'.repeat(8)}<tool>.exe`;
    const markup = `<i>${'Name-'.repeat(20)}</i> & <b>`;
    const p = await openAppEdit('EN_US', {
      external: { ...RULE, AppName: markup, AppPath: long, AppVersion: '', AppCompany: null },
    });
    const [name, , path, version, company] = await fields(p);
    assert.equal(name, markup);
    assert.equal(path, long);
    assert.deepEqual([version, company], ['', '']);
    const look = await p.eval(() => {
      const n = document.all.app_name;
      const box = document.all.app_path.parentNode.parentNode;
      return {
        tags: document.all.app_name.children.length + document.all.app_path.children.length,
        nameCut: n.scrollWidth > n.clientWidth,
        scrolls: box.scrollWidth > box.clientWidth,
        pathLines: Math.round(document.all.app_path.getBoundingClientRect().height / 18),
      };
    });
    assert.deepEqual(look, { tags: 0, nameCut: true, scrolls: true, pathLines: 1 });
  });

  // [RuleAction read at load, option selected]
  for (const [action, option] of [[0, '0'], [1, '1'], [2, '0'], [-1, '0']]) {
    test(`RuleAction ${action} preselects option ${option}`, async () => {
      const p = await openAppEdit('EN_US', { external: { ...RULE, RuleAction: action } });
      assert.equal(await selected(p), option);
    });
  }

  // [action at load, option chosen, value written]
  for (const [from, option, value] of [[0, '1', 1], [1, '1', 1], [1, '0', 0]]) {
    test(`OK from ${from} with option ${option}: Initialize again on the same document, RuleAction ${value}, OnOk`, async () => {
      const p = await openAppEdit('EN_US', { external: { ...RULE, RuleAction: from } });
      await chooseAction(p, option);
      const m = await mark(p);
      await clickOk(p);
      assert.deepEqual(await steps(p, m), [
        'external.Initialize', `set external.RuleAction=${value}`, 'external.OnOk',
      ]);
      const inits = (await p.calls({ obj: 'external' })).filter((c) => c.member === 'Initialize');
      assert.deepEqual(inits.map((c) => c.args), [['[document appedit.htm]'], ['[document appedit.htm]']]);
    });
  }

  test('a failure at load: "[OnLoad] " alert, no field filled, no option preselected', async () => {
    const p = await openAppEdit('EN_US', { external: { ...RULE, RuleAction: 1, SetTitle: fn({ throws: 'no title bar' }) } });
    assert.deepEqual(p.dialogs.map((d) => d.message), ['[OnLoad] no title bar']);
    assert.deepEqual(await fields(p), ['', '', '', '', '']);
    assert.equal(await selected(p), '0');
    assert.equal((await steps(p)).includes('get external.AppName'), false);
  });

  test('a failure at OK: "[OnOk] " alert, nothing written after it', async () => {
    const second = 'kx.inits = (kx.inits || 0) + 1; if (kx.inits > 1) { var e = new Error("gone"); e.description = "gone"; throw e; }';
    const p = await openAppEdit('EN_US', { external: { ...RULE, Initialize: fn({ script: second }) } });
    const m = await mark(p);
    await clickOk(p);
    assert.deepEqual(await steps(p, m), ['external.Initialize', 'alert [OnOk] gone']);
  });

  test('Cancel calls OnCancel; unload Uninitialize', async () => {
    const p = await openAppEdit('EN_US', { external: RULE });
    const m = await mark(p);
    await p.page.click('.w420_bt a[onclick^="g_appedit.OnCancel()"]');
    await p.eval(() => OnUnload());
    assert.deepEqual(await steps(p, m), ['external.OnCancel', 'external.Uninitialize']);
  });
});
