// The program rules page (APPVIEW.HTM with js/appview.js) against the host double: load,
// the file hash option, Add, Edit and Delete by the number of selected rows, the failures
// of Add and which controller shows their messages, and the guards of every handler.

/* global OnUnload -- the page's own globals, named in functions that run in the page */

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { fn, LOCALES } from '../lib/harness.mjs';
import { layoutValue } from '../lib/inventory.mjs';
import {
  openAppView, steps, mark, msgBoxes, catalogue, VD_ERROR_OVER_MAX_RULE, ERROR_ALREADY_EXISTS,
} from './app.mjs';

const LOAD = [
  'load',
  'external.GetAppCtrl', 'external.GetNetCtrl', 'external.GetShaCtrl',
  'external.GetIpsCtrl', 'external.GetSecCtrl', 'external.GetLogCtrl',
  'appctrl.Initialize', 'appctrl.SetTitle', 'set appctrl.AppAddPage=appadd.htm', 'set appctrl.AppEditPage=appedit.htm',
  'appctrl.CreateAppList', 'appctrl.Update', 'get appctrl.FileHashOption',
];

async function hashBox(p) {
  return p.eval(() => document.all.chk_hash.checked);
}

describe('program rules page: load', () => {
  for (const locale of LOCALES) {
    test(`${locale}: hands the controller its document, title, dialogs, columns and captions`, async () => {
      const p = await openAppView(locale);
      assert.deepEqual(await steps(p), LOAD);
      const calls = await p.calls({ obj: 'appctrl' });
      const by = (m) => calls.find((c) => c.member === m).args;
      assert.deepEqual(by('Initialize'), ['[document appview.htm]']);
      assert.deepEqual(by('SetTitle'), ['Kestrix']);
      const [placeholder, cols, widths] = by('CreateAppList');
      assert.equal(placeholder, '[DIV#div_applist]');
      assert.deepEqual(widths, layoutValue(locale, 'APPVIEW.HTM', 'g_applist_widths'));
      assert.equal(cols.length, 2);
      const [rules] = by('Update');
      assert.equal(rules.length, 2);
      if (locale === 'EN_US') {
        assert.deepEqual(cols, ['Program Name', 'Internet Access']);
        assert.deepEqual(rules, ['Allow', 'Block']);
      }
      // the captions are decoded in the page's own character set
      for (const s of [...cols, ...rules]) assert.doesNotMatch(s, /\uFFFD|Ã|Â/);
      assert.equal(await hashBox(p), false);
      assert.equal(await p.eval(() => document.title), 'Kestrix');
      assert.deepEqual(p.dialogs, []);
    });
  }

  // [FileHashOption as the host reads it, ticked?]
  for (const [value, ticked] of [[0, false], [1, true], [-1, true], [2, true]]) {
    test(`FileHashOption ${value} ${ticked ? 'ticks' : 'leaves unticked'} the box`, async () => {
      const p = await openAppView('EN_US', { appctrl: { FileHashOption: value } });
      assert.equal(await hashBox(p), ticked);
    });
  }

  test('a failure of CreateAppList: "[OnLoad] " alert, no Update, the box unticked', async () => {
    const p = await openAppView('EN_US', {
      appctrl: { CreateAppList: fn({ throws: 'no list control' }), FileHashOption: 1 },
    });
    const s = await steps(p);
    assert.deepEqual(s.slice(-2), ['appctrl.CreateAppList', 'alert [OnLoad] no list control']);
    assert.equal(s.includes('appctrl.Update'), false);
    assert.equal(await hashBox(p), false);
  });
});

describe('program rules page: file hash option', () => {
  test('ticking and unticking writes 1 and then 0 at once, with no message', async () => {
    const p = await openAppView('EN_US', { appctrl: { FileHashOption: 0 } });
    const m = await mark(p);
    await p.page.click('input[name=chk_hash]');
    assert.deepEqual(await steps(p, m), ['set appctrl.FileHashOption=1']);
    await p.page.click('input[name=chk_hash]');
    assert.deepEqual(await steps(p, m), ['set appctrl.FileHashOption=1', 'set appctrl.FileHashOption=0']);
    assert.deepEqual(p.dialogs, []);
  });

  test('starting ticked (-1), a click writes exactly 0', async () => {
    const p = await openAppView('EN_US', { appctrl: { FileHashOption: -1 } });
    const m = await mark(p);
    await p.page.click('input[name=chk_hash]');
    assert.deepEqual(await steps(p, m), ['set appctrl.FileHashOption=0']);
  });

  test('a controller that throws on the write: "[OnFileHash] " alert', async () => {
    const p = await openAppView('EN_US', {});
    // the double keeps properties as plain values: stand a controller that refuses the
    // write in for the page's
    await p.eval(() => {
      window.g_appctrl = {
        set FileHashOption(v) {
          const e = new Error('option locked');
          e.description = 'option locked';
          throw e;
        },
      };
    });
    await p.page.click('input[name=chk_hash]');
    assert.deepEqual(p.dialogs.map((d) => d.message), ['[OnFileHash] option locked']);
  });
});

