// Dialogs are modal to the page that opened them: a failed OnOk in a dialog whose page leaves
// the failure to its opener closes the dialog, and the opener's call (OnAdd, OnPortAdd)
// answers false with the dialog's ErrorCode, so that the list page shows its message. A
// dialog whose page reports the failure itself stays open with the page's message.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { openPreview, mainReady, waitFor, windowFrame, hostLog } from './preview.mjs';

import { VD_ERROR_OVER_MAX_RULE as OVER_MAX, ERROR_ALREADY_EXISTS as EXISTS } from '../../../host/sim/constants.js';

// tab: the main window's tab of the list page; handler: the list page's function that opens
// the dialog; dialog: its page object kind; code: the ErrorCode of the failed OnOk;
// message: the catalogue name of the message the list page (or the dialog) shows; closes:
// whether the dialog closes; answer: the opener's call that answers false.
const CASES = [
  { tab: 0, handler: 'OnAdd', dialog: 'appadd.htm', code: OVER_MAX, message: 'ALERT_OVER_MAX_RULE', closes: true, answer: 'OnAdd' },
  { tab: 0, handler: 'OnAdd', dialog: 'appadd.htm', code: 5, message: 'ALERT_ADDRULE_ERROR', closes: true, answer: 'OnAdd' },
  { tab: 1, handler: 'OnPortAdd', dialog: 'netaddport.htm', code: EXISTS, message: 'ALERT_ALREADYEXISTS', closes: true, answer: 'OnPortAdd' },
  { tab: 1, handler: 'OnPortAdd', dialog: 'netaddport.htm', code: OVER_MAX, message: 'ALERT_OVER_MAX_RULE', closes: true, answer: 'OnPortAdd' },
  // this page shows the failure itself: the dialog stays open and its opener hears nothing
  { tab: 2, handler: 'OnAdd', dialog: 'shaadd.htm', code: 5, closes: false, quiet: 'OnShareAdd' },
];

describe('modal dialogs: a failed OnOk reaches the page that shows its message', () => {
  for (const c of CASES) {
    test(`${c.dialog} opened by ${c.handler}, OnOk fails with ${c.code}`, async () => {
      const tp = await openPreview('locale=EN_US&level=0');
      const main = await mainReady(tp);
      await main.evaluate((n) => document.all.a_menu[n].click(), c.tab);
      const inner = await waitFor('the tab page', async () => {
        const f = main.childFrames()[0];
        const ok = f && (await f.evaluate((h) => typeof window[h] === 'function', c.handler).catch(() => false));
        return ok ? f : null;
      });
      await inner.evaluate((h) => setTimeout(() => window[h](), 0), c.handler);
      const dlg = await waitFor('the dialog', () => windowFrame(tp, 'dialog', c.dialog));
      await dlg.waitForFunction(() => window.external && typeof window.external.OnOk === 'function');
      await tp.eval((code) => window.__kestrixHost.faults.add({ object: '*', member: 'OnOk', mode: 'fail', code }), c.code);
      if (c.quiet) {
        assert.equal(await dlg.evaluate(() => window.external.OnOk()), false);
        await new Promise((r) => setTimeout(r, 300));
        const calls = (await hostLog(tp, { member: c.quiet })).filter((e) => e.how === 'call');
        assert.deepEqual(calls.map((e) => String(e.result)), ['true'], `${c.quiet} is not answered again`);
      } else {
        const expected = await inner.evaluate((m) => window[m], c.message);
        await dlg.evaluate(() => setTimeout(() => window.external.OnOk(), 0));
        const box = await waitFor('the message', () => tp.eval(() => window.__kestrixHost.messageBoxes.find((b) => b.answer !== null) || null));
        assert.ok(box.text.startsWith(expected), `${JSON.stringify(box.text)} is the message ${c.message} (${JSON.stringify(expected)})`);
      }
      const open = await tp.eval((d) => window.__kestrixHost.windows.windows.some((w) => w.kind === 'dialog' && w.page === d && w.state !== 'closed'), c.dialog);
      assert.equal(open, !c.closes, c.closes ? 'the dialog closed' : 'the dialog stays open');
      if (c.answer) {
        const calls = (await hostLog(tp, { member: c.answer })).filter((e) => e.how === 'call');
        assert.deepEqual(calls.map((e) => String(e.result)), ['true', 'false'], `${c.answer}: opened, then answered false`);
      }
    });
  }
});
