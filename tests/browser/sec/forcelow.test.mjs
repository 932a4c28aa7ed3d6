// The Security Level page against the host double: the forced-Low rule (a refused move, reports
// while its message is up, a failing message box, forced Low at load) and the allow-outbound
// option.

/* global ALERT_FORCE_LOW, g_secview_showmsgbox -- the page's own globals, named in functions that run in the page */

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { fn } from '../lib/harness.mjs';
import { open, shown, presentation, START, reports, writes } from './secview.mjs';

describe('security level page: forced Low', () => {
  test('a move away from Low is refused with one message and Low is written back', async () => {
    const tp = await open('EN_US', { SecLevel: 2, IsForceLow: fn({ returns: true }) });
    assert.deepEqual(await shown(tp), presentation('EN_US', 2));
    await tp.invoke('secctrl', 'OnLevelChange', 1);
    const text = await tp.child().evaluate(() => ALERT_FORCE_LOW);
    assert.equal(text, 'To prevent a conflict with your system environment, the security level will be automatically changed to Low.');
    assert.deepEqual((await tp.calls({ member: 'ShowMsgBox' })).map((e) => e.args), [[text, 0]]);
    assert.deepEqual(await writes(tp, 'SecLevel'), [2]);
    assert.deepEqual(await shown(tp), presentation('EN_US', 2));
    assert.deepEqual(await reports(tp), [2]);
    // The host then reports Low: shown and reported, no message.
    await tp.invoke('secctrl', 'OnLevelChange', 2);
    assert.deepEqual(await reports(tp), [2, 2]);
    assert.equal((await tp.calls({ member: 'ShowMsgBox' })).length, 1);
    // An unknown level is refused as well.
    await tp.invoke('secctrl', 'OnLevelChange', 3);
    assert.equal((await tp.calls({ member: 'ShowMsgBox' })).length, 2);
    assert.deepEqual(await reports(tp), [2, 2]);
    assert.deepEqual(tp.dialogs, []);
  });

  test('reports that arrive while the message is up are dropped; the flag is down before the write', async () => {
    // The host reports two more moves while its message box is modal, and records whether
    // the page still held its flag when Low was written.
    const tp = await open('EN_US', {
      SecLevel: 2,
      IsForceLow: fn({ returns: true }),
      ShowMsgBox: fn({
        script: `kx.state.secctrl.OnLevelChange(0); kx.state.secctrl.OnLevelChange(1);
          var w = window; kx.flagDuring = w.frames.frm_view ? w.frames.frm_view.g_secview_showmsgbox : w.g_secview_showmsgbox;
          return 1;`,
      }),
    });
    await tp.invoke('secctrl', 'OnLevelChange', 0);
    assert.equal((await tp.calls({ member: 'ShowMsgBox' })).length, 1);
    assert.equal(await tp.eval(() => window.__kx.flagDuring), true);
    assert.deepEqual(await writes(tp, 'SecLevel'), [2]);
    assert.deepEqual(await reports(tp), [2]);
    assert.deepEqual(await shown(tp), presentation('EN_US', 2));
    assert.equal(await tp.child().evaluate(() => g_secview_showmsgbox), false);
    // IsForceLow is asked on the one report that was not dropped only.
    assert.equal((await tp.calls({ member: 'IsForceLow' })).length, 2);
  });

  test('a message box that throws is reported, and later reports are still applied', async () => {
    let forced = true;
    const tp = await open('EN_US', {
      SecLevel: 2,
      IsForceLow: fn({ script: 'return !!kx.forced;' }),
      ShowMsgBox: fn({ throws: 'message box failed', times: 1, then: 1 }),
    });
    await tp.eval((f) => { window.__kx.forced = f; }, forced);
    await tp.invoke('secctrl', 'OnLevelChange', 1);
    assert.deepEqual(tp.dialogs, [{ type: 'alert', message: '[OnLevelChange] message box failed' }]);
    assert.equal(await tp.child().evaluate(() => g_secview_showmsgbox), false);
    assert.deepEqual(await writes(tp, 'SecLevel'), []);
    assert.deepEqual(await shown(tp), presentation('EN_US', 2));
    // The next move is refused again with its message; the page still follows the host.
    await tp.invoke('secctrl', 'OnLevelChange', 0);
    assert.equal((await tp.calls({ member: 'ShowMsgBox' })).length, 2);
    assert.deepEqual(await writes(tp, 'SecLevel'), [2]);
    forced = false;
    await tp.eval((f) => { window.__kx.forced = f; }, forced);
    await tp.invoke('secctrl', 'OnLevelChange', 0);
    assert.deepEqual(await shown(tp), presentation('EN_US', 0));
    assert.deepEqual(await reports(tp), [2, 0]);
    assert.equal(tp.dialogs.length, 1);
  });

  for (const level of [0, 1]) {
    test(`forced Low at load with level ${level}: message, Low written, nothing shown until the next report`, async () => {
      const tp = await open('KO_KR', { SecLevel: level, IsForceLow: fn({ returns: true }) });
      const page = (await tp.journal()).filter((e) => e.obj === 'secctrl' && e.type !== 'get');
      assert.deepEqual(page.map((e) => `${e.type} ${e.member}`).slice(-4), [
        'call IsForceLow', 'call ShowMsgBox', 'set SecLevel', 'set OnLevelChange',
      ]);
      assert.deepEqual(page[page.length - 3].args[1], 0);
      assert.equal(page[page.length - 2].value, 2);
      assert.deepEqual(await shown(tp), START('KO_KR'));
      assert.deepEqual(await reports(tp), []);
      await tp.invoke('secctrl', 'OnLevelChange', 2);
      assert.deepEqual(await shown(tp), presentation('KO_KR', 2));
      assert.deepEqual(await reports(tp), [2]);
    });
  }
});

describe('security level page: allow outbound', () => {
  // [value the host holds, checked at load]
  const READ = [[1, true], [-1, true], [true, true], ['yes', true], [0, false], [false, false], [null, false]];

  test('AllowOutbound read as a truth value; each click writes exactly 1 or 0', async () => {
    for (const [value, checked] of READ) {
      const tp = await open('EN_US', { SecLevel: 0, AllowOutbound: value });
      try {
        const box = tp.child().locator('#checkbox_allow');
        assert.equal(await box.isChecked(), checked, `AllowOutbound ${JSON.stringify(value)}`);
        await box.click();
        await box.click();
        assert.deepEqual(await writes(tp, 'AllowOutbound'), checked ? [0, 1] : [1, 0]);
      } finally {
        await tp.close();
      }
    }
  });

  test('at Low the option keeps its value, greyed and disabled; High gives it back', async () => {
    const tp = await open('EN_US', { SecLevel: 0, AllowOutbound: -1 });
    await tp.invoke('secctrl', 'OnLevelChange', 2);
    assert.deepEqual(await shown(tp), { ...presentation('EN_US', 2), checked: true });
    await tp.invoke('secctrl', 'OnLevelChange', 0);
    assert.deepEqual(await shown(tp), { ...presentation('EN_US', 0), checked: true });
    assert.deepEqual(await writes(tp, 'AllowOutbound'), []);
  });
});
