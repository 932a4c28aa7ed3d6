// The network rules page and its two dialogs in each locale, against the host double: the
// load steps, the locale's captions and titles, and the layout values that differ by locale.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, hostWith, RUN_LOCALES } from '../lib/harness.mjs';
import { layoutValue } from '../lib/inventory.mjs';
import { TEXT, LAYOUT, since } from './net.mjs';

const openView = (locale) => openPage(`${locale}/NETVIEW.HTM`, { host: hostWith({}) });
const shown = (p, id) => p.page.locator(`#${id}`).isVisible();
const openDialog = (page, external, locale) =>
  openPage(`${locale}/${page.toUpperCase()}.HTM`, { host: hostWith({ external }, page) });

describe('network rules page in each locale', () => {
  for (const locale of RUN_LOCALES) {
    test(`${locale}: the lists are built and filled in order, with the locale's captions`, async () => {
      const p = await openView(locale);
      const t = TEXT[locale];
      const calls = (await p.journal()).filter((e) => e.from === 'netview.htm' && ['call', 'set'].includes(e.type) && e.obj === 'netctrl');
      assert.deepEqual(calls.map((e) => [e.type, e.member, e.type === 'set' ? e.value : e.args]), [
        ['call', 'Initialize', ['[document netview.htm]']],
        ['call', 'SetTitle', ['Kestrix']],
        ['set', 'NetAddPortPage', 'netaddport.htm'],
        ['set', 'NetAddIpPage', 'netaddip.htm'],
        ['call', 'CreatePortList', ['[DIV#div_portlist]', t.portCols,
          layoutValue(locale, 'NETVIEW.HTM', 'g_portlist_widths')]],
        ['call', 'CreateIPList', ['[DIV#div_iplist]', t.ipCols,
          layoutValue(locale, 'NETVIEW.HTM', 'g_iplist_widths')]],
        ['call', 'Update', [t.actions]],
      ]);
      // The six controllers come first, from the bootstrap.
      assert.deepEqual((await p.callNames({ obj: 'external' })).length, 6);
      const text = await p.page.evaluate(() => document.body.innerText);
      for (const s of [...t.headings, ...t.commands]) assert.ok(text.includes(s), `${locale} shows "${s}"`);
      assert.equal(await p.page.title(), 'Kestrix');
      assert.deepEqual(p.dialogs, []);
      assert.deepEqual(p.errors, []);
    });
  }
});

describe('port rule dialog in each locale', () => {
  for (const locale of RUN_LOCALES) {
    test(`${locale}: window size, load steps, add title and layout`, async () => {
      const p = await openDialog('netaddport', { RulePort: '', RuleProtocol: 0, RuleAction: 1 }, locale);
      assert.deepEqual(await since(p), [
        'call external.SetWindowSize',
        'call external.Initialize',
        'call external.SetTitle',
        'get external.RulePort',
        'get external.RuleProtocol',
        'get external.RuleAction',
        'get external.AddFlag',
      ]);
      const calls = await p.calls();
      assert.deepEqual(calls[0].args, layoutValue(locale, 'NETADDPORT.HTM'));
      assert.deepEqual(calls[2].args, ['Kestrix']);
      assert.equal(await shown(p, 'title_add'), true);
      assert.equal(await shown(p, 'title_edit'), false);
      const t = TEXT[locale];
      assert.equal(await p.page.locator('#title_add').innerText(), t.port.add);
      const body = await p.page.evaluate(() => document.body.innerText);
      for (const s of [t.port.label, ...t.actions, ...t.buttons]) assert.ok(body.includes(s), `${locale} shows "${s}"`);
      const L = LAYOUT[locale];
      const widths = await p.page.evaluate(() => [
        document.all.rule_action.style.width,
        document.all.rule_port.maxLength,
        document.all.rule_port.style.width,
      ]);
      assert.deepEqual(widths, [`${L.portSelect}px`, 5, '40px']);
      const cell = await p.page.evaluate(() => document.all.chk_tcp.parentNode.parentNode.cells[0].width);
      assert.equal(cell, String(L.protoCell));
      assert.deepEqual(await p.page.evaluate(() => [document.all.chk_tcp.checked, document.all.chk_udp.checked, document.all.rule_port.value, document.all.rule_action.value]), [false, false, '', '1']);
      assert.deepEqual(p.dialogs, []);
    });
  }
});

describe('IP rule dialog in each locale', () => {
  for (const locale of RUN_LOCALES) {
    test(`${locale}: window size, load steps, add title and layout`, async () => {
      const p = await openDialog('netaddip', { RuleType: 0, RuleAction: 1 }, locale);
      assert.deepEqual(await since(p), [
        'call external.SetWindowSize',
        'call external.Initialize',
        'call external.SetTitle',
        'get external.RuleType',
        'get external.RuleAction',
        'get external.AddFlag',
        'call external.CreateIpCtrls',
        'set external.RuleType=2',
      ]);
      const calls = await p.calls();
      assert.deepEqual(calls[0].args, layoutValue(locale, 'NETADDIP.HTM'));
      assert.deepEqual(calls[3].args, ['[DIV#div_ipstart]', '[DIV#div_ipend]']);
      const t = TEXT[locale];
      assert.equal(await p.page.locator('#title_add').innerText(), t.ip.add);
      assert.equal(await p.page.locator('#title_edit').isVisible(), false);
      const options = await p.page.evaluate(() => [...document.all.rule_type.options].map((o) => [o.value, o.text]));
      assert.deepEqual(options, [['2', t.ip.types[0]], ['3', t.ip.types[1]]]);
      assert.ok((await p.page.evaluate(() => document.all.txt_start.innerText)).includes(t.ip.start));
      const L = LAYOUT[locale];
      const layout = await p.page.evaluate(() => ({
        typeCell: document.all.rule_type.parentNode.parentNode.cells[0].width,
        startCell: document.all.tr_ipstart.cells[0].width,
        selects: [document.all.rule_type.style.width, document.all.rule_action.style.width],
        fields: [document.all.div_ipstart.style.width, document.all.div_ipend.style.width],
      }));
      assert.deepEqual(layout, {
        typeCell: String(L.typeCell),
        startCell: String(L.startCell),
        selects: [`${L.ipSelect}px`, `${L.ipSelect}px`],
        fields: [`${L.ipField}px`, `${L.ipField}px`],
      });
      assert.deepEqual(p.dialogs, []);
    });
  }
});
