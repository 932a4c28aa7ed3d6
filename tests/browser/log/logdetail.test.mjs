// The log detail dialog (LOGDETAIL.HTM with js/logdetail.js) against the host double:
// its start, each field by its value (shown, or its label alone), host text shown as text,
// the cut file name, and each locale's texts.

/* global g_log_action, g_log_category -- the page's own globals, named in functions that run in the page */

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { fn, LOCALES } from '../lib/harness.mjs';
import { browserCharset, layoutValue } from '../lib/inventory.mjs';
import { LOCALE, FIELDS, openLogPage, openHeld, uses, unloadHeld } from './log.mjs';

const ENTRY = {
  logTime: '2026-12-14 10:23:45',
  logCategory: 3,
  logAction: 0,
  logIpAddr: '10.0.0.1',
  logPort: 80,
  logFilename: 'iexplore.exe',
  logFilepath: 'C:\\Program Files\\Internet Explorer\\iexplore.exe',
  logFiledesc: 'Connection by iexplore.exe',
};
const SHOWN = {
  log_time: '2026-12-14 10:23:45',
  log_category: 'Network Rules',
  log_action: 'Blocked',
  log_ipaddr: '10.0.0.1',
  log_port: '80',
  log_filename: 'iexplore.exe',
  log_filepath: 'C:\\Program Files\\Internet Explorer\\iexplore.exe',
  log_filedesc: 'Connection by iexplore.exe',
};
const READS = ['logTime', 'logCategory', 'logAction', 'logIpAddr', 'logPort', 'logFilename', 'logFilepath', 'logFiledesc'];

// The text of every field, and whether any host text became markup.
function shown(p) {
  return p.eval((ids) => {
    const out = {};
    for (const id of ids) {
      const el = document.getElementById(id);
      out[id] = el.innerText;
      if (el.children.length) out[id] += ` [${el.children.length} elements]`;
    }
    return out;
  }, FIELDS);
}

describe('log detail: start', () => {
  test('window size first, then Initialize, SetTitle and each field in the table\'s order', async () => {
    const p = await openLogPage('EN_US', 'LOGDETAIL.HTM', { external: ENTRY });
    assert.deepEqual(await uses(p, 'logdetail.htm'), [
      'external.SetWindowSize', 'external.Initialize', 'external.SetTitle',
      ...READS.map((m) => `get external.${m}`),
    ]);
    const calls = await p.calls();
    assert.deepEqual(calls.map((c) => c.args), [layoutValue('EN_US', 'LOGDETAIL.HTM'), ['[document logdetail.htm]'], ['Kestrix']]);
    assert.deepEqual(await shown(p), SHOWN);
    assert.deepEqual(p.dialogs, []);
  });

  test('OK and the close button call the page object directly; unload calls Uninitialize', async () => {
    const p = await openHeld('EN_US', 'LOGDETAIL.HTM', { external: ENTRY });
    const f = p.child();
    await f.click('.w420_bt .btn a');
    await f.click('.close img');
    await unloadHeld(p);
    const u = await uses(p, 'logdetail.htm');
    assert.deepEqual(u.slice(3 + READS.length), ['external.OnOk', 'external.OnCancel', 'external.Uninitialize']);
  });

  test('a failing host call ends the load with no message of the dialog\'s own', async () => {
    for (const member of ['Initialize', 'SetTitle']) {
      const p = await openLogPage('EN_US', 'LOGDETAIL.HTM', {
        external: { ...ENTRY, [member]: fn({ throws: `${member} failed` }) },
      }, { expectPageErrors: [new RegExp(`${member} failed`)] });
      try {
        const u = await uses(p, 'logdetail.htm');
        assert.equal(u[u.length - 1], `external.${member}`);
        assert.deepEqual(Object.values(await shown(p)), FIELDS.map(() => ''));
        assert.deepEqual(p.dialogs, []);
      } finally {
        await p.close();
      }
    }
  });
});

