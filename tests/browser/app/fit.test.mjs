// The program rule pages of each locale keep their content inside their frames: the add
// dialog's Browse control inside the dialog's panel, the edit dialog's detail area inside the
// program box, the program list's border inside the main window's frame, and a check box
// apart from its caption. (Whether texts fit depends on the faces; the gallery, which has the
// console's faces, checks that.)
//
// The console's engine shows these pages in quirks mode, where a width or height counts the
// padding and border inside it; the pages say so (box-sizing) where the difference would push
// content out of its frame.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { LOCALES } from '../lib/harness.mjs';
import { openAppView, openAppAdd, openAppEdit } from './app.mjs';

// The right edge of the white panel of a 420-pixel dialog: the frame image's 8-pixel band,
// its light line and the panel's own line leave 10 pixels on the right.
const PANEL_RIGHT = 420 - 10;

// The width of the main window's inner frame that shows the program rules page.
const FRAME_WIDTH = 432;

// Pixels between a check box and the first glyph of its caption.
function captionGap(p, selector) {
  return p.eval((sel) => {
    const box = document.querySelector(sel);
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    let n;
    while ((n = walker.nextNode())) {
      if (!(box.compareDocumentPosition(n) & Node.DOCUMENT_POSITION_FOLLOWING)) continue;
      const text = n.nodeValue.replace(/^[\s\u00a0]+/, '');
      if (!text) continue;
      const r = document.createRange();
      const start = n.nodeValue.length - text.length;
      r.setStart(n, start);
      r.setEnd(n, start + 1);
      return r.getBoundingClientRect().left - box.getBoundingClientRect().right;
    }
    return null;
  }, selector);
}

describe('program rule pages: content inside its frames', () => {
  for (const locale of LOCALES) {
    test(`${locale}: add dialog, edit dialog, program rules page`, async () => {
      let p = await openAppAdd(locale);
      try {
        const right = await p.eval(() => {
          const link = document.querySelector('a[onclick^="g_appadd.OnFind()"]');
          const img = link.getElementsByTagName('img')[0];
          return (img || link).getBoundingClientRect().right;
        });
        assert.ok(right <= PANEL_RIGHT, `${locale}: the Browse control ends at ${right}, past the panel's edge at ${PANEL_RIGHT}`);
      } finally {
        await p.close();
      }

      p = await openAppEdit(locale, {
        external: {
          AppName: 'n',
          AppExeName: 'e.exe',
          AppPath: 'C:\\' + 'a very long folder name\\'.repeat(8) + 'e.exe',
          AppVersion: 'v',
          AppCompany: 'c',
          RuleAction: 0,
        },
      });
      try {
        const l = await p.eval(() => {
          const area = document.all.app_path.parentNode.parentNode;
          const box = area.parentNode;
          return {
            area: area.getBoundingClientRect().right,
            inner: box.getBoundingClientRect().right - parseFloat(getComputedStyle(box).borderRightWidth),
            scrolls: area.scrollWidth > area.clientWidth,
          };
        });
        assert.ok(l.area <= l.inner, `${locale}: the detail area ends at ${l.area}, past the program box at ${l.inner}`);
        assert.ok(l.scrolls, `${locale}: a long path is reached with the scroll bar`);
      } finally {
        await p.close();
      }

      p = await openAppView(locale);
      try {
        const v = await p.eval(() => {
          const list = document.all.div_applist.getBoundingClientRect();
          const jp = document.all.chk_hash.parentNode;
          return {
            list: [list.right, list.height],
            olderPadding: jp.style.cssFloat === 'left' ? /_padding:\s*2px 0 0 0/.test(jp.getAttribute('style')) : null,
          };
        });
        assert.deepEqual(v.list, [FRAME_WIDTH, 182], `${locale}: the list with its border is 432 x 182`);
        if (locale === 'JP_JP') assert.equal(v.olderPadding, true, 'the check box block carries the option block\'s older-engine padding');
        const gap = await captionGap(p, 'input[name=chk_hash]');
        assert.ok(gap >= 3, `${locale}: the hash check box is ${gap} px from its caption`);
      } finally {
        await p.close();
      }
    });
  }
});
