// The simulator's network-rules objects without a browser: the port and address checks the
// dialogs ask for, what the store refuses after them, the rule limit, and the controller's
// message boxes while no page of its own is loaded.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { PortRuleDialog } from '../../../host/sim/objects/netaddport.js';
import { IpRuleDialog } from '../../../host/sim/objects/netaddip.js';
import { NetCtrl } from '../../../host/sim/objects/netctrl.js';
import { fakeHost, fakeWindow } from '../lib/simhost.mjs';

// An IP dialog whose two address controls hold the given texts.
function ipDialog(host, rule, type, start, end) {
  const impl = new IpRuleDialog(host, fakeWindow(), rule);
  impl._start = { value: start };
  impl._end = { value: end };
  const d = impl._expose();
  d.RuleType = type;
  d.RuleAction = 1;
  return d;
}

describe('simulator: port rule checks', () => {
  // Text the page may hand over: only one to five digits from 1 to 65534 is a port.
  const PORTS = [['80x', 87], ['1e3', 87], [' 81', 87], ['0x51', 87], ['123456', 87], ['000081', 87], ['00081', 0], ['00080', 183]];
  for (const [port, code] of PORTS) {
    test(`RulePort ${JSON.stringify(port)}: ErrorCode ${code}`, () => {
      const host = fakeHost();
      const d = new PortRuleDialog(host, fakeWindow(), null)._expose();
      d.RulePort = port;
      d.RuleProtocol = 1;
      d.RuleAction = 0;
      assert.equal(d.CheckValidPort(), code === 0);
      assert.equal(d.ErrorCode, code);
      assert.equal(d.OnOk(), code === 0);
      if (code === 0) assert.deepEqual(host.model.ports.at(-1), { id: host.model.ports.at(-1).id, port: '81', protocol: 1, action: 0 });
    });
  }

  test('add mode starts with no port and no protocol, Allow: the page shows them as they are', () => {
    const d = new PortRuleDialog(fakeHost(), fakeWindow(), null)._expose();
    assert.deepEqual([d.AddFlag, d.RulePort, d.RuleProtocol, d.RuleAction], [true, '', 0, 1]);
  });
});

describe('simulator: IP rule checks', () => {
  // [type, start, end, CheckValidAddr's code, OnOk stores]
  const CASES = [
    [2, '172.16.0.1', '', 0, true],
    [2, '172.16.0.1', 'not read', 0, true],
    [2, '172.16.0.256', '', 87, false],
    [2, '172.16..1', '', 87, false],
    [3, '10.0.0.1', '', 87, false],
    [3, '127.255.255.255', '128.0.0.0', 0, true],
    // A range that runs downwards is the page's to refuse; the store refuses it too.
    [3, '200.0.0.1', '100.0.0.1', 0, false],
    [3, '10.0.0.5', '10.0.0.5', 0, true],
    [3, '10.0.0.1', '10.0.0.50', 183, false],
    [2, '192.168.0.10', '', 183, false],
    [0, '172.16.0.1', '', 87, false],
  ];
  for (const [type, start, end, code, stored] of CASES) {
    test(`type ${type}, ${start} to ${JSON.stringify(end)}: check ${code}, ${stored ? 'stored' : 'not stored'}`, () => {
      const host = fakeHost();
      const d = ipDialog(host, null, type, start, end);
      assert.equal(d.CheckValidAddr(), code === 0);
      assert.equal(d.ErrorCode, code);
      assert.equal(d.OnOk(), stored);
      assert.equal(host.model.ips.length, stored ? 3 : 2);
    });
  }

  test('editing a rule does not find the rule itself a duplicate; the addresses read back as dotted text', () => {
    const host = fakeHost();
    const rule = host.model.ips[1];
    const d = ipDialog(host, rule, 3, '10.0.0.1', '10.0.0.50');
    assert.deepEqual([d.AddFlag, d.RuleType, d.RuleAddrStart, d.RuleAddrEnd], [false, 3, '10.0.0.1', '10.0.0.50']);
    d.RuleAction = 1;
    assert.equal(d.CheckValidAddr(), true);
    assert.equal(d.OnOk(), true);
    assert.deepEqual(host.model.ips[1], { ...rule, action: 1 });
  });
});

describe('simulator: the network-rules controller', () => {
  test('without its page: ShowMsgBox answers, nothing is selected, and the add requests keep the limit', () => {
    const host = fakeHost();
    const c = new NetCtrl(host, fakeWindow())._expose();
    assert.equal(c.ShowMsgBox('one', 0), 1);
    assert.equal(c.ShowMsgBox('two', 4), 6);
    assert.deepEqual(host.boxes, [['alert', 'one'], ['confirm', 'two']]);
    assert.deepEqual([c.SelectedCountPort, c.SelectedCountIp], [0, 0]);
    host.model.maxRules = 2;
    assert.equal(c.OnPortAdd(), false);
    assert.equal(c.ErrorCode, 0x32a1e509);
    assert.equal(c.OnIpAdd(), false);
    assert.equal(c.ErrorCode, 0x32a1e509);
  });

  test('every member can be made to fail or throw, and each use is logged', () => {
    const host = fakeHost();
    const c = new NetCtrl(host, fakeWindow())._expose();
    host.faults.add({ object: 'netctrl', member: 'ShowMsgBox', mode: 'fail', code: 5 });
    assert.equal(c.ShowMsgBox('x', 0), false);
    assert.equal(c.ErrorCode, 5);
    host.faults.add({ object: 'netctrl', member: 'SelectedCountIp', mode: 'throw', description: 'gone' });
    assert.throws(() => c.SelectedCountIp, (e) => e.description === 'gone');
    const names = host.log.entries.filter((e) => e.how !== 'note').map((e) => `${e.how} ${e.member}`);
    assert.deepEqual(names, ['call ShowMsgBox', 'get ErrorCode', 'get SelectedCountIp']);
  });
});
