// The program rule pages of each locale: the layout values that differ by locale (name,
// label and drop-down widths, the Browse control, the hash option's block), the captions of
// the action drop-downs, and the text decoded in the page's character set.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { LOCALES } from '../lib/harness.mjs';
import { openAppView, openAppAdd, openAppEdit } from './app.mjs';

// [rule_name width, select width, label cell width, Browse: "image" or the button's caption]
const ADD = {
  EN_US: ['160px', '120px', '101px', 'image'],
  ES_LA: ['144px', '120px', '101px', 'Examinar..'],
  PT_BR: ['144px', '120px', '115px', 'Procurar..'],
  JP_JP: ['160px', '130px', '91px', 'image'],
  KO_KR: ['170px', '130px', '91px', 'image'],
};
// [app_name width, select width, label cell width]
const EDIT = {
  EN_US: ['240px', '169px', '101px'],
  ES_LA: ['216px', '169px', '101px'],
  PT_BR: ['220px', '169px', '115px'],
  JP_JP: ['245px', '179px', '91px'],
  KO_KR: ['245px', '179px', '91px'],
};

// The declared widths of a dialog's name element, drop-down and its label cell, and the
// drop-down's captions.
function layout(p, nameId) {
  return p.eval((id) => {
    const sel = document.all.rule_action;
    const cell = sel.parentNode.parentNode.cells[0];
    const browse = document.querySelector('a[onclick^="g_appadd.OnFind()"]');
    return {
      widths: [document.all[id].style.width, sel.style.width, cell.style.width],
      browse: browse ? (browse.getElementsByTagName('img').length ? 'image' : browse.innerText) : null,
      options: Array.from(sel.options, (o) => [o.value, o.text]),
      text: document.body.innerText,
    };
  }, nameId);
}

function assertDecoded(text) {
  assert.doesNotMatch(text, /\uFFFD|Ã|Â|ã‚/, 'text decoded in the page\'s character set');
}

describe('program rule pages by locale', () => {
  for (const locale of LOCALES) {
    test(`${locale}: add and edit dialogs, program rules page`, async () => {
      let p = await openAppAdd(locale);
      try {
        const l = await layout(p, 'rule_name');
        assert.deepEqual([...l.widths, l.browse], ADD[locale]);
        assert.deepEqual(l.options.map((o) => o[0]), ['0', '1']);
        assertDecoded(l.text);
        // JP_JP: the name starts empty; elsewhere with a non-breaking space
        assert.equal(await p.eval(() => document.all.rule_name.innerText), locale === 'JP_JP' ? '' : '\u00a0');
      } finally {
        await p.close();
      }

      p = await openAppEdit(locale, { external: { AppName: 'n', AppExeName: 'e', AppPath: 'p', AppVersion: 'v', AppCompany: 'c', RuleAction: 0 } });
      try {
        const l = await layout(p, 'app_name');
        assert.deepEqual(l.widths, EDIT[locale]);
        assert.deepEqual(l.options.map((o) => o[0]), ['0', '1']);
        assertDecoded(l.text);
      } finally {
        await p.close();
      }

      p = await openAppView(locale);
      try {
        const v = await p.eval(() => {
          const box = document.all.chk_hash;
          return {
            alone: box.parentNode.childNodes.length === 1 && box.parentNode.style.cssFloat === 'left',
            doctype: !!document.doctype,
            text: document.body.innerText,
          };
        });
        assert.equal(v.alone, locale === 'JP_JP', 'the check box stands alone in a float in JP_JP only');
        assert.equal(v.doctype, locale === 'ES_LA', 'only the ES_LA page declares its document type');
        assertDecoded(v.text);
      } finally {
        await p.close();
      }
    });
  }
});
