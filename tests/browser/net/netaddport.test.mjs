// The port rule dialog (NETADDPORT.HTM with js/netaddport.js) against the host double: its
// load in every locale, edit mode with each mask and action, the port field's key filter,
// paste and length limit, and OK with every port text and protocol tick, in the order of
// writes and checks the host relies on.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, hostWith, fn } from '../lib/harness.mjs';
import { since, lastSeq, boxes, catalogue } from './net.mjs';

const open = (external = {}, locale = 'EN_US', more = {}) =>
  openPage(`${locale}/NETADDPORT.HTM`, { host: hostWith({ external }, 'netaddport'), ...more });

const shown = (p, id) => p.page.locator(`#${id}`).isVisible();

describe('port rule dialog: load', () => {
  // [RuleProtocol, TCP ticked, UDP ticked, RuleAction, option preselected by value]
  const EDITS = [
    [0, false, false, 1, '1'],
    [1, true, false, 0, '0'],
    [2, false, true, 0, '0'],
    [3, true, true, '0', '0'],
    [7, true, true, 5, '1'],
    [2, false, true, true, '1'],
  ];
  for (const [mask, tcp, udp, action, option] of EDITS) {
    test(`edit mode, RuleProtocol ${mask} and RuleAction ${JSON.stringify(action)}: TCP ${tcp}, UDP ${udp}, option "${option}"`, async () => {
      const p = await open({ AddFlag: false, RulePort: 8080, RuleProtocol: mask, RuleAction: action });
      assert.deepEqual(
        await p.page.evaluate(() => [document.all.chk_tcp.checked, document.all.chk_udp.checked, document.all.rule_port.value, document.all.rule_action.value]),
        [tcp, udp, '8080', option],
      );
      assert.equal(await shown(p, 'title_add'), false);
      assert.equal(await shown(p, 'title_edit'), true);
      assert.equal(await p.page.locator('#title_edit').innerText(), 'Edit Port Rule');
    });
  }
});

describe('port rule dialog: the port field', () => {
  test('key presses: only the digits pass; a sixth digit is refused', async () => {
    const p = await open();
    const field = p.page.locator('input[name=rule_port]');
    await field.click();
    await p.page.keyboard.type('a8- 0.x+e1');
    assert.equal(await field.inputValue(), '801');
    await p.page.keyboard.type('2345');
    assert.equal(await field.inputValue(), '80123');
    // The filter itself, for the codes around the digits.
    const CODES = [[0x2f, true], [0x30, false], [0x35, false], [0x39, false], [0x3a, true], [0x20, true], [0x2d, true], [0x41, true], [13, true]];
    const cancelled = await p.page.evaluate((codes) => codes.map(([code]) => {
      const e = new KeyboardEvent('keypress', { keyCode: code, charCode: code, cancelable: true, bubbles: true });
      document.all.rule_port.dispatchEvent(e);
      return e.defaultPrevented;
    }), CODES);
    assert.deepEqual(cancelled, CODES.map(([, c]) => c));
  });

  test('pasting is cancelled', async () => {
    const p = await open();
    const prevented = await p.page.evaluate(() => {
      const e = new Event('paste', { cancelable: true, bubbles: true });
      document.all.rule_port.dispatchEvent(e);
      return e.defaultPrevented;
    });
    assert.equal(prevented, true);
    assert.equal(await p.page.locator('input[name=rule_port]').inputValue(), '');
  });
});

