// The log settings dialog (LOGCONFIG.HTM with js/logconfig.js) against the host double:
// the option shown by the host's value, OK writing the choice then Apply then OnOk, Cancel
// writing nothing, a setting the host cannot put in force keeping the dialog open, failures,
// and each locale's texts.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { fn, LOCALES } from '../lib/harness.mjs';
import { browserCharset, layoutValue } from '../lib/inventory.mjs';
import { LOCALE, openLogPage, openHeld, uses, unloadHeld } from './log.mjs';

const START = ['external.SetWindowSize', 'external.Initialize', 'external.SetTitle', 'external.Update', 'get external.LogOption'];

const checked = (p) =>
  p.eval(() => {
    const b = document.getElementsByName('log_option');
    const out = [];
    for (let i = 0; i < b.length; i++) if (b[i].checked) out.push(i);
    return out;
  });

const pick = (p, n) => p.page.click(`#log_option${n}`);
const ok = (p) => p.page.click('.w325_bt .btn li:nth-child(1) a');
const cancel = (p) => p.page.click('.w325_bt .btn li:nth-child(2) a');

describe('log settings: the host\'s option', () => {
  // [LogOption as the host reports it, the button checked]
  const OPTIONS = [[0, [0]], [1, [1]], [2, [2]], [3, [3]], [4, []], [-1, []], ['3', [3]], [1.5, []], [null, []], ['', []]];
  for (const [option, want] of OPTIONS) {
    test(`LogOption ${JSON.stringify(option)}: ${want.length ? `button ${want[0]} checked` : 'nothing checked'}`, async () => {
      const p = await openLogPage('EN_US', 'LOGCONFIG.HTM', { external: { LogOption: option } });
      assert.deepEqual(await uses(p, 'logconfig.htm'), START);
      assert.deepEqual(await checked(p), want);
      assert.deepEqual(p.dialogs, []);
    });
  }

  test('LogOption is read only after Update, which loads it', async () => {
    const p = await openLogPage('EN_US', 'LOGCONFIG.HTM', {
      external: { LogOption: 0, Update: fn({ script: 'kx.state.external.LogOption = 3;' }) },
    });
    assert.deepEqual(await checked(p), [3]);
    const calls = await p.calls();
    assert.deepEqual(calls.slice(0, 3).map((c) => c.args), [layoutValue('EN_US', 'LOGCONFIG.HTM'), ['[document logconfig.htm]'], ['Kestrix']]);
  });
});

describe('log settings: OK and Cancel', () => {
  // [case, host's option, button picked (or null), what OK does after the start]
  const OK = [
    ['"Last 30 days" picked', 2, 3, ['set external.LogOption="3"', 'external.Apply', 'external.OnOk']],
    ['"Do not archive" picked', 3, 0, ['set external.LogOption="0"', 'external.Apply', 'external.OnOk']],
    ['the shown option kept', 1, null, ['set external.LogOption="1"', 'external.Apply', 'external.OnOk']],
    ['option 4, nothing checked: no write', 4, null, ['external.Apply', 'external.OnOk']],
    ['option -1, nothing checked: no write', -1, null, ['external.Apply', 'external.OnOk']],
  ];
  for (const [what, option, button, after] of OK) {
    test(`OK: ${what}`, async () => {
      const p = await openLogPage('EN_US', 'LOGCONFIG.HTM', { external: { LogOption: option } });
      if (button !== null) await pick(p, button);
      await ok(p);
      assert.deepEqual((await uses(p, 'logconfig.htm')).slice(START.length), after);
      assert.deepEqual(p.dialogs, []);
    });
  }

  test('Cancel and the close button after changing the choice write nothing', async () => {
    for (const close of [cancel, (p) => p.page.click('.close img')]) {
      const p = await openLogPage('EN_US', 'LOGCONFIG.HTM', { external: { LogOption: 2 } });
      try {
        await pick(p, 0);
        await close(p);
        assert.deepEqual((await uses(p, 'logconfig.htm')).slice(START.length), ['external.OnCancel']);
      } finally {
        await p.close();
      }
    }
  });

  // Apply's result: false keeps the dialog open with the choice; anything else goes on.
  const APPLY = [
    [false, ['set external.LogOption="3"', 'external.Apply']],
    [true, ['set external.LogOption="3"', 'external.Apply', 'external.OnOk']],
    [undefined, ['set external.LogOption="3"', 'external.Apply', 'external.OnOk']],
    [0, ['set external.LogOption="3"', 'external.Apply', 'external.OnOk']],
  ];
  for (const [result, after] of APPLY) {
    test(`Apply returning ${result}`, async () => {
      const p = await openLogPage('EN_US', 'LOGCONFIG.HTM', {
        external: { LogOption: 1, Apply: fn({ returns: result }) },
      });
      await pick(p, 3);
      await ok(p);
      assert.deepEqual((await uses(p, 'logconfig.htm')).slice(START.length), after);
      assert.deepEqual(await checked(p), [3], 'the choice stays');
      assert.deepEqual(p.dialogs, []);
    });
  }

  test('Apply refused, then accepted: the second OK writes the choice again and closes', async () => {
    const p = await openLogPage('EN_US', 'LOGCONFIG.HTM', {
      external: { LogOption: 1, Apply: fn({ returns: false, times: 1, then: true }) },
    });
    await pick(p, 0);
    await ok(p);
    await ok(p);
    assert.deepEqual((await uses(p, 'logconfig.htm')).slice(START.length), [
      'set external.LogOption="0"', 'external.Apply',
      'set external.LogOption="0"', 'external.Apply', 'external.OnOk',
    ]);
  });
});

