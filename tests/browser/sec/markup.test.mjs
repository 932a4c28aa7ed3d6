// The Security Level page's document in every locale: no document type declaration (the
// page runs in quirks mode, as the console's engine shows it), and the allow check box
// apart from its caption.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { LOCALES } from '../lib/harness.mjs';
import { open } from './secview.mjs';

describe('security level page: document and check box', () => {
  for (const locale of LOCALES) {
    test(`${locale}: no document type, quirks mode, the check box 3 px or more from its caption`, async () => {
      const tp = await open(locale, { SecLevel: 0 });
      const got = await tp.child().evaluate(() => {
        const box = document.all.checkbox_allow;
        const caption = document.createRange();
        caption.selectNodeContents(document.all.span_allow);
        return {
          doctype: !!document.doctype,
          mode: document.compatMode,
          gap: caption.getBoundingClientRect().left - box.getBoundingClientRect().right,
        };
      });
      assert.equal(got.doctype, false, `${locale}: the page declares a document type`);
      assert.equal(got.mode, 'BackCompat');
      assert.ok(got.gap >= 3, `${locale}: the check box is ${got.gap} px from its caption`);
    });
  }
});
