// The sharing rules page (SHAVIEW.HTM with js/shaview.js) against the host double: what it
// hands the controller at load, the four commands by the selections of both lists, which
// controller shows each message, and the failure reports of every handler.

/* global OnDel, g_folderlist_cols, g_folderlist_widths, g_shaadd_page, g_sharelist_actions, g_sharelist_cols, g_sharelist_widths -- the page's own globals, named in functions that run in the page */

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, hostWith, fn, LOCALES } from '../lib/harness.mjs';
import { layoutValue } from '../lib/inventory.mjs';
import { sourceArray } from './source.mjs';

import { VD_ERROR_OVER_MAX_RULE as OVER_MAX } from '../../../host/sim/constants.js';

function open(locale, host = {}) {
  return openPage(`${locale}/SHAVIEW.HTM`, { host: hostWith(host) });
}

// The catalogue texts of the page, by name.
function texts(p, names) {
  return p.eval((ns) => ns.map((n) => window[n]), names);
}

// Message boxes asked of any host object: [object, text, type].
async function boxes(p) {
  return (await p.calls({ member: 'ShowMsgBox' })).map((c) => [c.obj, ...c.args]);
}

describe('sharing rules page: load', () => {
  for (const locale of LOCALES) {
    test(`${locale}: the controller gets the document, the title, the dialog and both lists, then Update`, async () => {
      const p = await open(locale);
      const g = await p.eval(() => ({
        cols: g_sharelist_cols, widths: g_sharelist_widths, actions: g_sharelist_actions,
        fcols: g_folderlist_cols, fwidths: g_folderlist_widths, page: g_shaadd_page,
      }));
      assert.equal(g.page, 'shaadd.htm');
      assert.deepEqual([g.widths, g.fwidths],
        [layoutValue(locale, 'SHAVIEW.HTM', 'g_sharelist_widths'), layoutValue(locale, 'SHAVIEW.HTM', 'g_folderlist_widths')]);
      // the captions decoded in the folder's character set as they were written
      for (const [name, got] of [['g_sharelist_cols', g.cols], ['g_sharelist_actions', g.actions], ['g_folderlist_cols', g.fcols]]) {
        assert.deepEqual(got, sourceArray(locale, 'SHAVIEW.HTM', name), name);
      }
      assert.deepEqual([g.cols.length, g.fcols.length, g.actions.length], [2, 2, 2]);
      const sha = (await p.journal({ obj: 'shactrl' })).filter((e) => e.type !== 'get');
      assert.deepEqual(sha.map((e) => [e.type, e.member, e.args ?? e.value]), [
        ['call', 'Initialize', ['[document shaview.htm]']],
        ['call', 'SetTitle', ['Kestrix']],
        ['set', 'ShaAddPage', 'shaadd.htm'],
        ['call', 'CreateShareList', ['[DIV#div_sharelist]', g.cols, g.widths]],
        ['call', 'CreateFolderList', ['[DIV#div_folderlist]', g.fcols, g.fwidths]],
        ['call', 'Update', [g.actions]],
      ]);
      assert.deepEqual(p.dialogs, []);
    });
  }

  test('EN_US captions', async () => {
    const p = await open('EN_US');
    assert.deepEqual(await p.eval(() => [g_sharelist_cols, g_sharelist_actions, g_folderlist_cols]), [
      ['IP Address', 'Folder Access'], ['Allow', 'Block'], ['Folder Name', 'Path'],
    ]);
  });

  test('a failing list leaves the later steps undone and is reported as [OnLoad]', async () => {
    const p = await open('EN_US', { shactrl: { CreateShareList: fn({ throws: 'no list control' }) } });
    assert.deepEqual(p.dialogs, [{ type: 'alert', message: '[OnLoad] no list control' }]);
    const names = await p.callNames({ obj: 'shactrl' });
    assert.ok(!names.includes('shactrl.CreateFolderList') && !names.includes('shactrl.Update'), names.join());
  });
});