describe('log settings: failures', () => {
  // [member that throws, handler, uses after the start]
  const FAIL = [
    ['Initialize', 'OnLoad', START.slice(0, 2)],
    ['Update', 'OnLoad', START.slice(0, 4)],
    ['Apply', 'OnOk', [...START, 'set external.LogOption="2"', 'external.Apply']],
    ['OnOk', 'OnOk', [...START, 'set external.LogOption="2"', 'external.Apply', 'external.OnOk']],
  ];
  for (const [member, handler, done] of FAIL) {
    test(`${member} throws: "[${handler}] " and the description; the dialog stays`, async () => {
      const p = await openLogPage('EN_US', 'LOGCONFIG.HTM', {
        external: { LogOption: 2, [member]: fn({ throws: `${member} failed` }) },
      });
      if (handler === 'OnOk') await ok(p);
      const text = `[${handler}] ${member} failed`;
      assert.deepEqual(await uses(p, 'logconfig.htm'), [...done, `alert: ${text}`]);
      assert.deepEqual(p.dialogs.map((d) => d.message), [text]);
      if (handler === 'OnOk') assert.deepEqual(await checked(p), [2]);
    });
  }

  test('unload calls Uninitialize', async () => {
    const p = await openHeld('EN_US', 'LOGCONFIG.HTM', { external: { LogOption: 2 } });
    await unloadHeld(p);
    assert.deepEqual((await uses(p, 'logconfig.htm')).slice(START.length), ['external.Uninitialize']);
  });
});

describe('log settings in each locale', () => {
  for (const locale of LOCALES) {
    const L = LOCALE[locale];
    const [width, height] = layoutValue(locale, 'LOGCONFIG.HTM');
    test(`${locale}: texts, buttons in value order, size, fit and character set`, async () => {
      const p = await openLogPage(locale, 'LOGCONFIG.HTM', { external: { LogOption: 2 } }, { viewport: { width, height } });
      const got = await p.eval(() => {
        const text = (el) => el && el.innerText.replace(/\s+/g, ' ').trim();
        const q = (s) => document.querySelector(s);
        const b = document.getElementsByName('log_option');
        const buttons = [];
        for (let i = 0; i < b.length; i++) {
          buttons.push([b[i].type, b[i].value, text(document.querySelector(`label[for=${b[i].id}]`)), b[i].defaultChecked]);
        }
        return {
          // the frame fits the window it asks for: nothing to scroll, the button bar inside
          fits: [document.documentElement.scrollWidth, document.documentElement.scrollHeight,
            q('.w325_bt').getBoundingClientRect().bottom <= innerHeight],
          title: document.title,
          charset: document.characterSet,
          scripts: Array.from(document.scripts).map((s) => s.getAttribute('src')).filter(Boolean),
          caption: text(q('.w325_top .title')),
          buttons,
          bar: Array.from(document.querySelectorAll('.w325_bt .btn a')).map(text),
          catalogue: typeof g_log_category,
        };
      });
      assert.deepEqual(got, {
        fits: [width, height, true],
        title: 'Kestrix',
        charset: browserCharset(locale),
        scripts: ['js/common.js', 'js/logconfig.js'],
        caption: L.settings,
        buttons: L.options.map((o, i) => ['radio', String(i), o, false]),
        bar: [L.ok, L.cancel],
        catalogue: 'undefined',
      });
      assert.deepEqual(await checked(p), [2]);
      assert.deepEqual((await p.calls({ member: 'SetWindowSize' }))[0].args, [width, height]);
    });
  }
});

describe('log settings: each button beside its caption', () => {
  // The sheet starts every element with no margin, so the room between a radio button and its
  // caption is the page's own: some pixels between them, and the two centred on one line.
  for (const locale of LOCALES) {
    test(`${locale}: a gap between every button and its caption, both on one middle line`, async () => {
      const p = await openLogPage(locale, 'LOGCONFIG.HTM', { external: { LogOption: 2 } });
      const rows = await p.eval(() => Array.from(document.getElementsByName('log_option')).map((b) => {
        const r = b.getBoundingClientRect();
        const l = document.querySelector(`label[for=${b.id}]`);
        // the caption's text itself, without the label's padding
        const range = document.createRange();
        range.selectNodeContents(l);
        const t = range.getBoundingClientRect();
        return { gap: Math.round(t.left - r.right), middle: Math.abs((r.top + r.bottom) / 2 - (t.top + t.bottom) / 2) };
      }));
      assert.equal(rows.length, 4);
      for (const [i, r] of rows.entries()) {
        assert.ok(r.gap >= 3 && r.gap <= 8, `button ${i}: ${r.gap} px to its caption`);
        assert.ok(r.middle <= 2, `button ${i}: middles ${r.middle} px apart`);
      }
    });
  }
});
