// The page bootstrap (js/include.js): small tab pages of the test include the
// module's guard and bootstrap, then define (or not) their OnLoad and
// OnUnload hooks, which leave marks in the host double's journal.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, hostWith, fn, serve, LOCALES } from '../lib/harness.mjs';

// A tab page: the module's scripts, then `script` as the page's own.
function tabPage(script) {
  return `<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">
<html><head><meta http-equiv="Content-Type" content="text/html; charset=en"><title>Kestrix</title></head>
<body>
<script type="text/javascript" src="js/common.js"></script>
<script type="text/javascript" src="js/include.js"></script>
<script type="text/javascript">
function mark(text) {
  var kx = window.__kx;
  kx.journal.push({ seq: ++kx.seq, from: location.pathname.split('/').pop().toLowerCase(), type: 'mark', text: text });
}
${script}
</script>
<p>test tab page</p>
</body></html>`;
}

const GETTERS = ['GetAppCtrl', 'GetNetCtrl', 'GetShaCtrl', 'GetIpsCtrl', 'GetSecCtrl', 'GetLogCtrl'];
const GLOBALS = ['g_external', 'g_appctrl', 'g_netctrl', 'g_shactrl', 'g_ipsctrl', 'g_secctrl', 'g_logctrl'];

async function globalsOf(p) {
  return p.eval(
    (names) =>
      names.map((n) => {
        const v = window[n];
        if (v === null || v === undefined) return v === null ? null : 'undefined';
        return v.__kxName ? v.__kxName : typeof v;
      }),
    GLOBALS,
  );
}

async function openTab(script, host = hostWith({})) {
  const name = 'EN_US/__TAB__.HTM';
  return openPage(name, { fixtures: { [name]: tabPage(script) }, host });
}