describe('program rules page: commands by the number of selected rows', () => {
  // [command, selected rows, answer of the question, host calls after the count, messages]
  // messages: [controller, catalogue key, type]
  const CASES = [
    ['Edit', 0, null, [], [['appctrl', 'ALERT_SELECT_EDIT_APP', 0]]],
    ['Edit', -1, null, [], [['appctrl', 'ALERT_SELECT_EDIT_APP', 0]]],
    ['Edit', 1, null, ['appctrl.OnEdit'], []],
    ['Edit', 2, null, [], [['appctrl', 'ALERT_EDITRULE_SELECT_ERROR', 0]]],
    ['Edit', 5, null, [], [['appctrl', 'ALERT_EDITRULE_SELECT_ERROR', 0]]],
    ['Delete', 0, null, [], [['appctrl', 'ALERT_SELECT_DEL_APP', 0]]],
    ['Delete', 1, 6, ['appctrl.OnDel'], [['appctrl', 'ALERT_DEL_RULE', 4]]],
    ['Delete', 3, 6, ['appctrl.OnDel'], [['appctrl', 'ALERT_DEL_RULE', 4]]],
    ['Delete', 3, 7, [], [['appctrl', 'ALERT_DEL_RULE', 4]]],
    ['Delete', 2, 2, [], [['appctrl', 'ALERT_DEL_RULE', 4]]],
  ];
  const LINK = { Edit: 'OnEdit()', Delete: 'OnDel()' };

  for (const [command, count, answer, after, messages] of CASES) {
    const what = answer === null ? '' : `, answer ${answer}`;
    test(`${command} with ${count} selected${what}`, async () => {
      const p = await openAppView('EN_US', {
        appctrl: { SelectedCount: count, ShowMsgBox: fn({ returns: answer === null ? 1 : answer }) },
      });
      const m = await mark(p);
      await p.page.click(`a[onclick^="${LINK[command]}"]`);
      const s = (await steps(p, m)).filter((x) => !x.startsWith('appctrl.ShowMsgBox'));
      assert.deepEqual(s, ['get appctrl.SelectedCount', ...after]);
      const keys = messages.map((x) => x[1]);
      const texts = await catalogue(p, keys);
      assert.deepEqual(await msgBoxes(p, m), messages.map((x, i) => [x[0], texts[i], x[2]]));
      assert.equal(new URL(p.page.url()).hash, '', 'the link does not navigate');
      assert.deepEqual(p.dialogs, []);
    });
  }
});

describe('program rules page: Add', () => {
  // [result of OnAdd, ErrorCode, catalogue key shown by the network-rules controller or null]
  const CASES = [
    [true, 0, null],
    [undefined, 0, null],
    [false, VD_ERROR_OVER_MAX_RULE, 'ALERT_OVER_MAX_RULE'],
    [false, ERROR_ALREADY_EXISTS, 'ALERT_ADDRULE_ERROR'],
    [false, 5, 'ALERT_ADDRULE_ERROR'],
    [false, 0, 'ALERT_ADDRULE_ERROR'],
  ];
  for (const [result, code, key] of CASES) {
    test(`OnAdd ${result} with ErrorCode ${code}: ${key || 'no message'}`, async () => {
      const p = await openAppView('EN_US', { appctrl: { OnAdd: fn({ returns: result }), ErrorCode: code } });
      const m = await mark(p);
      await p.page.click('a[onclick^="OnAdd()"]');
      const s = await steps(p, m);
      if (!key) {
        assert.deepEqual(s, ['appctrl.OnAdd']);
      } else {
        assert.deepEqual(s, ['appctrl.OnAdd', 'get appctrl.ErrorCode', 'netctrl.ShowMsgBox']);
        const [text] = await catalogue(p, [key]);
        assert.deepEqual(await msgBoxes(p, m), [['netctrl', text, 0]]);
      }
    });
  }
});

describe('program rules page: guards', () => {
  // [link or action, member that throws, alert]
  const CASES = [
    ['OnAdd()', { OnAdd: fn({ throws: 'add broke' }) }, '[OnAdd] add broke'],
    ['OnEdit()', { SelectedCount: 1, OnEdit: fn({ throws: 'edit broke' }) }, '[OnEdit] edit broke'],
    ['OnDel()', { SelectedCount: 1, ShowMsgBox: fn({ throws: 'no box' }) }, '[OnDel] no box'],
  ];
  for (const [link, app, alert] of CASES) {
    test(`${link}: ${alert}`, async () => {
      const p = await openAppView('EN_US', { appctrl: app });
      await p.page.click(`a[onclick^="${link}"]`);
      assert.deepEqual(p.dialogs.map((d) => d.message), [alert]);
    });
  }

  test('a failed OnAdd whose message box throws: "[OnAdd] " alert', async () => {
    const p = await openAppView('EN_US', {
      appctrl: { OnAdd: fn({ returns: false }), ErrorCode: VD_ERROR_OVER_MAX_RULE },
      netctrl: { ShowMsgBox: fn({ throws: 'net gone' }) },
    });
    await p.page.click('a[onclick^="OnAdd()"]');
    assert.deepEqual(p.dialogs.map((d) => d.message), ['[OnAdd] net gone']);
  });

  test('unload calls Uninitialize', async () => {
    const p = await openAppView('EN_US');
    const m = await mark(p);
    await p.eval(() => OnUnload());
    assert.deepEqual(await steps(p, m), ['appctrl.Uninitialize']);
  });
});
