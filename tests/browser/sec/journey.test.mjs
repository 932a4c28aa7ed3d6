// The Security Level page in the preview, with the console simulator: the user moves the
// slider and the page's description, the option and the control panel follow, and sets the
// allow-outbound option. The forced-Low refusal in the preview: journey-forced.test.mjs; the
// main window's tabs at each level, and forced Low switched on: ../journeys/overview.per-locale.test.mjs.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { openPreview, mainReady, hostLog, clickTab, waitFor } from '../journeys/preview.mjs';
import { secPage, shownBlock } from './secview.mjs';

describe('preview: security level', () => {
  test('High -> Low -> High with the slider: description, option and control panel follow', async () => {
    const tp = await openPreview('locale=EN_US&level=0');
    const main = await mainReady(tp);
    assert.match(main.childFrames()[0].url(), /\/appview\.htm$/);
    await clickTab(main, 4);
    const inner = await secPage(main);
    const slider = inner.locator('#div_seclevel input[type=range]');
    assert.equal(await slider.inputValue(), '0');
    assert.deepEqual(await shownBlock(inner), ['div_high']);

    await slider.fill('2');
    await waitFor('Low shown', async () => (await shownBlock(inner)).join() === 'div_low');
    assert.equal(await inner.locator('#checkbox_allow').isDisabled(), true);
    assert.equal(await tp.page.locator('#level').inputValue(), '2');

    await slider.fill('0');
    await waitFor('High shown', async () => (await shownBlock(inner)).join() === 'div_high');
    assert.equal(await inner.locator('#checkbox_allow').isDisabled(), false);
    const reports = await hostLog(tp, { how: 'callback', member: 'OnLevelChange' });
    assert.deepEqual(reports.map((e) => e.args), [['2'], ['0']]);
    // Program Rules, disabled at Low, can be chosen again.
    await clickTab(main, 0);
    await waitFor('appview.htm', () => /\/appview\.htm$/.test(main.childFrames()[0].url()));
    assert.deepEqual(tp.dialogs, []);
    assert.deepEqual(tp.errors, []);
  });

  test('the allow-outbound option: the page writes it, the control panel switches it', async () => {
    const tp = await openPreview('locale=PT_BR&level=1');
    const main = await mainReady(tp);
    await clickTab(main, 4);
    let inner = await secPage(main);
    const box = () => main.childFrames()[0].locator('#checkbox_allow');
    assert.equal(await box().isChecked(), false);
    await box().click();
    assert.equal(await tp.eval(() => window.__kestrixHost.model.allowOutbound), 1);
    assert.equal(await tp.page.locator('#allow-outbound').isChecked(), true);
    await tp.page.locator('#allow-outbound').uncheck();
    assert.equal(await tp.eval(() => window.__kestrixHost.model.allowOutbound), 0);
    // The page reads the option when it loads.
    await clickTab(main, 0);
    await waitFor('appview.htm', () => /\/appview\.htm$/.test(main.childFrames()[0].url()));
    await tp.page.locator('#allow-outbound').check();
    await clickTab(main, 4);
    inner = await secPage(main);
    assert.equal(await box().isChecked(), true);
    assert.ok(inner);
    const writes = await hostLog(tp, { how: 'set', member: 'AllowOutbound' });
    assert.deepEqual(writes.map((e) => e.args), [['1']]);
    assert.deepEqual(tp.dialogs, []);
    // A write the host refuses is reported; the host keeps its value.
    await tp.eval(() => window.__kestrixHost.faults.add({
      object: 'secctrl', member: 'AllowOutbound', mode: 'throw', description: 'Simulated failure',
    }));
    await box().click();
    await waitFor('the alert', () => tp.dialogs.length > 0);
    assert.deepEqual(tp.dialogs, [{ type: 'alert', message: '[SetAllowOutbound] Simulated failure' }]);
    assert.equal(await tp.eval(() => window.__kestrixHost.model.allowOutbound), 1);
  });
});
