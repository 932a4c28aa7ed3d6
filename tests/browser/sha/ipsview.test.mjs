// The intrusion prevention page (IPSVIEW.HTM with js/ipsview.js) against the host double:
// the list and the captions handed to Update, and the two failure reports.

/* global OnUnload, g_ipslist_cats, g_ipslist_cols, g_ipslist_flags, g_ipslist_widths -- the page's own globals, named in functions that run in the page */

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, hostWith, fn, LOCALES } from '../lib/harness.mjs';
import { layoutValue } from '../lib/inventory.mjs';
import { sourceArray } from './source.mjs';

function open(locale, host = {}) {
  return openPage(`${locale}/IPSVIEW.HTM`, { host: hostWith(host) });
}

describe('intrusion prevention page', () => {
  for (const locale of LOCALES) {
    test(`${locale}: Initialize, title, the list, then Update with the status and category captions`, async () => {
      const p = await open(locale);
      const g = await p.eval(() => ({ cols: g_ipslist_cols, widths: g_ipslist_widths, flags: g_ipslist_flags, cats: g_ipslist_cats }));
      assert.deepEqual(g.widths, layoutValue(locale, 'IPSVIEW.HTM', 'g_ipslist_widths'));
      assert.deepEqual([g.cols.length, g.flags.length, g.cats.length], [4, 2, 6]);
      for (const [name, got] of [['g_ipslist_cols', g.cols], ['g_ipslist_flags', g.flags], ['g_ipslist_cats', g.cats]]) {
        assert.deepEqual(got, sourceArray(locale, 'IPSVIEW.HTM', name), name);
      }
      const calls = await p.calls({ obj: 'ipsctrl' });
      assert.deepEqual(calls.map((c) => [c.member, c.args]), [
        ['Initialize', ['[document ipsview.htm]']],
        ['SetTitle', ['Kestrix']],
        ['CreateIpsList', ['[DIV#div_ipslist]', g.cols, g.widths]],
        ['Update', [g.flags, g.cats]],
      ]);
      // no message of its own, no size request, no other controller used
      assert.deepEqual(p.dialogs, []);
      const others = (await p.calls()).filter((c) => c.obj !== 'ipsctrl' && !/^Get\w+Ctrl$/.test(c.member));
      assert.deepEqual(others, []);
    });
  }

  test('EN_US captions', async () => {
    const p = await open('EN_US');
    assert.deepEqual(await p.eval(() => [g_ipslist_cols, g_ipslist_flags, g_ipslist_cats]), [
      ['Name', 'Status', 'Rule Type', 'Description'],
      ['Enabled', 'Disabled'],
      ['Unknown', 'Scanning', 'Virus', 'Worm', 'Trojan horse', 'Spyware'],
    ]);
  });

  // [failing member, calls after which the load stops]
  for (const [member, last] of [['Initialize', 'Initialize'], ['CreateIpsList', 'CreateIpsList'], ['Update', 'Update']]) {
    test(`a failing ${member} is reported as [OnLoad] and ends the load`, async () => {
      const p = await open('EN_US', { ipsctrl: { [member]: fn({ throws: 'The list could not be made.' }) } });
      assert.deepEqual(p.dialogs, [{ type: 'alert', message: '[OnLoad] The list could not be made.' }]);
      const names = (await p.calls({ obj: 'ipsctrl' })).map((c) => c.member);
      assert.equal(names[names.length - 1], last);
    });
  }

  test('a failing Uninitialize is reported as [OnUnload]', async () => {
    const p = await open('EN_US', { ipsctrl: { Uninitialize: fn({ throws: 'late' }) } });
    await p.eval(() => OnUnload());
    assert.deepEqual(p.dialogs, [{ type: 'alert', message: '[OnUnload] late' }]);
  });
});
