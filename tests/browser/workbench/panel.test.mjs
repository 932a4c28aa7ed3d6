// The shell's control panel as a workbench: a level or Force Low set in the panel reaches the
// page that listens (the Security Level page), or the panel says when it applies; fault injection takes only members the host objects have; message boxes are
// drawn in the call log, and the catalogue view draws every message of every locale.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { LOCALES, screenshotDir, PATIENCE_MS } from '../lib/harness.mjs';
import { openPreview, mainReady, waitFor, tabs } from '../journeys/preview.mjs';
import { OBJECTS } from '../../../host/contract.js';

const levelReports = (tp) =>
  tp.eval(() => window.__kestrixHost.log.entries.filter((e) => e.how === 'callback' && e.member === 'OnLevelChange').map((e) => e.args[0]));

const enabled = async (main) => (await tabs(main)).map((t) => !t.disabled);

describe('workbench: level and Force Low from the panel', () => {
  test('a level chosen in the panel reaches the Security Level page, and through it the main window; Force Low too', async () => {
    const tp = await openPreview('locale=EN_US&page=SECVIEW&level=1');
    const main = await mainReady(tp);
    await waitFor('the page listening', () => tp.eval(() => window.__kestrixHost.levelListeners() === 1));
    await tp.page.selectOption('#level', '2');
    await waitFor('Low reported', async () => (await levelReports(tp)).includes('2'));
    await waitFor('Low in the main window', async () => (await enabled(main)).join() === [false, false, false, false, true].join());
    assert.equal(await tp.page.locator('#level-note').isVisible(), false);
    await tp.page.selectOption('#level', '1');
    await waitFor('Medium in the main window', async () => (await enabled(main)).join() === [true, true, false, true, true].join());
    // Force Low: the level goes to the page again; the page asks IsForceLow, says so in a
    // message box and writes Low back
    await tp.page.check('#force-low');
    await waitFor('Low written by the page', () => tp.eval(() => window.__kestrixHost.model.level === 2));
    await waitFor('Low in the main window', async () => (await enabled(main)).join() === [false, false, false, false, true].join());
    const names = await tp.eval(() => window.__kestrixHost.log.entries.map((e) => `${e.object}.${e.member}`));
    assert.ok(names.includes('secctrl.IsForceLow') && names.includes('secctrl.ShowMsgBox'), names.join());
    assert.equal(tp.dialogs.length, 1);
    await tp.page.locator('#call-log .msgbox').first().waitFor();
    assert.equal(await tp.page.inputValue('#level'), '2');
    assert.match(await tp.eval(() => location.search), /level=2.*forcelow=1/);
  });

  test('without a page that listens the panel says the level applies when the console reopens', async () => {
    const tp = await openPreview('locale=EN_US&level=1');
    await mainReady(tp);
    await tp.page.selectOption('#level', '0');
    const note = tp.page.locator('#level-note');
    await note.waitFor({ state: 'visible' });
    assert.match(await note.innerText(), /applies when the console reopens/);
    assert.deepEqual(await levelReports(tp), []);
    await tp.page.click('#reopen-console');
    const main = await mainReady(tp);
    await waitFor('High at reopening', async () => (await tabs(main)).every((t) => !t.disabled));
  });
});

describe('workbench: fault injection', () => {
  test('the panel offers the chosen object\'s members and refuses a name no host object has', async () => {
    const tp = await openPreview('locale=EN_US');
    await mainReady(tp);
    await tp.page.selectOption('#fault-object', 'secctrl');
    const offered = await tp.eval(() => [...document.querySelectorAll('#fault-members option')].map((o) => o.value));
    assert.deepEqual(offered, Object.keys(OBJECTS.secctrl.members).sort());
    const arm = async (object, member) => {
      await tp.page.selectOption('#fault-object', object);
      await tp.page.fill('#fault-member', member);
      await tp.page.click('#fault-add');
      return tp.eval(() => ({
        pending: window.__kestrixHost.faults.pending.map((f) => `${f.object}.${f.member}`),
        error: document.getElementById('fault-error').hidden ? '' : document.getElementById('fault-error').innerText,
      }));
    };
    // misspelt, a member of another object, a name no object has
    for (const [object, member] of [['secctrl', 'IsForcedLow'], ['secctrl', 'OnAdd'], ['*', 'Initialise']]) {
      const r = await arm(object, member);
      assert.deepEqual(r.pending, [], `${object}.${member}`);
      assert.match(r.error, new RegExp(`Not armed: .*"${member}"`), `${object}.${member}`);
    }
    const thrown = await tp.eval(() => {
      try {
        window.__kestrixHost.faults.add({ object: 'main', member: 'GetSecCtl', mode: 'fail' });
        return null;
      } catch (e) {
        return e.message;
      }
    });
    assert.match(thrown, /has no member "GetSecCtl"/);
    const ok = await arm('secctrl', 'IsForceLow');
    assert.deepEqual(ok, { pending: ['secctrl.IsForceLow'], error: '' });
  });
});