describe('sharing rules page: commands', () => {
  // [case, host, handler, message boxes [object, catalogue name, type], controller calls made]
  const YES = fn({ returns: 6 });
  const NO = fn({ returns: 7 });
  const CASES = [
    ['add stored', {}, 'OnAdd', [], ['OnShareAdd']],
    ['add cancelled in the dialog', { shactrl: { OnShareAdd: fn({ returns: true }) } }, 'OnAdd', [], ['OnShareAdd']],
    ['add over the rule limit', { shactrl: { OnShareAdd: fn({ returns: false }), ErrorCode: OVER_MAX } }, 'OnAdd',
      [['netctrl', 'ALERT_OVER_MAX_RULE', 0]], ['OnShareAdd']],
    ['add failing with a duplicate', { shactrl: { OnShareAdd: fn({ returns: false }), ErrorCode: 183 } }, 'OnAdd',
      [['netctrl', 'ALERT_ADDRULE_ERROR', 0]], ['OnShareAdd']],
    ['add failing with no code', { shactrl: { OnShareAdd: fn({ returns: false }), ErrorCode: 0 } }, 'OnAdd',
      [['netctrl', 'ALERT_ADDRULE_ERROR', 0]], ['OnShareAdd']],
    // only false is a failed add: an answer of nothing or 0 shows no message, whatever the code
    ['add answered with nothing', { shactrl: { OnShareAdd: fn({ returns: undefined }), ErrorCode: OVER_MAX } }, 'OnAdd',
      [], ['OnShareAdd']],
    ['add answered 0', { shactrl: { OnShareAdd: fn({ returns: 0 }), ErrorCode: 183 } }, 'OnAdd', [], ['OnShareAdd']],
    ['edit with nothing selected', { shactrl: { GetSelectedRuleCount: fn({ returns: 0 }) } }, 'OnEdit',
      [['shactrl', 'ALERT_SELECT_EDIT_SHA', 0]], ['GetSelectedRuleCount']],
    ['edit with a negative count', { shactrl: { GetSelectedRuleCount: fn({ returns: -1 }) } }, 'OnEdit',
      [['shactrl', 'ALERT_SELECT_EDIT_SHA', 0]], ['GetSelectedRuleCount']],
    ['edit with two selected', { shactrl: { GetSelectedRuleCount: fn({ returns: 2 }) } }, 'OnEdit',
      [['shactrl', 'ALERT_EDITRULE_SELECT_ERROR', 0]], ['GetSelectedRuleCount']],
    ['edit with one selected', { shactrl: { GetSelectedRuleCount: fn({ returns: 1 }) } }, 'OnEdit',
      [], ['GetSelectedRuleCount', 'OnShareEdit']],
    ['delete with nothing selected', { shactrl: { GetSelectedRuleCount: fn({ returns: 0 }) } }, 'OnDel',
      [['shactrl', 'ALERT_SELECT_DEL_SHA', 0]], ['GetSelectedRuleCount']],
    ['delete three, Yes', { shactrl: { GetSelectedRuleCount: fn({ returns: 3 }) }, netctrl: { ShowMsgBox: YES } }, 'OnDel',
      [['netctrl', 'ALERT_DEL_RULE', 4]], ['GetSelectedRuleCount', 'OnShareDel']],
    ['delete one, No', { shactrl: { GetSelectedRuleCount: fn({ returns: 1 }) }, netctrl: { ShowMsgBox: NO } }, 'OnDel',
      [['netctrl', 'ALERT_DEL_RULE', 4]], ['GetSelectedRuleCount']],
    ['delete one, answered OK (not Yes)', { shactrl: { GetSelectedRuleCount: fn({ returns: 1 }) } }, 'OnDel',
      [['netctrl', 'ALERT_DEL_RULE', 4]], ['GetSelectedRuleCount']],
    ['disable sharing with no folder but rules selected',
      { shactrl: { GetSelectedFolderCount: fn({ returns: 0 }), GetSelectedRuleCount: fn({ returns: 2 }) } }, 'OnBlockFolder',
      [['shactrl', 'ALERT_SELECT_DEL_FOLDER_SHA', 0]], ['GetSelectedFolderCount']],
    ['disable sharing of two folders, Yes', { shactrl: { GetSelectedFolderCount: fn({ returns: 2 }) }, netctrl: { ShowMsgBox: YES } },
      'OnBlockFolder', [['netctrl', 'ALERT_DEL_FOLDER_SHA', 4]], ['GetSelectedFolderCount', 'OnBlockFolder']],
    ['disable sharing, No', { shactrl: { GetSelectedFolderCount: fn({ returns: 1 }) }, netctrl: { ShowMsgBox: NO } },
      'OnBlockFolder', [['netctrl', 'ALERT_DEL_FOLDER_SHA', 4]], ['GetSelectedFolderCount']],
  ];

  for (const [what, host, handler, want, made] of CASES) {
    test(`${what}: ${want.map((w) => `${w[0]}.${w[1]}`).join(', ') || 'no message'}`, async () => {
      const p = await open('EN_US', host);
      await p.eval(() => window.__kx.journal.splice(0));
      await p.eval((h) => window[h](), handler);
      const shown = await texts(p, want.map((w) => w[1]));
      assert.deepEqual(await boxes(p), want.map((w, i) => [w[0], shown[i], w[2]]));
      const calls = (await p.calls({ obj: 'shactrl' })).map((c) => c.member).filter((m) => m !== 'ShowMsgBox');
      assert.deepEqual(calls, made);
      assert.deepEqual(p.dialogs, []);
    });
  }
});