describe('page bootstrap', () => {
  const ALL = ['external', 'appctrl', 'netctrl', 'shactrl', 'ipsctrl', 'secctrl', 'logctrl'];
  // calls: how many of the six getters were called, in order
  const LOAD = [
    { what: 'a page without OnLoad', script: '', globals: ALL, calls: 6, marks: [], alerts: [] },
    { what: 'an OnLoad that is not a function', script: 'var OnLoad = 5;', globals: ALL, calls: 6, marks: [], alerts: [] },
    {
      what: 'an OnLoad function',
      script: 'function OnLoad() { mark("OnLoad " + (g_logctrl && g_logctrl.__kxName)); }',
      globals: ALL,
      calls: 6,
      marks: ['OnLoad logctrl'],
      alerts: [],
    },
    {
      what: 'GetNetCtrl throwing',
      script: 'function OnLoad() { mark("OnLoad"); }',
      host: { external: { GetNetCtrl: fn({ throws: 'Network rules are not available.' }) } },
      globals: ['external', 'appctrl', null, null, null, null, null],
      calls: 2,
      marks: [],
      alerts: ['Network rules are not available.'],
    },
    {
      what: 'GetLogCtrl throwing a script error (message only)',
      script: 'function OnLoad() { mark("OnLoad"); }',
      host: { external: { GetLogCtrl: fn({ throws: 'no log', throwsAs: 'message' }) } },
      globals: ['external', 'appctrl', 'netctrl', 'shactrl', 'ipsctrl', 'secctrl', null],
      calls: 6,
      marks: [],
      alerts: ['no log'],
    },
    {
      what: 'an OnLoad that lets a host failure escape',
      script: 'function OnLoad() { mark("OnLoad"); g_appctrl.Initialize(document); }',
      host: { appctrl: { Initialize: fn({ throws: 'Access is denied.' }) } },
      globals: ALL,
      calls: 6,
      marks: ['OnLoad'],
      alerts: ['Access is denied.'],
    },
    {
      what: 'an OnLoad that throws an object with description and message',
      script: 'function OnLoad() { mark("OnLoad"); throw { description: "the description", message: "the message" }; }',
      globals: ALL,
      calls: 6,
      marks: ['OnLoad'],
      alerts: ['the description'],
    },
  ];

  for (const c of LOAD) {
    test(`load: ${c.what}`, async () => {
      const p = await openTab(c.script, hostWith(c.host || {}));
      assert.deepEqual(await globalsOf(p), c.globals);
      const calls = await p.calls({ obj: 'external' });
      assert.deepEqual(
        calls.map((e) => e.member),
        GETTERS.slice(0, c.calls),
      );
      for (const e of calls) assert.deepEqual(e.args, []);
      assert.deepEqual(
        (await p.journal({ type: 'mark' })).map((m) => m.text),
        c.marks,
      );
      assert.deepEqual(
        p.dialogs.map((d) => d.message),
        c.alerts,
      );
      assert.deepEqual(p.errors, []);
      if (c.marks.length) {
        // OnLoad comes after all six controllers
        const j = await p.journal();
        const mark = j.find((e) => e.type === 'mark');
        const lastGet = j.filter((e) => e.type === 'call' && e.member === 'GetLogCtrl').pop();
        assert.ok(lastGet.seq < mark.seq);
      }
    });
  }

  test('load and unload handlers are the bootstrap\'s', async () => {
    const p = await openTab('');
    assert.deepEqual(await p.eval(() => [window.onload && window.onload.name, window.onunload && window.onunload.name]), [
      'intialize',
      'unintialize',
    ]);
    assert.equal(await p.eval(() => typeof _error), 'function');
  });

  // [case, page script, marks at unload, alert text journalled]
  const UNLOAD = [
    ['no OnUnload', '', [], []],
    ['OnUnload not a function', 'var OnUnload = "x";', [], []],
    ['OnUnload', 'function OnUnload() { mark("OnUnload"); g_secctrl.Uninitialize(); }', ['OnUnload'], []],
    [
      'OnUnload throwing',
      'function OnUnload() { mark("OnUnload"); g_secctrl.Uninitialize(); }',
      ['OnUnload'],
      ['Uninitialize failed'],
    ],
  ];
  for (const [what, script, marks, alerts] of UNLOAD) {
    test(`unload: ${what}`, async () => {
      const host = alerts.length ? hostWith({ secctrl: { Uninitialize: fn({ throws: alerts[0] }) } }) : hostWith({});
      // The page runs in a frame so that the journal outlives it.
      const parent = 'EN_US/__HOLDER__.HTM';
      const name = 'EN_US/__TAB__.HTM';
      const p = await openPage(parent, {
        host,
        fixtures: {
          [parent]: '<html><body><iframe name="frm_view" src="__tab__.htm"></iframe></body></html>',
          [name]: tabPage(script),
        },
      });
      await p.waitForFrame('frm_view', /__tab__\.htm$/i);
      await p.eval(() => window.frames.frm_view.location.replace('about:blank'));
      await p.waitForFrame('frm_view', /^about:blank$/);
      const j = (await p.journal()).filter((e) => e.from === '__tab__.htm');
      assert.deepEqual(j.filter((e) => e.type === 'mark').map((e) => e.text), marks);
      assert.deepEqual(j.filter((e) => e.type === 'alert').map((e) => e.text), alerts);
      if (marks.length) {
        assert.deepEqual(
          j.filter((e) => e.type === 'call' && e.obj === 'secctrl').map((e) => e.member),
          ['Uninitialize'],
        );
      }
    });
  }

  test('a tab change unloads the old page before the new page loads', async () => {
    const hook = (name) =>
      `function OnLoad() { mark("${name} OnLoad"); }\n` +
      `function OnUnload() { mark("${name} OnUnload"); g_secctrl.Uninitialize(); }`;
    const p = await openPage('EN_US/MAIN.HTM', {
      host: hostWith({ secctrl: { SecLevel: 2 } }),
      fixtures: {
        'EN_US/SECVIEW.HTM': tabPage(hook('secview')),
        'EN_US/APPVIEW.HTM': tabPage(hook('appview')),
      },
    });
    const sec = await p.waitForFrame('frm_view', /secview\.htm$/i);
    // the Security Level page raises the level, then the user picks Program Rules
    await sec.evaluate(() => parent.OnLevelChange(0));
    await p.page.click('#a_menu >> nth=0');
    await p.waitForFrame('frm_view', /appview\.htm$/i);
    const j = (await p.journal()).filter((e) => e.from === 'secview.htm' || e.from === 'appview.htm');
    const seq = j
      .filter((e) => e.type === 'mark' || (e.type === 'call' && ['Uninitialize', 'GetAppCtrl'].includes(e.member)))
      .map((e) => `${e.from} ${e.type === 'mark' ? e.text : e.member}`);
    assert.deepEqual(seq, [
      'secview.htm GetAppCtrl',
      'secview.htm secview OnLoad',
      'secview.htm secview OnUnload',
      'secview.htm Uninitialize',
      'appview.htm GetAppCtrl',
      'appview.htm appview OnLoad',
    ]);
    // the new page fetched all six controllers afresh
    const fresh = j.filter((e) => e.from === 'appview.htm' && e.type === 'call' && e.obj === 'external');
    assert.deepEqual(
      fresh.map((e) => e.member),
      GETTERS,
    );
    assert.deepEqual(p.dialogs, []);
  });
});

describe('guard and bootstrap in the module', () => {
  test('the guard and the bootstrap are the same bytes, ASCII, in every locale', async () => {
    const srv = await serve();
    for (const file of ['JS/COMMON.JS', 'JS/INCLUDE.JS']) {
      const bodies = [];
      for (const locale of LOCALES) {
        const r = await fetch(srv.url(`${locale}/${file.toLowerCase()}`));
        assert.equal(r.status, 200, `${locale}/${file}`);
        bodies.push(Buffer.from(await r.arrayBuffer()));
      }
      for (const b of bodies) assert.ok(b.equals(bodies[0]), file);
      assert.ok(bodies[0].every((c) => c < 0x80), `${file} is ASCII`);
    }
  });
});
