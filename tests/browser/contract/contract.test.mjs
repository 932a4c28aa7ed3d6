// The host contract (host/contract.js) against what must agree with it: the simulator's
// objects, and the page scripts through the lint rule kestrix/host-members. Each check is
// also shown failing on a small fixture, so that a silent pass means something.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ESLint } from 'eslint';
import { OBJECTS, PAGES, CONTROLLERS, dialogGlobal, pagesOfScript } from '../../../host/contract.js';
import { INVENTORY } from '../lib/inventory.mjs';
import { OBJECT_KINDS, NOT_SIMULATED, contractDifferences } from '../../../host/sim/registry.js';
import { MainWindowObject } from '../../../host/sim/objects/main.js';
import { LogWindowObject } from '../../../host/sim/objects/logwin.js';
import { PortRuleDialog } from '../../../host/sim/objects/netaddport.js';
import { SecCtrl } from '../../../host/sim/objects/secctrl.js';
import { DialogObject } from '../../../host/sim/objects/base.js';
import { CallLog } from '../../../host/sim/calllog.js';
import { FaultTable } from '../../../host/sim/faults.js';
import { FirewallModel } from '../../../host/sim/model.js';
import { Host } from '../../../host/sim/host.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

describe('the simulator holds to the host contract', () => {
  test('every object and member, with its kind, access and arity', (t) => {
    const pending = Object.entries(NOT_SIMULATED).flatMap(([kind, names]) => names.map((n) => `${kind}.${n}`));
    if (pending.length) t.diagnostic(`not simulated yet: ${pending.join(', ')}`);
    assert.deepEqual(contractDifferences(), []);
  });

  test('a difference is found: an extra member, a wrong kind, a missing member, a missing object', () => {
    class Extra extends PortRuleDialog {
      Foo(a) {
        return a;
      }

      get CheckValidPort() {
        return true;
      }
    }
    // A log settings dialog without Apply, and with LogOption read only.
    class NoApply extends DialogObject {
      Update() {
        return true;
      }

      get LogOption() {
        return 0;
      }
    }
    class Levels extends SecCtrl {
      static callbacks = ['OnSliderMove'];
    }
    assert.deepEqual(contractDifferences({ ...OBJECT_KINDS, netaddport: Extra, logconfig: NoApply, secctrl: Levels }), [
      'secctrl.OnSliderMove: a callback property the contract lacks',
      'netaddport.CheckValidPort: the contract has a method (0 arguments), the simulator a property, read',
      'netaddport.Foo: a method (1 argument) the contract lacks',
      'logconfig.LogOption: the contract has a property, read and written, the simulator a property, read',
      'logconfig.Apply: method (0 arguments) of the contract, not simulated',
    ]);
    const { logdetail, ...noLogDetail } = OBJECT_KINDS;
    assert.ok(logdetail);
    assert.deepEqual(contractDifferences(noLogDetail), ["logdetail: the log detail dialog's page object is not simulated"]);
    // A member listed as not simulated yet is named only when it is simulated after all.
    assert.deepEqual(contractDifferences({ ...OBJECT_KINDS, logconfig: NoApply }, { logconfig: ['Apply', 'LogOption'] }), [
      'logconfig.LogOption: simulated, but still listed as not simulated',
    ]);
  });

  test('the console windows hand out the controllers the contract names', () => {
    const exposedKinds = new WeakMap();
    const host = {
      exposedKinds,
      log: new CallLog((v) => exposedKinds.get(v) || null),
      faults: new FaultTable(),
      model: new FirewallModel(),
      settings: { optUseIps: true },
      invoke: Host.prototype.invoke,
    };
    for (const [kind, Window] of [['main', MainWindowObject], ['logwin', LogWindowObject]]) {
      const win = new Window(host, {})._expose();
      for (const [name, m] of Object.entries(OBJECTS[kind].members)) {
        if (m.returns) assert.equal(exposedKinds.get(win[name]()), m.returns, `${kind}.${name}`);
      }
    }
  });

  test('every page has a page object; every dialog is named by a controller property', () => {
    const named = Object.values(OBJECTS).flatMap((o) => Object.values(o.members).map((m) => m.page).filter(Boolean));
    const dialogs = Object.keys(PAGES).filter((p) => PAGES[p].dialog);
    assert.deepEqual(named.sort(), dialogs.sort());
    for (const [page, p] of Object.entries(PAGES)) assert.ok(OBJECTS[p.object] && !CONTROLLERS[p.object], page);
    assert.deepEqual(dialogs.map(dialogGlobal).sort(), [
      'g_appadd', 'g_appedit', 'g_logconfig', 'g_logdetail', 'g_netaddip', 'g_netaddport', 'g_shaadd',
    ]);
  });
});

