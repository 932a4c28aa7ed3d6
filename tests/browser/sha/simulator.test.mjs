// The simulator's sharing rule dialog without a browser: which addresses it refuses and with
// which code, the rule being edited not its own duplicate, and the rule limit when storing.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { ShareRuleDialog } from '../../../host/sim/objects/shaadd.js';
import { fakeHost, fakeWindow } from '../lib/simhost.mjs';

// The dialog's page object as a page sees it, with the address typed into its input.
function dialog(host, rule, address) {
  const d = new ShareRuleDialog(host, fakeWindow(), rule);
  d._ip = { value: address };
  return d._expose();
}

const LOCALIP = 0x32a1e508;
const OVER_MAX = 0x32a1e509;

describe('sharing rule dialog of the simulator', () => {
  // Seed: 192.168.0.20 allow, 192.168.0.66 block; own addresses 192.168.0.2 and 127.0.0.1.
  const CASES = [
    ['', 87],
    ['0.0.0.0', 87],
    ['1.2.3', 87],
    ['1.2.3.256', 87],
    ['192.168.0.2', LOCALIP],
    ['192.168.000.002', LOCALIP],
    ['127.0.0.1', LOCALIP],
    ['192.168.0.20', 183],
    ['192.168.0.020', 183],
    ['192.168.0.21', 0],
  ];
  for (const [address, code] of CASES) {
    test(`add ${JSON.stringify(address)}: ErrorCode ${code}`, () => {
      const host = fakeHost();
      const d = dialog(host, null, address);
      assert.equal(d.CheckValidAddr(), code === 0);
      assert.equal(d.ErrorCode, code);
      assert.equal(d.OnOk(), code === 0);
      assert.equal(host.model.shares.length, code === 0 ? 3 : 2);
    });
  }

  test('an address stored as the console writes it', () => {
    const host = fakeHost();
    assert.equal(dialog(host, null, '010.001.002.003').OnOk(), true);
    assert.equal(host.model.shares[2].ip, '10.1.2.3');
  });

  test('the own addresses are the model list: one taken off may be shared, one put on is refused', () => {
    const host = fakeHost();
    host.model.setOption('localIps', ['10.0.0.7']);
    assert.equal(dialog(host, null, '192.168.0.2').CheckValidAddr(), true);
    const d = dialog(host, null, '10.0.0.7');
    assert.equal(d.CheckValidAddr(), false);
    assert.equal(d.ErrorCode, LOCALIP);
  });

  test('editing: the rule is not its own duplicate, another rule\'s address is', () => {
    const host = fakeHost();
    const [first] = host.model.shares;
    const d = dialog(host, first, '192.168.0.20');
    assert.deepEqual([d.AddFlag, d.RuleAction], [false, 1]);
    d.RuleAction = 0;
    assert.equal(d.OnOk(), true);
    assert.deepEqual([host.model.shares.length, host.model.shares[0].action], [2, 0]);
    const other = dialog(host, first, '192.168.0.66');
    assert.equal(other.CheckValidAddr(), false);
    assert.equal(other.ErrorCode, 183);
  });

  test('the rule limit refuses a new rule when storing, not an edit', () => {
    const host = fakeHost();
    host.model.setOption('maxRules', 2);
    const add = dialog(host, null, '10.0.0.9');
    assert.equal(add.CheckValidAddr(), true);
    assert.equal(add.OnOk(), false);
    assert.equal(add.ErrorCode, OVER_MAX);
    const edit = dialog(host, host.model.shares[1], '10.0.0.9');
    assert.equal(edit.OnOk(), true);
    assert.equal(host.model.shares[1].ip, '10.0.0.9');
  });
});
