// The simulator's drawn controls in every locale, in the preview: an address control shows a
// full address whole inside its placeholder, in the narrowest placeholder a page gives; a list
// control draws no frame of its own inside the page's framed placeholder, gives every column
// the width the page asked and the last one the room left over, and shows every column
// caption whole where the page's width allows it.

/* global OnRuleTypeChange -- the page's own globals, named in functions that run in the page */

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { RUN_LOCALES } from '../lib/harness.mjs';
import { openPreview, waitFor } from './preview.mjs';

// Opens `page` as the console would and returns its frame once its controls are drawn.
async function shown(tp, locale, page, mode, ready) {
  await tp.page.evaluate((s) => window.__kestrixHost.show(s).then(() => undefined),
    { locale, page: `${page}.HTM`, mode, level: 0, ips: true, day: '2009-06-15' });
  const re = new RegExp(`/23/${locale}/${page}\\.htm$`, 'i');
  const frame = await waitFor(page, () => tp.page.frames().find((f) => re.test(f.url())));
  await waitFor(`${page}: its controls`, () => frame.evaluate(ready).catch(() => false));
  return frame;
}

// Every address field of the page filled with the widest address, then measured.
function fillAddresses(ids) {
  return ids.map((id) => {
    const ph = document.getElementById(id);
    const fields = Array.from(ph.shadowRoot.querySelectorAll('input'));
    for (const f of fields) f.value = '255';
    const box = ph.shadowRoot.querySelector('[part=ip]').getBoundingClientRect();
    const cell = ph.getBoundingClientRect();
    return {
      id,
      fields: fields.length,
      hidden: fields.filter((f) => f.scrollWidth > f.clientWidth).length,
      inside: box.left >= cell.left - 0.5 && box.right <= cell.right + 0.5,
    };
  });
}

// The lists of the page: [id, own frame width, column widths, list width, captions cut].
function listsOf() {
  return Array.from(document.querySelectorAll('.box_fw')).filter((ph) => ph.shadowRoot).map((ph) => {
    const list = ph.shadowRoot.querySelector('[part=list]');
    const th = Array.from(ph.shadowRoot.querySelectorAll('th'));
    return {
      id: ph.id,
      frame: getComputedStyle(list).borderRightWidth,
      cols: th.map((t) => Math.round(t.getBoundingClientRect().width)),
      width: list.clientWidth,
      cut: th.filter((t) => t.scrollWidth > t.clientWidth).map((t) => t.textContent),
      inside: ph.getBoundingClientRect().right <= document.documentElement.clientWidth,
    };
  });
}

// Column captions that a width the page must give cuts: the EN_US log list hands "Port
// Number" a 50 px column.
const CUT_BY_THE_PAGE = { EN_US: ['Port Number'] };

describe('the simulator\'s drawn controls', () => {
  for (const locale of RUN_LOCALES) {
    test(`${locale}: a full address shows whole in every address control; lists framed once, filled to their width`, async () => {
      const tp = await openPreview(`locale=${locale}&level=0`);
      const ip = await shown(tp, locale, 'NETADDIP', 'add', () => !!document.getElementById('div_ipend').shadowRoot);
      await ip.evaluate(() => {
        document.all.rule_type.value = '3';
        OnRuleTypeChange();
      });
      // every pick reopens the console: each dialog is measured while it is open
      const fields = await ip.evaluate(fillAddresses, ['div_ipstart', 'div_ipend']);
      const sha = await shown(tp, locale, 'SHAADD', 'add', () => !!document.getElementById('div_ip').shadowRoot);
      fields.push(...await sha.evaluate(fillAddresses, ['div_ip']));
      assert.deepEqual(fields, ['div_ipstart', 'div_ipend', 'div_ip'].map((id) => ({ id, fields: 4, hidden: 0, inside: true })));

      const lists = [];
      for (const page of ['NETVIEW', 'SHAVIEW', 'IPSVIEW', 'LOGVIEW']) {
        const f = await shown(tp, locale, page, undefined, () => document.querySelectorAll('.box_fw').length > 0 &&
          Array.from(document.querySelectorAll('.box_fw')).every((ph) => ph.shadowRoot && ph.shadowRoot.querySelector('tbody tr')));
        const widths = await f.evaluate(() => Array.from(document.querySelectorAll('.box_fw script')).map((s) => {
          const m = /_widths = (\[[^\]]*\])/.exec(s.text);
          return JSON.parse(m[1]);
        }));
        for (const [i, l] of (await f.evaluate(listsOf)).entries()) lists.push({ page, asked: widths[i], ...l });
      }
      assert.equal(lists.length, 6);
      for (const l of lists) {
        const what = `${locale} ${l.page} ${l.id}`;
        assert.equal(l.frame, '0px', `${what}: the placeholder is the frame`);
        assert.ok(l.inside, `${what}: the placeholder's frame inside the window`);
        const n = l.asked.length;
        assert.deepEqual(l.cols.slice(0, n - 1), l.asked.slice(0, n - 1), `${what}: the widths the page asked`);
        assert.equal(l.cols.reduce((a, b) => a + b, 0), Math.max(l.width, l.asked.reduce((a, b) => a + b, 0)), `${what}: the last column fills the list`);
        assert.deepEqual(l.cut, l.page === 'LOGVIEW' ? CUT_BY_THE_PAGE[locale] || [] : [], `${what}: captions cut`);
      }
      assert.deepEqual(tp.errors, []);
    });
  }
});
