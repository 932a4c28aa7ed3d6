// The network rules page's Edit and Delete against the host double: each list's selected
// count, the question's answer, the message and the controller that shows it, and the
// alert of each command's guard.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, hostWith, fn } from '../lib/harness.mjs';
import { lastSeq, boxes, catalogue } from './net.mjs';

const open = (net = {}) => openPage('EN_US/NETVIEW.HTM', { host: hostWith({ netctrl: net }) });
const click = (p, handler) => p.page.click(`a[onclick^="${handler}()"]`);

describe('network rules page: Edit, Delete and the guards', () => {
  // [command, port count, IP count, answer of the question, expected: message key and type, or the call]
  const SELECTED = [
    ['OnPortEdit', 0, 1, 1, ['ALERT_SELECT_EDIT_PORT', 0]],
    ['OnPortEdit', -1, 1, 1, ['ALERT_SELECT_EDIT_PORT', 0]],
    ['OnPortEdit', 2, 0, 1, ['ALERT_EDITRULE_SELECT_ERROR', 0]],
    ['OnPortEdit', 2, 1, 1, ['ALERT_EDITRULE_SELECT_ERROR', 0]],
    ['OnPortEdit', 1, 5, 1, 'netctrl.OnPortEdit'],
    ['OnIpEdit', 3, 0, 1, ['ALERT_SELECT_EDIT_IP', 0]],
    ['OnIpEdit', 0, 2, 1, ['ALERT_EDITRULE_SELECT_ERROR', 0]],
    ['OnIpEdit', 3, 1, 1, 'netctrl.OnIpEdit'],
    ['OnPortDel', 0, 2, 6, ['ALERT_SELECT_DEL_PORT', 0]],
    ['OnPortDel', 2, 0, 7, ['ALERT_DEL_RULE', 4]],
    ['OnPortDel', 2, 0, 6, 'netctrl.OnPortDel'],
    ['OnIpDel', 3, 0, 6, ['ALERT_SELECT_DEL_IP', 0]],
    ['OnIpDel', 0, 3, 1, ['ALERT_DEL_RULE', 4]],
    ['OnIpDel', 0, 3, 6, 'netctrl.OnIpDel'],
  ];
  for (const [command, ports, ips, answer, expected] of SELECTED) {
    const what = typeof expected === 'string' ? expected : expected[0];
    test(`${command} with ${ports} port and ${ips} IP rules selected, answer ${answer}: ${what}`, async () => {
      const p = await open({ SelectedCountPort: ports, SelectedCountIp: ips, ShowMsgBox: fn({ returns: answer }) });
      const seq = await lastSeq(p);
      await click(p, command);
      const calls = (await p.calls()).filter((e) => e.seq > seq);
      const del = command.endsWith('Del');
      if (typeof expected === 'string') {
        const last = calls[calls.length - 1];
        assert.equal(`${last.obj}.${last.member}`, expected);
        // A delete asks once, whatever the number of rules.
        assert.deepEqual(await boxes(p, seq), del ? [['netctrl', await catalogue(p.page, 'ALERT_DEL_RULE'), 4]] : []);
      } else {
        assert.deepEqual(await boxes(p, seq), [['netctrl', await catalogue(p.page, expected[0]), expected[1]]]);
        assert.ok(!calls.some((e) => e.member === command), `${command} is not asked of the controller`);
      }
      // Each command reads its own list's count only.
      const reads = (await p.journal({ type: 'get' })).filter((e) => e.seq > seq).map((e) => e.member);
      const own = command.startsWith('OnPort') ? 'SelectedCountPort' : 'SelectedCountIp';
      assert.ok(reads.length >= 1 && reads.every((m) => m === own), reads.join());
    });
  }

  for (const command of ['OnPortAdd', 'OnPortEdit', 'OnPortDel', 'OnIpAdd', 'OnIpEdit', 'OnIpDel']) {
    test(`${command} throwing: "[${command}] " and the description`, async () => {
      const p = await open({
        SelectedCountPort: 1, SelectedCountIp: 1, ShowMsgBox: fn({ returns: 6 }),
        [command]: fn({ throws: 'store is gone' }),
      });
      await click(p, command);
      await p.page.waitForFunction(() => window.__kx.journal.some((e) => e.type === 'alert'));
      assert.deepEqual(p.dialogs, [{ type: 'alert', message: `[${command}] store is gone` }]);
    });
  }
});
