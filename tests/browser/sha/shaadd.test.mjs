// The sharing rule dialog (SHAADD.HTM with js/shaadd.js) against the host double: window
// size, add and edit preselection, the host's address check and its three refusals, a store
// failure with its code, and each locale's layout.

/* global ALERT_ADDRULE_ERROR, ALERT_ALREADYEXISTS, ALERT_IP_INVALID, ALERT_SHAADD_LOCALIP, OnOk -- the page's own globals, named in functions that run in the page */

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, hostWith, fn, LOCALES } from '../lib/harness.mjs';
import { layoutValue } from '../lib/inventory.mjs';
import { sourceText } from './source.mjs';

import { VD_ERROR_SHAREADD_LOCALIP as LOCALIP, VD_ERROR_OVER_MAX_RULE as OVER_MAX } from '../../../host/sim/constants.js';

function open(locale, dlg = {}) {
  return openPage(`${locale}/SHAADD.HTM`, { host: hostWith({ external: dlg }, 'SHAADD.HTM') });
}

function state(p) {
  return p.eval(() => ({
    value: document.all.rule_action.value,
    add: document.all.title_add.style.display,
    edit: document.all.title_edit.style.display,
  }));
}

describe('sharing rule dialog: load', () => {
  test('window size first, then Initialize, title, the address control with its one placeholder', async () => {
    const p = await open('EN_US');
    const calls = await p.calls();
    assert.deepEqual(calls.map((c) => [c.member, c.args]), [
      ['SetWindowSize', layoutValue('EN_US', 'SHAADD.HTM')],
      ['Initialize', ['[document shaadd.htm]']],
      ['SetTitle', ['Kestrix']],
      ['CreateIpCtrls', ['[DIV#div_ip]']],
    ]);
    const reads = (await p.journal({ type: 'get' })).map((e) => e.member);
    assert.deepEqual(reads, ['RuleAction', 'AddFlag']);
  });

  // [AddFlag, RuleAction the host reports, option selected, title shown]
  const PRESELECT = [
    [true, 0, '1', 'add'],
    [true, 1, '1', 'add'],
    [false, 0, '0', 'edit'],
    [false, 1, '1', 'edit'],
    [false, 7, '1', 'edit'],
    [false, '0', '0', 'edit'],
    [false, undefined, '1', 'edit'],
  ];
  for (const [addFlag, action, selected, title] of PRESELECT) {
    test(`AddFlag ${addFlag}, RuleAction ${action}: option ${selected}, ${title} title`, async () => {
      const p = await open('EN_US', { AddFlag: addFlag, RuleAction: action });
      const s = await state(p);
      assert.equal(s.value, selected);
      assert.deepEqual([s.add, s.edit], title === 'add' ? ['', 'none'] : ['none', '']);
      assert.equal((await p.journal({ type: 'set' })).length, 0, 'nothing written at load');
    });
  }
});

