// The simulator's host objects without a browser: what pages may name, how failures and
// injected faults come back, message box answers, and the checks the dialogs' page objects
// make before a rule is stored.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { parseIPv4 } from '../../../host/sim/model.js';
import { HostObject, hostError } from '../../../host/sim/hostobject.js';
import { checkPageName } from '../../../host/sim/objects/base.js';
import { SecCtrl } from '../../../host/sim/objects/secctrl.js';
import { PortRuleDialog } from '../../../host/sim/objects/netaddport.js';
import { msgBox } from '../../../host/sim/msgbox.js';
import { fakeHost, fakeWindow } from '../lib/simhost.mjs';

class Sample extends HostObject {
  constructor(host) {
    super(host, 'sample');
    this._value = 1;
    this.ran = 0;
  }

  Twice(n) {
    this.ran++;
    return n * 2;
  }

  get Value() {
    return this._value;
  }

  set Value(v) {
    this._value = v;
  }

  get ReadOnly() {
    return 'r';
  }

  _helper() {
    return 'hidden';
  }
}

function caught(fn) {
  try {
    fn();
  } catch (e) {
    return e;
  }
  return null;
}

describe('host objects: what a page may name', () => {
  const cases = [
    ['a method', (x) => x.Twice(21), 42],
    ['a property read', (x) => x.Value, 1],
    ['a property write', (x) => ((x.Value = 7), x.Value), 7],
    ['ErrorCode, common to all', (x) => x.ErrorCode, 0],
    ['a member test with "in"', (x) => 'Twice' in x && !('_helper' in x), true],
    ['string conversion', (x) => String(x), '[object Object]'],
    ['an unknown name', (x) => x.Nothing, "Object doesn't support this property or method"],
    ['a helper of the implementation', (x) => x._helper, "Object doesn't support this property or method"],
    ['a write to an unknown name', (x) => (x.Nothing = 1), "Object doesn't support this property or method"],
    ['a write to a read-only property', (x) => (x.ReadOnly = 1), "Object doesn't support this property or method"],
  ];
  for (const [name, use, expected] of cases) {
    test(name, () => {
      const x = new Sample(fakeHost())._expose();
      let got;
      try {
        got = use(x);
      } catch (e) {
        got = e.description;
        assert.equal(e.message, e.description);
      }
      assert.deepEqual(got, expected);
    });
  }

  test('a host object can be awaited and serialised without a refusal', async () => {
    const host = fakeHost();
    const x = new Sample(host)._expose();
    assert.equal(await Promise.resolve(x), x);
    assert.equal(JSON.stringify(x), '{}');
    assert.deepEqual(host.log.entries, []);
  });

  test('every use is logged with its arguments and outcome, nested uses one level deeper', () => {
    const host = fakeHost();
    const x = new Sample(host)._expose();
    x.Twice(2);
    x.Value = 'a"b';
    caught(() => x.Nothing);
    const rows = host.log.entries.map((e) => [e.how, e.object, e.member, e.args, e.result ?? e.error, e.depth]);
    assert.deepEqual(rows, [
      ['call', 'sample', 'Twice', ['2'], '4', 0],
      ['set', 'sample', 'Value', ['"a\\"b"'], 'undefined', 0],
      ['get', 'sample', 'Nothing', [], "Object doesn't support this property or method", 0],
    ]);
  });

  test('a failure of the implementation reaches the page with a description', () => {
    const host = fakeHost();
    class Broken extends HostObject {
      Go() {
        return null.x;
      }
    }
    const report = console.error;
    console.error = () => {}; // the simulator reports its own faults on the console
    let e;
    try {
      e = caught(() => new Broken(host, 'broken')._expose().Go());
    } finally {
      console.error = report;
    }
    assert.equal(typeof e.description, 'string');
    assert.equal(e.description, e.message);
  });
});

describe('host objects: injected faults', () => {
  test('"fail" returns false with the ErrorCode and does not run the member; it is used once', () => {
    const host = fakeHost();
    const impl = new Sample(host);
    const x = impl._expose();
    host.faults.add({ object: 'sample', member: 'Twice', mode: 'fail', code: 183 });
    assert.equal(x.Twice(1), false);
    assert.equal(x.ErrorCode, 183);
    assert.equal(impl.ran, 0);
    assert.equal(x.Twice(1), 2);
    assert.equal(host.log.entries[0].fault, 'fail');
  });

  test('"throw" throws the description as the console does', () => {
    const host = fakeHost();
    const x = new Sample(host)._expose();
    host.faults.add({ member: 'Value', mode: 'throw', description: 'disk on fire', code: 5 });
    const e = caught(() => x.Value);
    assert.deepEqual([e.description, e.message, e.number], ['disk on fire', 'disk on fire', 5]);
  });

  test('a fault for one kind of object leaves the others alone; "*" takes any', () => {
    const host = fakeHost();
    const x = new Sample(host)._expose();
    host.faults.add({ object: 'other', member: 'Twice', mode: 'fail' });
    assert.equal(x.Twice(1), 2);
    host.faults.add({ object: '*', member: 'Twice', mode: 'fail', code: 9 });
    assert.equal(x.Twice(1), false);
    assert.equal(host.faults.pending.length, 1);
  });
});