test("the contract's pages are the inventory's, and each page script belongs to its page", () => {
  const { files } = INVENTORY;
  const pages = files.filter((f) => f.kind === 'page').map((f) => f.path);
  assert.deepEqual(pages.sort(), Object.keys(PAGES).sort());
  const ofNoPage = files.filter((f) => f.kind === 'script' && !pagesOfScript(f.path).length).map((f) => f.path);
  assert.deepEqual(ofNoPage.sort(), ['JS/COMMON.JS', 'JS/STRING.JS', 'JS/STRING_EUC.JS', 'JS/STRING_JIS.JS']);
  assert.deepEqual(pagesOfScript('JS/INCLUDE.JS').length, 6);
});

describe('the lint holds page scripts to the host contract', () => {
  const eslint = new ESLint({ cwd: REPO });
  async function problems(file, code) {
    const [r] = await eslint.lintText(code, { filePath: path.join(REPO, file) });
    return r.messages.map((m) => `${m.line}: ${m.message}`);
  }

  // [file (a locale folder's script, or a page's inline script as lint.mjs names it), code, reports]
  const cases = [
    [
      'a tab page script: unknown member, wrong arity, a written-only read, a read-only written',
      'EN_US/JS/APPVIEW.JS',
      [
        'function OnLoad() {',
        '  g_appctrl.Foo();',
        '  g_appctrl.CreateAppList(document.all["div_applist"], g_applist_cols);',
        '  var page = g_appctrl.AppAddPage;',
        '  g_appctrl.SelectedCount = 1;',
        '  g_appctrl.AppAddPage = g_appadd_page;',
        '  g_appctrl.Update(g_applist_rules);',
        '  g_netctrl.ShowMsgBox(ALERT_ADDRULE_ERROR, MB_OK);',
        '  if (g_appctrl.FileHashOption) g_appctrl.FileHashOption = 0;',
        '}',
      ],
      [
        '2: g_appctrl.Foo: the program-rules controller has no member Foo',
        '3: g_appctrl.CreateAppList: CreateAppList of the program-rules controller takes 3 arguments, not 2',
        '4: g_appctrl.AppAddPage: AppAddPage of the program-rules controller is a property, written: pages do not read it',
        '5: g_appctrl.SelectedCount: SelectedCount of the program-rules controller is a property, read: pages do not write it',
      ],
    ],
    [
      "a dialog's page object in the global named after the page, and window.external",
      'EN_US/NETADDPORT.HTM.1.JS',
      [
        'var g_netaddport = window.external;',
        'g_netaddport.SetWindowSize(325, 174);',
        'if (g_netaddport.AddFlag) g_netaddport.Bar = 1;',
        'window.external.RulePort = "80";',
        'window.external.CheckValidAddr();',
      ],
      [
        "3: g_netaddport.Bar: the port rule dialog's page object has no member Bar",
        "5: window.external.CheckValidAddr: the port rule dialog's page object has no member CheckValidAddr",
      ],
    ],
    [
      'the main page: a controller it fetched into a local variable, a callback called',
      'EN_US/JS/MAIN.JS',
      [
        'var g_external = window.external;',
        'function OnLoad() {',
        '  var secctrl = g_external.GetSecCtrl();',
        '  secctrl.Updat();',
        '  secctrl.OnLevelChange(2);',
        '  g_external.OnOk();',
        '}',
        'function other(secctrl) { secctrl.Anything(); }',
      ],
      [
        "4: secctrl.Updat: the security-level controller has no member Updat",
        '5: secctrl.OnLevelChange: OnLevelChange of the security-level controller is a callback property, not a method',
        "6: g_external.OnOk: the main window's page object has no member OnOk",
      ],
    ],
    [
      "the bootstrap: a member must be on both the main window's and the log window's page object",
      'EN_US/JS/INCLUDE.JS',
      ['g_external = window.external;', 'g_appctrl = g_external.GetAppCtrl();', 'var ips = g_external.OptUseIps;'],
      ["3: g_external.OptUseIps: the log window's page object has no member OptUseIps"],
    ],
    [
      'an inline handler of the main page, a dialog reached through a controller global',
      'EN_US/MAIN.HTM.7.JS',
      ['(function () {', 'g_external.OnMinimize(); window.external.Minimise(); g_logconfig.Apply(); g_logdetail.Apply();', '});'],
      [
        "2: window.external.Minimise: the main window's page object has no member Minimise",
        "2: g_logdetail.Apply: the log detail dialog's page object has no member Apply",
      ],
    ],
    [
      'a script of no page: only the conventions that do not depend on the page',
      'EN_US/JS/STRING.JS',
      ['var a = window.external.Anything;', 'g_secctrl.Nothing = 1;'],
      ['2: g_secctrl.Nothing: the security-level controller has no member Nothing'],
    ],
  ];
  for (const [what, file, code, expected] of cases) {
    test(what, async () => {
      assert.deepEqual(await problems(file, code.join('\n')), expected);
    });
  }
});