describe('sharing rules page: failures', () => {
  // [handler, the member that throws]
  const CASES = [
    ['OnAdd', 'OnShareAdd'],
    ['OnEdit', 'GetSelectedRuleCount'],
    ['OnDel', 'GetSelectedRuleCount'],
    ['OnBlockFolder', 'GetSelectedFolderCount'],
    ['OnUnload', 'Uninitialize'],
  ];
  for (const [handler, member] of CASES) {
    test(`${handler}: a failing ${member} is reported as [${handler}] and ends the handler`, async () => {
      const p = await open('EN_US', { shactrl: { [member]: fn({ throws: 'Access is denied.' }) } });
      await p.eval((h) => window[h](), handler);
      assert.deepEqual(p.dialogs, [{ type: 'alert', message: `[${handler}] Access is denied.` }]);
      const after = (await p.calls({ obj: 'shactrl' })).map((c) => c.member);
      assert.equal(after[after.length - 1], member);
    });
  }

  test('a failing question ends the deletion: nothing deleted', async () => {
    const p = await open('EN_US', {
      shactrl: { GetSelectedRuleCount: fn({ returns: 1 }) },
      netctrl: { ShowMsgBox: fn({ throws: 'busy' }) },
    });
    await p.eval(() => OnDel());
    assert.deepEqual(p.dialogs, [{ type: 'alert', message: '[OnDel] busy' }]);
    assert.ok(!(await p.callNames({ obj: 'shactrl' })).includes('shactrl.OnShareDel'));
  });
});

describe('sharing rules page: heading rows', () => {
  // Top paddings of [heading, command strip] of each row: the rule row's strip sits 9 px
  // down, the folder row's strip has none (only its heading has 2 px).
  for (const locale of LOCALES) {
    test(`${locale}: the top paddings of the two headings and their command strips`, async () => {
      const p = await open(locale);
      const rows = await p.eval(() => {
        const pad = (el) => getComputedStyle(el).paddingTop;
        return Array.from(document.querySelectorAll('.txtlink_03')).map((strip) => [pad(strip.previousElementSibling), pad(strip)]);
      });
      assert.deepEqual(rows, [['11px', '9px'], ['2px', '0px']]);
    });
  }
});