describe('log detail: fields by value', () => {
  const LONG = `${'a_program_with_a_very_long_name_'.repeat(4)}setup.exe`;
  // [case, fields of the entry, the fields shown otherwise than in SHOWN]
  const CASES = [
    ['category 6, result 4: the last captions', { logCategory: 6, logAction: 4 },
      { log_category: 'Real-time Detection', log_action: 'Deletion failed' }],
    ['category 0, result 1', { logCategory: 0, logAction: 1 }, { log_category: 'Enable Firewall', log_action: 'Allowed' }],
    ['category and result -1: labels only', { logCategory: -1, logAction: -1 }, { log_category: '', log_action: '' }],
    ['category 7, result 5: no caption', { logCategory: 7, logAction: 5 }, { log_category: '', log_action: '' }],
    ['category 1000, result -1000', { logCategory: 1000, logAction: -1000 }, { log_category: '', log_action: '' }],
    ['codes as text', { logCategory: '2', logAction: '3' }, { log_category: 'Program Rules', log_action: 'Deleted' }],
    ['port 0: label only', { logPort: 0 }, { log_port: '' }],
    ['port -1: label only', { logPort: -1 }, { log_port: '' }],
    ['port 1 and address 0.0.0.0', { logPort: 1, logIpAddr: '0.0.0.0' }, { log_port: '1', log_ipaddr: '0.0.0.0' }],
    ['port 65535', { logPort: 65535 }, { log_port: '65535' }],
    ['empty texts: labels only', { logTime: '', logIpAddr: '', logFilename: '', logFilepath: '', logFiledesc: '' },
      { log_time: '', log_ipaddr: '', log_filename: '', log_filepath: '', log_filedesc: '' }],
    ['fields the host leaves out: labels only', Object.fromEntries(READS.map((m) => [m, undefined])),
      Object.fromEntries(FIELDS.map((id) => [id, '']))],
    ['fields the host gives as null: labels only', Object.fromEntries(READS.map((m) => [m, null])),
      Object.fromEntries(FIELDS.map((id) => [id, '']))],
    ['markup in a path, a name and a description shown literally',
      {
        logFilepath: 'C:\\Downloads\\<b>bold</b> & <script>alert(1)</script>\\x.exe',
        logFilename: '<img src=x onerror=alert(2)>.exe',
        logFiledesc: 'Tools &amp; <i>more</i>',
      },
      {
        log_filepath: 'C:\\Downloads\\<b>bold</b> & <script>alert(1)</script>\\x.exe',
        log_filename: '<img src=x onerror=alert(2)>.exe',
        log_filedesc: 'Tools &amp; <i>more</i>',
      }],
    ['an over-long file name: the whole name, cut on screen', { logFilename: LONG }, { log_filename: LONG }],
  ];
  for (const [what, fields, changed] of CASES) {
    test(what, async () => {
      const entry = { ...ENTRY, ...fields };
      const p = await openLogPage('EN_US', 'LOGDETAIL.HTM', { external: entry });
      assert.deepEqual(await shown(p), { ...SHOWN, ...changed });
      // every label stays
      const text = await p.eval(() => document.body.innerText);
      for (const label of LOCALE.EN_US.labels) assert.ok(text.includes(label), label);
      assert.deepEqual(p.dialogs, []);
    });
  }

  test('the file name is kept on one line of 230 px and cut with an ellipsis; the details scroll across', async () => {
    const long = `C:\\${'Very Long Folder Name\\'.repeat(8)}x.exe`;
    const p = await openLogPage('EN_US', 'LOGDETAIL.HTM', { external: { ...ENTRY, logFilename: LONG, logFilepath: long } });
    const box = await p.eval(() => {
      const name = document.getElementById('log_filename');
      const cs = getComputedStyle(name);
      const area = document.getElementById('log_filepath').parentNode.parentNode;
      const as = getComputedStyle(area);
      return {
        width: name.offsetWidth, height: name.offsetHeight, cut: name.scrollWidth > name.clientWidth,
        textOverflow: cs.textOverflow, whiteSpace: cs.whiteSpace, overflow: cs.overflowX,
        area: [as.overflowX, as.overflowY, as.whiteSpace], scrolls: area.scrollWidth > area.clientWidth,
      };
    });
    assert.deepEqual(box, {
      width: 230, height: 18, cut: true, textOverflow: 'ellipsis', whiteSpace: 'nowrap', overflow: 'hidden',
      area: ['scroll', 'hidden', 'nowrap'], scrolls: true,
    });
  });
});

describe('log detail in each locale', () => {
  for (const locale of LOCALES) {
    const L = LOCALE[locale];
    const [width, height] = layoutValue(locale, 'LOGDETAIL.HTM');
    test(`${locale}: texts, captions of the catalogue, size, fit and character set`, async () => {
      const p = await openLogPage(locale, 'LOGDETAIL.HTM', { external: ENTRY }, { viewport: { width, height } });
      const got = await p.eval(() => {
        const text = (el) => el && el.innerText.replace(/\s+/g, ' ').trim();
        const q = (s) => document.querySelector(s);
        const label = (id) => text(document.getElementById(id).parentNode).replace(text(document.getElementById(id)), '').trim();
        return {
          // the frame fits the window it asks for: nothing to scroll, the button bar inside
          fits: [document.documentElement.scrollWidth, document.documentElement.scrollHeight,
            q('.w420_bt').getBoundingClientRect().bottom <= innerHeight],
          title: document.title,
          charset: document.characterSet,
          scripts: Array.from(document.scripts).map((s) => s.getAttribute('src')).filter(Boolean),
          caption: text(q('.w420_top .title')),
          info: text(q('#log_filepath').parentNode.parentNode.previousElementSibling),
          labels: ['log_time', 'log_category', 'log_action', 'log_ipaddr', 'log_port', 'log_filename', 'log_filepath', 'log_filedesc'].map(label),
          ok: text(q('.w420_bt .btn a')),
          category: text(q('#log_category')),
          action: text(q('#log_action')),
          expected: [g_log_category[3], g_log_action[0]],
        };
      });
      assert.deepEqual(got, {
        fits: [width, height, true],
        title: 'Kestrix',
        charset: browserCharset(locale),
        scripts: ['js/common.js', 'js/string.js', 'js/logdetail.js'],
        caption: L.details,
        info: L.info,
        labels: L.labels,
        ok: L.ok,
        category: got.expected[0],
        action: got.expected[1],
        expected: got.expected,
      });
      assert.ok(got.expected[0] && got.expected[1]);
      assert.deepEqual((await p.calls({ member: 'SetWindowSize' }))[0].args, [width, height]);
    });
  }
});
