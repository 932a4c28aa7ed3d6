// The log pages' command links against the host double: every link "#" runs its handler and
// cancels the browser's own action, so that a click never navigates the window to "#",
// whatever the host answers; and the pages render in the engine's old document mode (no
// document type), as the console shows them.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { fn, RUN_LOCALES } from '../lib/harness.mjs';
import { openLogPage } from './log.mjs';

// [page, link selector, host call it makes, the answering member's object]
const LINKS = [
  ['LOGVIEW.HTM', '.btn3 a', 'logctrl.Update', 'logctrl', 'Update'],
  ['LOGVIEW.HTM', '#div_loglist ~ div a', 'logctrl.OnLogConfig', 'logctrl', 'OnLogConfig'],
  ['LOGCONFIG.HTM', '.close a', 'external.OnCancel', 'external', 'OnCancel'],
  ['LOGCONFIG.HTM', '.btn li:nth-child(1) a', 'external.OnOk', 'external', 'OnOk'],
  ['LOGCONFIG.HTM', '.btn li:nth-child(2) a', 'external.OnCancel', 'external', 'OnCancel'],
  ['LOGDETAIL.HTM', '.close a', 'external.OnCancel', 'external', 'OnCancel'],
  ['LOGDETAIL.HTM', '.btn a', 'external.OnOk', 'external', 'OnOk'],
];

// What the host answers to the link's call: a truth value, nothing at all, or a number.
const ANSWERS = [true, false, undefined, 0];

describe('log pages: command links', () => {
  for (const locale of RUN_LOCALES) {
    for (const page of ['LOGVIEW.HTM', 'LOGCONFIG.HTM', 'LOGDETAIL.HTM']) {
      test(`${locale} ${page}: every link runs its handler and cancels the navigation to "#", whatever the host answers`, async () => {
        const links = LINKS.filter((l) => l[0] === page);
        for (const answer of ANSWERS) {
          const overrides = {};
          for (const [, , , obj, member] of links) {
            overrides[obj] = { ...(overrides[obj] || {}), [member]: fn({ returns: answer }) };
          }
          const p = await openLogPage(locale, page, overrides);
          try {
            const got = await p.eval(() => ({ mode: document.compatMode, hrefs: document.querySelectorAll('a[href="#"]').length }));
            assert.equal(got.mode, 'BackCompat', 'no document type: the old document mode');
            assert.equal(got.hrefs, links.length, 'every link "#" of the page is in the table');
            for (const [, selector, call] of links) {
              const seq = (await p.journal()).length;
              const cancelled = await p.eval((s) => {
                const a = document.querySelector(s);
                const href = location.href;
                const go = a.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, view: window }));
                return { cancelled: !go, moved: location.href !== href };
              }, selector);
              const made = (await p.journal()).slice(seq).filter((e) => e.type === 'call').map((e) => `${e.obj}.${e.member}`);
              const what = `${selector} answered ${answer}`;
              assert.ok(made.includes(call), `${what}: ${call} in ${made.join()}`);
              assert.deepEqual(cancelled, { cancelled: true, moved: false }, what);
            }
            assert.deepEqual(p.dialogs, []);
          } finally {
            await p.close();
          }
        }
      });
    }
  }
});