describe('workbench: message boxes', () => {
  test('a box a page asks for stays a modal answer and is drawn in the call log with the button pressed', async () => {
    const tp = await openPreview('locale=JP_JP', { onDialog: (d) => d.type !== 'confirm' });
    const main = await mainReady(tp);
    const answers = await main.evaluate(() => [
      window.external.ShowMsgBox('\u524a\u9664\u3057\u307e\u3059\u304b?\n<b>two</b>', 4),
      window.external.ShowMsgBox('Done.', 0),
    ]);
    assert.deepEqual(answers, [7, 1]); // the question dismissed: IDNO; the notice: IDOK
    assert.deepEqual(tp.dialogs.map((d) => d.type), ['confirm', 'alert']);
    const boxes = await waitFor('two drawn boxes', async () => {
      const b = await tp.eval(() => [...document.querySelectorAll('#call-log .msgbox')].map((el) => ({
        title: el.querySelector('.msgbox-bar span').innerText,
        text: el.querySelector('.msgbox-text').textContent,
        bold: !!el.querySelector('.msgbox-text b'),
        buttons: [...el.querySelectorAll('.msgbox-button')].map((x) => [x.textContent, x.classList.contains('pressed')]),
      })));
      return b.length === 2 ? b : null;
    });
    assert.deepEqual(boxes[0], {
      title: 'Kestrix', text: '\u524a\u9664\u3057\u307e\u3059\u304b?\n<b>two</b>', bold: false,
      buttons: [['\u306f\u3044(Y)', false], ['\u3044\u3044\u3048(N)', true]],
    });
    assert.deepEqual(boxes[1].buttons, [['OK', true]]);
    await tp.page.locator('#call-log .msgbox').first().screenshot({ path: path.join(screenshotDir(), 'workbench-msgbox.png') });
  });

  test('the catalogue view draws every message of every locale\'s catalogue as its box', async () => {
    const tp = await openPreview('locale=EN_US&view=messages&open=0');
    await tp.page.waitForSelector('#catalogue[data-ready="1"]', { timeout: PATIENCE_MS });
    const view = await tp.eval(() => ({
      locales: [...document.querySelectorAll('table.catalogue thead th')].slice(1).map((th) => th.innerText),
      rows: [...document.querySelectorAll('table.catalogue tbody tr')].map((tr) => ({
        name: tr.dataset.message,
        boxes: [...tr.querySelectorAll('td')].map((td) => {
          const b = td.querySelector('.msgbox');
          return b ? [b.querySelector('.msgbox-text').textContent, b.querySelectorAll('.msgbox-button').length] : null;
        }),
      })),
    }));
    assert.deepEqual(view.locales, LOCALES);
    const byName = Object.fromEntries(view.rows.map((r) => [r.name, r.boxes]));
    // only messages: no numbers (types, results, codes) and no caption arrays
    assert.ok(!('MB_OK' in byName) && !('g_log_category' in byName) && !('IDYES' in byName));
    assert.ok(view.rows.length >= 30, `${view.rows.length} messages`);
    for (const r of view.rows) assert.ok(r.boxes.every(Boolean), `${r.name} in every locale`);
    assert.equal(byName.ALERT_ALREADYEXISTS[0][0], 'The same rule already exists.');
    assert.equal(byName.ALERT_DEL_RULE[0][1], 2); // a question: Yes and No
    assert.equal(byName.ALERT_ALREADYEXISTS[0][1], 1);
    // each catalogue read in its own character set
    const jp = byName.ALERT_ALREADYEXISTS[LOCALES.indexOf('JP_JP')][0];
    assert.match(jp, /[\u3040-\u30ff\u4e00-\u9fff]/);
    await tp.page.screenshot({ path: path.join(screenshotDir(), 'workbench-catalogue.png') });
  });
});
