// The IP rule dialog (NETADDIP.HTM with js/netaddip.js) against the host double: its load
// in every locale, the type read and written at once, the address order test of a range,
// and OK's writes, checks and messages in order.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, hostWith, fn } from '../lib/harness.mjs';
import { since, lastSeq, boxes, catalogue } from './net.mjs';

const open = (external = {}, locale = 'EN_US', more = {}) =>
  openPage(`${locale}/NETADDIP.HTM`, { host: hostWith({ external }, 'netaddip'), ...more });

const state = (p) => p.page.evaluate(() => ({
  type: document.all.rule_type.value,
  action: document.all.rule_action.value,
  end: document.all.tr_ipend.style.display,
  start: document.all.txt_start.style.display,
}));
const ok = (p) => p.page.click('a[onclick^="OnOk()"]');

describe('IP rule dialog: load', () => {
  // [RuleType read, option, RuleType written, end row and "Starting " shown, RuleAction read, option]
  const EDITS = [
    [0, '2', 2, false, 1, '1'],
    [2, '2', 2, false, 0, '0'],
    [3, '3', 3, true, 1, '1'],
    ['3', '3', 3, true, '0', '0'],
    [9, '2', 2, false, 5, '1'],
  ];
  for (const [type, option, written, range, action, actionOption] of EDITS) {
    test(`edit mode with RuleType ${JSON.stringify(type)}, RuleAction ${JSON.stringify(action)}: "${option}" selected, ${written} written, end row ${range ? 'shown' : 'hidden'}`, async () => {
      const p = await open({ AddFlag: false, RuleType: type, RuleAction: action });
      const shownAs = range ? '' : 'none';
      assert.deepEqual(await state(p), { type: option, action: actionOption, end: shownAs, start: shownAs });
      assert.equal(await p.page.locator('#tr_ipend').isVisible(), range);
      const writes = (await p.journal({ type: 'set' })).map((e) => `${e.member}=${e.value}`);
      assert.deepEqual(writes, [`RuleType=${written}`]);
      assert.equal(await p.page.locator('#title_edit').isVisible(), true);
      assert.equal(await p.page.locator('#title_add').isVisible(), false);
    });
  }

  test('a change of type writes RuleType at once and shows or hides the end row and "Starting "', async () => {
    const p = await open({ RuleType: 2 });
    for (const [option, shown] of [['3', true], ['2', false], ['3', true]]) {
      const seq = await lastSeq(p);
      await p.page.selectOption('select[name=rule_type]', option);
      assert.deepEqual(await since(p, seq), [`set external.RuleType=${option}`]);
      assert.equal(await p.page.locator('#tr_ipend').isVisible(), shown);
      assert.equal(await p.page.locator('#txt_start').isVisible(), shown);
    }
  });
});

describe('IP rule dialog: OK', () => {
  // [start, end, refused by the order test]
  const RANGES = [
    ['10.0.0.1', '10.0.0.1', true],
    ['192.168.0.10', '192.168.0.9', true],
    ['10.0.0.1', '10.0.0.2', false],
    ['127.255.255.255', '128.0.0.0', false],
    ['200.0.0.1', '100.0.0.1', true],
    ['0.0.0.1', '255.255.255.255', false],
    ['255.255.255.254', '255.255.255.255', false],
    ['', '10.0.0.1', false], // unreadable: the test passes without a message
    ['10.0.0.1', '10.0.x.1', false],
    ['10.0.0', '10.0.0.0.1', false],
  ];
  for (const [start, end, refused] of RANGES) {
    test(`range ${start || '""'} to ${end}: ${refused ? 'ALERT_IP_BIG_START' : 'OnOk'}`, async () => {
      const p = await open({ RuleType: 3, RuleAction: 0, RuleAddrStart: start, RuleAddrEnd: end });
      const seq = await lastSeq(p);
      await ok(p);
      assert.deepEqual(await since(p, seq), [
        'set external.RuleType=3', 'set external.RuleAction=0', 'call external.CheckValidAddr',
        'get external.RuleAddrStart', 'get external.RuleAddrEnd',
        refused ? 'call external.ShowMsgBox' : 'call external.OnOk',
      ]);
      if (refused) assert.deepEqual(await boxes(p, seq), [['external', await catalogue(p.page, 'ALERT_IP_BIG_START'), 0]]);
      assert.deepEqual(p.errors, []);
    });
  }

  test('a single address runs no order test: neither address is read', async () => {
    const p = await open({ RuleType: 2, RuleAddrStart: '200.0.0.1', RuleAddrEnd: '100.0.0.1' });
    const seq = await lastSeq(p);
    await ok(p);
    assert.deepEqual(await since(p, seq), [
      'set external.RuleType=2', 'set external.RuleAction=1', 'call external.CheckValidAddr', 'call external.OnOk',
    ]);
  });

  test('the type and action written at OK are those selected, after the user changed them', async () => {
    const p = await open({ RuleType: 2, RuleAction: 1, RuleAddrStart: '10.0.0.1', RuleAddrEnd: '10.0.0.9' });
    await p.page.selectOption('select[name=rule_type]', '3');
    await p.page.selectOption('select[name=rule_action]', '0');
    const seq = await lastSeq(p);
    await ok(p);
    assert.deepEqual((await since(p, seq)).slice(0, 2), ['set external.RuleType=3', 'set external.RuleAction=0']);
  });

  // [CheckValidAddr result, ErrorCode, message key]
  const CHECKS = [[false, 183, 'ALERT_ALREADYEXISTS'], [false, 87, 'ALERT_IP_INVALID'], [false, 0, 'ALERT_IP_INVALID']];
  for (const [result, code, key] of CHECKS) {
    test(`CheckValidAddr ${result} with ErrorCode ${code}: ${key}, OnOk not called`, async () => {
      const p = await open({ RuleType: 3, CheckValidAddr: fn({ returns: result }), ErrorCode: code });
      const seq = await lastSeq(p);
      await ok(p);
      assert.deepEqual(await since(p, seq), [
        'set external.RuleType=3', 'set external.RuleAction=1', 'call external.CheckValidAddr',
        'get external.ErrorCode', 'call external.ShowMsgBox',
      ]);
      assert.deepEqual(await boxes(p, seq), [['external', await catalogue(p.page, key), 0]]);
    });
  }

  for (const locale of ['EN_US', 'KO_KR']) {
    test(`${locale}: OnOk false with ErrorCode 5 shows the catalogue text, a line break, a blank and "errorcode=5"`, async () => {
      const p = await open({ RuleType: 2, OnOk: fn({ returns: false }), ErrorCode: 5 }, locale);
      const seq = await lastSeq(p);
      await ok(p);
      const text = await catalogue(p.page, 'ALERT_ADDRULE_ERROR');
      assert.deepEqual(await boxes(p, seq), [['external', `${text}\n errorcode=5`, 0]]);
    });
  }
});
