// The simulator's program-rules objects without a browser: the rule limit at Add, the file
// hash option, the add dialog's program check and Browse chooser, and the edit dialog filled
// from its rule.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { AppCtrl } from '../../../host/sim/objects/appctrl.js';
import { AppAddDialog } from '../../../host/sim/objects/appadd.js';
import { AppEditDialog } from '../../../host/sim/objects/appedit.js';
import {
  ERROR_APPADD_ALREADYEXISTS, VD_ERROR_OVER_MAX_RULE, APP_ALLOW, APP_BLOCK,
} from '../../../host/sim/constants.js';
import { fakeHost, fakeWindow } from '../lib/simhost.mjs';

// An add dialog as the page sees it, with its callback recording every name reported.
function addDialog(host) {
  const win = fakeWindow();
  const impl = new AppAddDialog(host, win);
  const x = impl._expose();
  const reported = [];
  x.OnAppSelChange = (name) => reported.push(name);
  return { x, win, reported };
}

describe('simulator: program-rules controller', () => {
  test('Add at the rule limit fails with VD_ERROR_OVER_MAX_RULE and opens nothing', () => {
    const host = fakeHost();
    host.model.maxRules = host.model.apps.length;
    const ctrl = new AppCtrl(host, fakeWindow())._expose();
    ctrl.AppAddPage = 'appadd.htm';
    assert.equal(ctrl.OnAdd(), false);
    assert.equal(ctrl.ErrorCode, VD_ERROR_OVER_MAX_RULE);
    assert.deepEqual(host.opened, []);
  });

  test('the file hash option is kept as the number written', () => {
    const host = fakeHost();
    const ctrl = new AppCtrl(host, fakeWindow())._expose();
    assert.equal(ctrl.FileHashOption, 0);
    ctrl.FileHashOption = 1;
    assert.equal(host.model.fileHashOption, 1);
    assert.equal(new AppCtrl(host, fakeWindow())._expose().FileHashOption, 1, 'another page reads it back');
    ctrl.FileHashOption = 0;
    assert.equal(ctrl.FileHashOption, 0);
  });
});

describe('simulator: add program rule dialog', () => {
  test('no program chosen: the check fails; OnOk stores nothing and keeps the dialog', () => {
    const host = fakeHost();
    const { x, win } = addDialog(host);
    const before = host.model.apps.length;
    assert.equal(x.CheckValidAppName(), false);
    assert.notEqual(x.ErrorCode, 0);
    assert.equal(x.OnOk(), false);
    assert.equal(host.model.apps.length, before);
    assert.equal(win.closed, 0);
  });

  test('Browse: a path of an .exe is reported by its program name; anything else is not', () => {
    const host = fakeHost({ answers: ['  C:\\Tools\\netcat.exe ', 'C:\\Tools\\readme.txt', null, 'C:\\Program Files\\Skype\\Phone\\Skype.exe'] });
    const { x, reported } = addDialog(host);
    for (let i = 0; i < 4; i++) assert.equal(x.OnFind(), true);
    assert.deepEqual(reported, ['netcat', 'Skype']);
    assert.equal(host.prompts.length, 4);
  });

  test('a program with a rule is refused with 0x32843001; a new one is stored with its action', () => {
    const host = fakeHost({ answers: ['C:\\Program Files\\Internet Explorer\\iexplore.exe', 'C:\\Tools\\netcat.exe'] });
    const { x, win } = addDialog(host);
    x.OnFind();
    assert.equal(x.CheckValidAppName(), false);
    assert.equal(x.ErrorCode, ERROR_APPADD_ALREADYEXISTS);
    x.OnFind();
    assert.equal(x.CheckValidAppName(), true);
    x.RuleAction = APP_BLOCK;
    assert.equal(x.OnOk(), true);
    assert.equal(win.closed, 1);
    const stored = host.model.apps.find((r) => r.name === 'netcat');
    assert.deepEqual(
      { exe: stored.exe, path: stored.path, action: stored.action },
      { exe: 'netcat.exe', path: 'C:\\Tools\\netcat.exe', action: APP_BLOCK },
    );
  });

  test('the rule limit reached while the dialog is open: OnOk fails with VD_ERROR_OVER_MAX_RULE', () => {
    const host = fakeHost({ answers: ['C:\\Tools\\netcat.exe'] });
    const { x, win } = addDialog(host);
    x.OnFind();
    host.model.maxRules = host.model.apps.length;
    assert.equal(x.OnOk(), false);
    assert.equal(x.ErrorCode, VD_ERROR_OVER_MAX_RULE);
    assert.equal(win.closed, 0);
  });

  // [written, read back]
  for (const [written, read] of [[1, APP_BLOCK], [0, APP_ALLOW], ['1', APP_BLOCK], [2, APP_ALLOW], [-1, APP_ALLOW]]) {
    test(`RuleAction ${JSON.stringify(written)} reads back ${read}`, () => {
      const { x } = addDialog(fakeHost());
      x.RuleAction = written;
      assert.equal(x.RuleAction, read);
    });
  }
});

describe('simulator: edit program rule dialog', () => {
  test('filled from its rule; OnOk stores only the action', () => {
    const host = fakeHost();
    const rule = host.model.apps.find((r) => r.name === 'FileShare Pro');
    const win = fakeWindow();
    const x = new AppEditDialog(host, win, rule)._expose();
    assert.deepEqual(
      [x.AppName, x.AppExeName, x.AppPath, x.AppVersion, x.AppCompany, x.RuleAction, x.AddFlag],
      [rule.name, rule.exe, rule.path, '', '', APP_BLOCK, false],
    );
    x.RuleAction = APP_ALLOW;
    assert.equal(rule.action, APP_BLOCK, 'nothing stored before OK');
    assert.equal(x.OnOk(), true);
    assert.equal(host.model.byId('apps', rule.id).action, APP_ALLOW);
    assert.equal(host.model.byId('apps', rule.id).name, 'FileShare Pro');
    assert.equal(win.closed, 1);
  });
});