describe('sharing rule dialog: OK', () => {
  // [case, page object, action chosen, boxes [catalogue name or text builder, type], RuleAction written, OnOk called]
  const CASES = [
    ['the address already has a rule', { CheckValidAddr: fn({ returns: false }), ErrorCode: 183 }, '1',
      [['ALERT_ALREADYEXISTS', 0]], null, false],
    ["this computer's address", { CheckValidAddr: fn({ returns: false }), ErrorCode: LOCALIP }, '0',
      [['ALERT_SHAADD_LOCALIP', 0]], null, false],
    ['an invalid address', { CheckValidAddr: fn({ returns: false }), ErrorCode: 87 }, '1',
      [['ALERT_IP_INVALID', 0]], null, false],
    ['stored as Block', {}, '0', [], 0, true],
    ['stored as Allow', { AddFlag: false, RuleAction: 0 }, '1', [], 1, true],
    ['the rule limit when storing', { OnOk: fn({ returns: false }), ErrorCode: OVER_MAX }, '1',
      [[(t) => `${t.ALERT_ADDRULE_ERROR}\n errorcode=849470729`, 0]], 1, true],
    ['a store failure while editing', { AddFlag: false, OnOk: fn({ returns: false }), ErrorCode: 5 }, '0',
      [[(t) => `${t.ALERT_ADDRULE_ERROR}\n errorcode=5`, 0]], 0, true],
    // only false is a refusal: an answer of nothing or 0 shows no message, whatever the code
    ['a store answered with nothing', { OnOk: fn({ returns: undefined }), ErrorCode: 5 }, '1', [], 1, true],
    ['a store answered 0', { AddFlag: false, OnOk: fn({ returns: 0 }), ErrorCode: OVER_MAX }, '0', [], 0, true],
  ];
  for (const [what, dlg, choose, want, written, stored] of CASES) {
    test(what, async () => {
      const p = await open('EN_US', dlg);
      await p.eval((v) => {
        document.all.rule_action.value = v;
        window.__kx.journal.splice(0);
        OnOk();
      }, choose);
      const t = await p.eval(() => ({ ALERT_ALREADYEXISTS, ALERT_SHAADD_LOCALIP, ALERT_IP_INVALID, ALERT_ADDRULE_ERROR }));
      const boxes = (await p.calls({ member: 'ShowMsgBox' })).map((c) => c.args);
      assert.deepEqual(boxes, want.map(([k, type]) => [typeof k === 'function' ? k(t) : t[k], type]));
      const sets = await p.journal({ type: 'set' });
      assert.deepEqual(sets.map((e) => [e.member, e.value]), written === null ? [] : [['RuleAction', written]]);
      assert.equal(typeof (sets[0] || { value: 0 }).value, 'number');
      const order = (await p.journal()).filter((e) => e.type === 'call' || e.type === 'set').map((e) => e.member);
      const expected = ['CheckValidAddr'];
      if (written !== null) expected.push('RuleAction');
      if (stored) expected.push('OnOk');
      assert.deepEqual(order.filter((m) => m !== 'ShowMsgBox' && m !== 'ErrorCode'), expected);
      assert.deepEqual(p.dialogs, []);
    });
  }

  test('a failing address check is left to the browser, with no message of the dialog', async () => {
    const p = await open('EN_US', { CheckValidAddr: fn({ throws: 'gone' }) });
    p.expectPageError(/gone/);
    await p.page.evaluate(() => setTimeout(() => OnOk(), 0));
    await p.page.waitForTimeout(100);
    assert.deepEqual(p.dialogs, []);
    assert.equal((await p.journal({ type: 'set' })).length, 0);
  });
});

describe('sharing rule dialog: layout by locale', () => {
  // label column, address placeholder, action list, spacer between rows, spacer at the bottom
  const LAYOUT = {
    EN_US: [99, 160, 164, 7, 23, 'normal'],
    ES_LA: [110, 150, 154, 10, 23, 'normal'],
    PT_BR: [99, 160, 164, 11, 23, '-1px'],
    JP_JP: [79, 180, 184, 7, 24, 'normal'],
    KO_KR: [79, 180, 184, 7, 24, 'normal'],
  };
  for (const locale of LOCALES) {
    test(`${locale}`, async () => {
      const p = await open(locale);
      const got = await p.eval(() => {
        const cs = (e) => getComputedStyle(e);
        const rows = document.all.div_ip.parentNode.parentNode.parentNode.rows;
        const sel = document.all.rule_action;
        return {
          layout: [
            Number(rows[0].cells[0].getAttribute('width')),
            parseInt(cs(document.all.div_ip).width, 10),
            parseInt(cs(sel).width, 10),
            Number(rows[1].cells[0].getAttribute('height')),
            Number(rows[3].cells[0].getAttribute('height')),
            cs(document.all.title_add).letterSpacing,
          ],
          options: [sel.options[0].value, sel.options[1].value],
          arrow: sel.getAttribute('setupImage'),
          body: document.body.getAttribute('scroll'),
          titles: [document.all.title_add.innerText, document.all.title_edit.innerText],
        };
      });
      assert.deepEqual(got.titles, [sourceText(locale, 'SHAADD.HTM', 'title_add'), sourceText(locale, 'SHAADD.HTM', 'title_edit')]);
      assert.deepEqual(got.layout, LAYOUT[locale]);
      assert.deepEqual(got.options, ['1', '0']);
      assert.equal(got.arrow, 'img/select_arrow.gif; ');
      assert.equal(got.body, 'no');
    });
  }
});
