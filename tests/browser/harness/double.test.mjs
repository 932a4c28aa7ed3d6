// The host double itself: what the contract tests rely on. If it stopped
// recording, stopped throwing, or lent one frame's identity to another, the
// page tests would pass for the wrong reason.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, openInParent, hostWith, defaultHost, fn, obj } from '../lib/harness.mjs';
import { OBJECTS } from '../../../host/contract.js';

const NOT_SUPPORTED = "Object doesn't support this property or method";

const PAGE = `<html><head><title>t</title></head><body>
<iframe name="inner" src="__inner__.htm"></iframe>
<script>
var out = {};
out.ips = window.external.OptUseIps;
out.ctrl = window.external.GetSecCtrl().SecLevel;
window.external.GetSecCtrl().OnLevelChange = function OnLevelChange(n) { out.level = n; };
try { window.external.Initialize(document); } catch (e) { out.desc = e.description; out.msg = e.message; }
try { window.external.Nothing(); } catch (e) { out.unknown = e.description; }
try { window.external.OptUseIps = false; } catch (e) { out.readOnly = e.description; }
try { out.cb = window.external.GetSecCtrl().OnLevelChange; } catch (e) { out.writeOnly = e.description; }
out.first = window.external.Count();
out.second = window.external.Count();
out.scripted = window.external.Twice(21);
</script></body></html>`;

test('the host double records, answers, throws and tells frames apart', async () => {
  const p = await openPage('EN_US/__DOUBLE__.HTM', {
    host: hostWith({
      external: {
        Initialize: fn({ throws: 'no document' }),
        Count: fn({ returns: 'first', times: 1, then: 'later', outside: true }),
        Twice: fn({ script: 'return args[0] * 2;', outside: true }),
        GetSecCtrl: fn({ returns: obj('secctrl') }),
      },
      secctrl: { SecLevel: 2 },
    }),
    fixtures: {
      'EN_US/__DOUBLE__.HTM': PAGE,
      'EN_US/__INNER__.HTM': '<html><body><script>window.external.SetTitle("inner", [1, "a"]);</script></body></html>',
    },
  });
  await p.waitForFrame('inner', /__inner__\.htm$/i);
  const out = await p.eval(() => window.out);
  assert.deepEqual(out, {
    ips: true,
    ctrl: 2,
    desc: 'no document',
    msg: 'no document',
    unknown: NOT_SUPPORTED,
    readOnly: NOT_SUPPORTED,
    writeOnly: NOT_SUPPORTED,
    first: 'first',
    second: 'later',
    scripted: 42,
  });
  await p.invoke('secctrl', 'OnLevelChange', 1);
  assert.equal(await p.eval(() => window.out.level), 1);

  const j = await p.journal();
  const inner = j.filter((e) => e.from === '__inner__.htm' && e.type === 'call');
  assert.deepEqual(inner.map((e) => [e.member, e.args]), [['SetTitle', ['inner', [1, 'a']]]]);
  const mine = j.filter((e) => e.from === '__double__.htm' && e.type !== 'load');
  assert.deepEqual(
    mine.map((e) => `${e.type} ${e.obj}.${e.member}`),
    [
      'get external.OptUseIps',
      'call external.GetSecCtrl',
      'get secctrl.SecLevel',
      'call external.GetSecCtrl',
      'set secctrl.OnLevelChange',
      'call external.Initialize',
      'get external.Nothing',
      'set external.OptUseIps',
      'call external.GetSecCtrl',
      'get secctrl.OnLevelChange',
      'call external.Count',
      'call external.Count',
      'call external.Twice',
    ],
  );
  assert.deepEqual(
    mine.filter((e) => e.refused).map((e) => `${e.type} ${e.obj}.${e.member}`),
    ['get external.Nothing', 'set external.OptUseIps', 'get secctrl.OnLevelChange'],
  );
  assert.deepEqual(mine.find((e) => e.member === 'Initialize').args, ['[document __double__.htm]']);
  assert.equal(mine.find((e) => e.type === 'set').value, '[function OnLevelChange]');
});

test('alerts reach the journal in order and are answered', async () => {
  const p = await openPage('EN_US/__ALERT__.HTM', {
    fixtures: {
      'EN_US/__ALERT__.HTM':
        '<html><body><script>window.external.OnHelp(); alert("one"); window.r = confirm("two"); window.external.OnHelp();</script></body></html>',
    },
    onDialog: (d) => d.type !== 'confirm',
  });
  const j = (await p.journal()).filter((e) => e.type !== 'load');
  assert.deepEqual(
    j.map((e) => e.text || e.member),
    ['OnHelp', 'one', 'two', 'OnHelp'],
  );
  assert.equal(await p.eval(() => window.r), false);
  assert.deepEqual(p.dialogs, [
    { type: 'alert', message: 'one' },
    { type: 'confirm', message: 'two' },
  ]);
});

test('openInParent: the page runs in frm_view of a parent that records OnLevelChange', async () => {
  const page = `<html><body>
<script type="text/javascript" src="js/common.js"></script>
<script type="text/javascript" src="js/include.js"></script>
<script type="text/javascript">function OnLoad() { parent.OnLevelChange(g_secctrl.SecLevel); }</script>
</body></html>`;
  const p = await openInParent('KO_KR', '__LEVEL__.HTM', {
    host: hostWith({ secctrl: { SecLevel: 1 } }),
    fixtures: { 'KO_KR/__LEVEL__.HTM': page },
  });
  await p.waitForFrame('frm_view', /__level__\.htm$/i);
  assert.ok(p.child());
  const j = await p.journal({ type: 'parent' });
  assert.deepEqual(j.map((e) => [e.member, e.args]), [['OnLevelChange', [1]]]);
  assert.deepEqual(p.dialogs, []);
});

test('the double is the host contract: its objects and members, and cases held to them', () => {
  const main = defaultHost();
  assert.deepEqual(Object.keys(main.external).sort(), Object.keys(OBJECTS.main.members).sort());
  assert.deepEqual(Object.keys(main.secctrl).sort(), Object.keys(OBJECTS.secctrl.members).filter((m) => m !== 'AllowOutbound' && m !== 'OnLevelChange').sort());
  assert.deepEqual(main.$contract.secctrl.OnLevelChange, 'callback');
  // A dialog's page object hands out no controllers.
  const dialog = defaultHost('NETADDPORT.HTM');
  assert.deepEqual(Object.keys(dialog).sort(), ['$contract', 'external']);
  assert.equal(dialog.$contract.external.RulePort, 'read-write');
  const refused = [
    [() => hostWith({ appctrl: { SelectedCountIp: 2 } }), /the program-rules controller has no member SelectedCountIp/],
    [() => hostWith({ external: { OnOk: fn() } }), /the main window's page object has no member OnOk/],
    [() => hostWith({ secctrl: {} }, 'logconfig'), /no host object "secctrl"/],
    [() => hostWith({}, 'NOPAGE.HTM'), /no page object/],
  ];
  for (const [make, message] of refused) assert.throws(make, message);
});
