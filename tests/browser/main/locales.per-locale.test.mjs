// The main window of each locale against the host double: markup, texts,
// window size, character set, and the tab classes while switching tabs.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { RUN_LOCALES } from '../lib/harness.mjs';
import { browserCharset, layoutValue } from '../lib/inventory.mjs';
import { LOCALE, PAGES, openMain, tabs } from './main.mjs';

describe('main window in each locale', () => {
  for (const locale of RUN_LOCALES) {
    const L = LOCALE[locale];

    test(`${locale}: markup, texts, size and character set`, async () => {
      const p = await openMain(locale);
      const got = await p.eval(() => {
        const text = (el) => el && el.innerText.replace(/\s+/g, ' ').trim();
        const q = (s) => document.querySelector(s);
        const items = Array.from(q('ul.menu').children);
        const frame = q('iframe[name=frm_view]');
        return {
          title: document.title,
          charset: document.characterSet,
          mode: document.compatMode,
          caption: text(q('.w504_top .title')),
          block: q('ul.menu').parentElement.className,
          list: q('ul.menu').className,
          items: items.map((li) => li.className),
          itemIds: items.map((li) => li.id),
          anchors: items.map((li) => li.firstElementChild.id),
          tabs: items.map((li) => text(li)),
          heading: text(q('.main_title')),
          desc: text(q('.main_title_sub')),
          descStyle: [q('.main_title_sub').style.fontFamily, q('.main_title_sub').style.fontSize],
          logs: text(q('.logView a')),
          close: text(q('.w504_bt .btn a')),
          frame: [frame.width, frame.height, frame.getAttribute('frameborder'), frame.getAttribute('src')],
          guard: document.body.onkeydown && document.body.onkeydown.name,
          whitespace: Array.from(q('ul.menu').childNodes).filter((n) => n.nodeType !== 1).length,
        };
      });
      assert.deepEqual(got, {
        title: 'Kestrix',
        charset: browserCharset(locale), // EN_US's "en" names no set: the default applies
        mode: 'BackCompat',
        caption: 'Kestrix',
        block: L.block,
        list: L.list,
        items: L.items,
        itemIds: ['', '', '', 'menu_ips', ''],
        anchors: ['a_menu', 'a_menu', 'a_menu', 'a_menu', 'a_menu'],
        tabs: L.tabs,
        heading: L.heading,
        desc: L.desc,
        descStyle: L.subStyle ? ['Tahoma', '11px'] : ['', ''],
        logs: L.logs,
        close: L.close,
        frame: [String(layoutValue(locale, 'MAIN.HTM', 'frm_view', 'width')), String(L.frameHeight), '0', 'about:blank'],
        guard: 'common_onkeydown',
        whitespace: 0,
      });
      const size = (await p.calls({ obj: 'external', member: 'SetWindowSize' })).map((c) => c.args);
      assert.deepEqual(size, [L.size]);
      assert.deepEqual(p.dialogs, []);
      assert.deepEqual(p.errors, []);
    });

    test(`${locale}: tab classes while switching through every tab`, async () => {
      const p = await openMain(locale);
      await p.waitForFrame('frm_view', /appview\.htm$/i);
      const expected = ['', '', '', '', ''];
      expected[0] = L.on[0];
      assert.deepEqual((await tabs(p)).map((t) => t.cls), expected, 'at start');
      let current = 0;
      for (const next of [3, 1, 4, 2, 0, 4, 3, 0]) {
        await p.page.click(`#a_menu >> nth=${next}`);
        await p.waitForFrame('frm_view', new RegExp(`${PAGES[next]}$`, 'i'));
        expected[current] = L.off[current];
        expected[next] = L.on[next];
        current = next;
        assert.deepEqual(
          (await tabs(p)).map((t) => t.cls),
          expected,
          `after selecting tab ${next}`,
        );
      }
    });
  }

});