describe('port rule dialog: OK', () => {
  // [port text, valid]. Text that the key filter keeps out can still arrive by a drop or
  // from the host in edit mode: anything but one to five digits is refused like 0.
  const PORTS = [
    ['', false], ['0', false], ['00000', false], ['1', true], ['65534', true], ['65535', false],
    ['99999', false], ['00080', true], ['80x', false], ['1e3', false], [' 80', false], ['-1', false],
    ['0x50', false], ['8.0', false], ['123456', false],
  ];
  // [ticks, mask]
  const TICKS = [[[], 0], [['chk_tcp'], 1], [['chk_udp'], 2], [['chk_tcp', 'chk_udp'], 3]];

  test('port texts × protocol ticks: the message, or the writes, the check and OnOk', async () => {
    const p = await open({ RuleAction: 0 });
    const invalid = await catalogue(p.page, 'ALERT_PORT_INVALID');
    const protocol = await catalogue(p.page, 'ALERT_PROTOCOL');
    for (const [text, valid] of PORTS) {
      for (const [ticks, mask] of TICKS) {
        await p.page.evaluate(([t, on]) => {
          document.all.rule_port.value = t;
          document.all.chk_tcp.checked = on.includes('chk_tcp');
          document.all.chk_udp.checked = on.includes('chk_udp');
        }, [text, ticks]);
        const seq = await lastSeq(p);
        await p.page.click('a[onclick^="OnOk()"]');
        const what = `${JSON.stringify(text)} with mask ${mask}`;
        let expected;
        if (!valid) expected = [`call external.ShowMsgBox`];
        else if (mask === 0) expected = [`call external.ShowMsgBox`];
        else {
          expected = [
            `set external.RulePort=${JSON.stringify(text)}`,
            `set external.RuleProtocol=${mask}`,
            'set external.RuleAction=0',
            'call external.CheckValidPort',
            'call external.OnOk',
          ];
        }
        assert.deepEqual(await since(p, seq), expected, what);
        const msg = await boxes(p, seq);
        if (!valid) assert.deepEqual(msg, [['external', invalid, 0]], what);
        else if (mask === 0) assert.deepEqual(msg, [['external', protocol, 0]], what);
      }
    }
  });

  test('a port handed over in edit mode is shown as it is and refused unless it is digits', async () => {
    const p = await open({ AddFlag: false, RulePort: '80x', RuleProtocol: 1, RuleAction: 1 });
    assert.equal(await p.page.locator('input[name=rule_port]').inputValue(), '80x');
    const seq = await lastSeq(p);
    await p.page.click('a[onclick^="OnOk()"]');
    assert.deepEqual(await boxes(p, seq), [['external', await catalogue(p.page, 'ALERT_PORT_INVALID'), 0]]);
    assert.deepEqual(await since(p, seq), ['call external.ShowMsgBox']);
  });

  // [CheckValidPort result, ErrorCode, message key]
  const CHECKS = [[false, 183, 'ALERT_ALREADYEXISTS'], [false, 5, 'ALERT_PORT'], [false, 0, 'ALERT_PORT'], [undefined, 0, 'ALERT_PORT']];
  for (const [result, code, key] of CHECKS) {
    test(`CheckValidPort ${result} with ErrorCode ${code}: ${key}; the fields stay written, OnOk is not called`, async () => {
      const p = await open({ CheckValidPort: fn({ returns: result }), ErrorCode: code });
      await p.page.fill('input[name=rule_port]', '8080');
      await p.page.check('input[name=chk_udp]');
      await p.page.selectOption('select[name=rule_action]', '0');
      const seq = await lastSeq(p);
      await p.page.click('a[onclick^="OnOk()"]');
      assert.deepEqual(await since(p, seq), [
        'set external.RulePort="8080"', 'set external.RuleProtocol=2', 'set external.RuleAction=0',
        'call external.CheckValidPort', 'get external.ErrorCode', 'call external.ShowMsgBox',
      ]);
      assert.deepEqual(await boxes(p, seq), [['external', await catalogue(p.page, key), 0]]);
      assert.equal(await p.page.locator('input[name=rule_port]').inputValue(), '8080');
    });
  }

  test('a host call that throws ends OK there, unguarded', async () => {
    const p = await open({ CheckValidPort: fn({ throws: 'check failed' }) }, 'EN_US', { expectPageErrors: [/check failed/] });
    await p.page.fill('input[name=rule_port]', '22');
    await p.page.check('input[name=chk_tcp]');
    await p.page.click('a[onclick^="OnOk()"]');
    await p.page.waitForFunction(() => window.__kx.journal.some((e) => e.type === 'error'));
    assert.ok(!(await p.callNames()).includes('external.OnOk'));
    assert.deepEqual(p.dialogs, []);
  });
});