describe('ShowMsgBox answers', () => {
  const cases = [
    // type, the user's answer to a question, the result
    [0, true, 1, 'alert'],
    [4, true, 6, 'confirm'],
    [4, false, 7, 'confirm'],
    [1, true, 1, 'confirm'],
    [1, false, 2, 'confirm'],
    [5, false, 2, 'confirm'],
    [0x34, true, 6, 'confirm'], // warning icon with Yes/No
    ['00000004', false, 7, 'confirm'],
  ];
  for (const [type, answer, result, box] of cases) {
    test(`type ${type}, answer ${answer}: ${result}`, () => {
      const host = fakeHost({ confirmAnswer: answer });
      assert.equal(msgBox(host, 'Delete?\nSure', type), result);
      assert.deepEqual(host.boxes, [[box, 'Delete?\nSure']]);
    });
  }
});

describe('page names handed over by pages', () => {
  for (const ok of ['appadd.htm', 'NETADDPORT.HTM', 'log-detail_2.html']) {
    test(`"${ok}" is a page of the folder`, () => assert.equal(checkPageName(ok, 'X'), ok));
  }
  for (const bad of ['', '../MAIN.HTM', 'js/main.js', 'a/b.htm', 'http://x/a.htm', 'C:\\a.htm', 'appadd']) {
    test(`"${bad}" is refused`, () => {
      const e = caught(() => checkPageName(bad, 'AppAddPage'));
      assert.match(e.description, /^AppAddPage: /);
    });
  }
});

describe('security-level controller', () => {
  test('a written level is stored and reported through the callback; a level out of range is refused', () => {
    const host = fakeHost();
    const ctrl = new SecCtrl(host, fakeWindow());
    const x = ctrl._expose();
    const heard = [];
    x.OnLevelChange = (n) => heard.push(n);
    x.SecLevel = 2;
    assert.deepEqual([host.model.level, heard], [2, [2]]);
    assert.match(caught(() => (x.SecLevel = 3)).description, /not a security level/);
    host.model.forceLow = true;
    assert.equal(x.IsForceLow(), true);
    x.Uninitialize();
    host.model.setLevel(0);
    assert.deepEqual(heard, [2]);
    ctrl._dispose();
  });

  test('a method of the contract takes its number of arguments, no more, no fewer', () => {
    const host = fakeHost();
    const ctrl = new SecCtrl(host, fakeWindow());
    const x = ctrl._expose();
    for (const call of [() => x.Update(1), () => x.IsForceLow(true), () => x.ShowMsgBox('text')]) {
      assert.equal(caught(call).description, 'Wrong number of arguments or invalid property assignment');
    }
    assert.equal(x.IsForceLow(), false);
    ctrl._dispose();
  });

  test('a callback that throws is the page\'s failure: the level change goes on', () => {
    const host = fakeHost();
    const ctrl = new SecCtrl(host, fakeWindow());
    ctrl._expose().OnLevelChange = () => {
      throw new Error('page broke');
    };
    host.model.setLevel(1, 'panel');
    assert.equal(host.model.level, 1);
    const cb = host.log.entries.find((e) => e.how === 'callback');
    assert.equal(cb.error, 'page broke');
    ctrl._dispose();
  });
});

describe('port rule dialog checks', () => {
  // Seed: 80/TCP allow, 53/TCP+UDP allow, 135/TCP block.
  const cases = [
    ['', 1, 87],
    ['0', 1, 87],
    ['65535', 1, 87], // the dialog and its message allow 1 to 65534
    ['65534', 1, 0],
    ['65536', 1, 87],
    ['8o', 1, 87],
    ['8080', 0, 87],
    ['8080', 4, 87],
    ['8080', 3, 0],
    ['80', 1, 183],
    ['0080', 1, 183],
    ['80', 2, 0],
    ['53', 2, 183],
  ];
  for (const [port, protocol, code] of cases) {
    test(`add ${JSON.stringify(port)} with protocol ${protocol}: ErrorCode ${code}`, () => {
      const host = fakeHost();
      const d = new PortRuleDialog(host, fakeWindow(), null)._expose();
      d.RulePort = port;
      d.RuleProtocol = protocol;
      d.RuleAction = 1;
      assert.equal(d.CheckValidPort(), code === 0);
      assert.equal(d.ErrorCode, code);
      assert.equal(d.OnOk(), code === 0);
      assert.equal(host.model.ports.length, code === 0 ? 4 : 3);
    });
  }

  test('editing a rule does not find the rule itself a duplicate', () => {
    const host = fakeHost();
    const rule = host.model.ports[0];
    const d = new PortRuleDialog(host, fakeWindow(), rule)._expose();
    assert.deepEqual([d.AddFlag, d.RulePort, d.RuleProtocol, d.RuleAction], [false, '80', 1, 1]);
    d.RuleAction = 0;
    assert.equal(d.CheckValidPort(), true);
    assert.equal(d.OnOk(), true);
    assert.deepEqual([host.model.ports.length, host.model.ports[0].action], [3, 0]);
  });
});

describe('values', () => {
  test('IPv4 addresses', () => {
    const cases = [
      ['192.168.0.1', 0xc0a80001],
      ['0.0.0.0', 0],
      ['255.255.255.255', 0xffffffff],
      ['256.1.1.1', null],
      ['1.2.3', null],
      ['1.2.3.4.5', null],
      ['1..3.4', null],
      [' 1.2.3.4', null],
    ];
    for (const [text, value] of cases) assert.equal(parseIPv4(text), value, text);
  });

  test('hostError carries description, message and number', () => {
    const e = hostError('x', 7);
    assert.deepEqual([e.description, e.message, e.number, e instanceof Error], ['x', 'x', 7, true]);
  });
});
