// The forced-Low refusal in the preview, with the console simulator: what a refused move brings
// back, forced Low at load, and a message box that fails. The refusal on the console's road
// (message, Low written back, the tabs of Low): ../journeys/overview.per-locale.test.mjs.

/* global ALERT_FORCE_LOW -- the page's own globals, named in functions that run in the page */

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { openPreview, mainReady, hostLog, clickTab, waitFor } from '../journeys/preview.mjs';
import { enabled, LOW, secPage, shownBlock } from './secview.mjs';

describe('preview: forced Low', () => {
  test('forced Low: a refused move\'s own write brings Low back through the ordinary path; unforced, the move is taken', async () => {
    const tp = await openPreview('locale=EN_US&level=2&forcelow=1');
    const main = await mainReady(tp);
    const inner = await secPage(main);
    assert.deepEqual(await shownBlock(inner), ['div_low']);
    const slider = inner.locator('#div_seclevel input[type=range]');
    await slider.fill('1');
    await waitFor('the message', () => tp.dialogs.length > 0);
    await waitFor('Low back', async () => (await slider.inputValue()) === '2');
    assert.deepEqual(await shownBlock(inner), ['div_low']);
    const writes = await hostLog(tp, { how: 'set', member: 'SecLevel' });
    assert.deepEqual(writes.map((e) => e.args), [['2']]);
    // The write's own report runs the ordinary path for Low: shown, no second message.
    const reports = await hostLog(tp, { how: 'callback', member: 'OnLevelChange' });
    assert.deepEqual(reports.map((e) => e.args), [['1'], ['2']]);
    assert.equal(tp.dialogs.length, 1);
    assert.equal(await tp.eval(() => window.__kestrixHost.model.level), 2);

    // Without the forced state the same move is taken.
    await tp.page.locator('#force-low').uncheck();
    await slider.fill('1');
    await waitFor('Medium', async () => (await shownBlock(inner)).join() === 'div_medium');
    assert.deepEqual(await enabled(main), [true, true, false, true, true]);
    assert.equal(tp.dialogs.length, 1);
  });

  test('forced Low at load: the message, Low written, no level shown until the next report', async () => {
    const tp = await openPreview('locale=JP_JP&level=1&forcelow=1');
    const main = await mainReady(tp);
    await clickTab(main, 4);
    const inner = await secPage(main);
    await waitFor('the message', () => tp.dialogs.length > 0);
    assert.deepEqual(tp.dialogs.map((d) => d.message), [await inner.evaluate(() => ALERT_FORCE_LOW)]);
    assert.equal(await tp.eval(() => window.__kestrixHost.model.level), 2);
    assert.equal(await inner.locator('#div_seclevel input[type=range]').inputValue(), '2');
    assert.deepEqual(await shownBlock(inner), []);
    // The main window still shows the tabs of Medium: it learns a level only from the page.
    assert.deepEqual(await enabled(main), [true, true, false, true, true]);
    // The next move is refused too; the write's report then shows Low everywhere.
    await inner.locator('#div_seclevel input[type=range]').fill('0');
    await waitFor('Low shown', async () => (await shownBlock(inner)).join() === 'div_low');
    assert.deepEqual(await enabled(main), LOW);
    assert.equal(tp.dialogs.length, 2);
  });

  test('the message box made to throw: the failure is shown and the page still follows the slider', async () => {
    const tp = await openPreview('locale=EN_US&level=2&forcelow=1');
    const main = await mainReady(tp);
    const inner = await secPage(main);
    await tp.eval(() => window.__kestrixHost.faults.add({
      object: 'secctrl', member: 'ShowMsgBox', mode: 'throw', description: 'Simulated failure',
    }));
    const slider = inner.locator('#div_seclevel input[type=range]');
    await slider.fill('1');
    await waitFor('the alert', () => tp.dialogs.length > 0);
    assert.deepEqual(tp.dialogs, [{ type: 'alert', message: '[OnLevelChange] Simulated failure' }]);
    assert.deepEqual(await hostLog(tp, { how: 'set', member: 'SecLevel' }), []);
    // The next move meets the message as usual, and Low comes back.
    await slider.fill('0');
    await waitFor('the message', () => tp.dialogs.length > 1);
    assert.equal(tp.dialogs[1].message, await inner.evaluate(() => ALERT_FORCE_LOW));
    await waitFor('Low back', async () => (await slider.inputValue()) === '2');
    assert.deepEqual(await shownBlock(inner), ['div_low']);
    assert.deepEqual(await enabled(main), LOW);
  });
});
