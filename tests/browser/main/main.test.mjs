// The main window (MAIN.HTM with js/main.js) against the host double: start
// by security level, tab selection, enabling by level, failures and the
// window's own buttons. Each locale's markup and tab classes: locales.per-locale.test.mjs.

/* global OnLevelChange, g_menuno, g_menusel -- the page's own globals, named in functions that run in the page */

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { fn } from '../lib/harness.mjs';
import { clickAndWatch } from '../lib/navigation.mjs';
import { LOCALE, PAGES, openMain, tabs, ENABLED, ON, GREY, frameFile, pageRequests } from './main.mjs';

describe('main window start', () => {
  // [case, host, enabled state of the five tabs, selected tab]
  const START = [
    ['level High', { secctrl: { SecLevel: 0 } }, [ON, ON, ON, ON, ENABLED], 0],
    ['level Medium', { secctrl: { SecLevel: 1 } }, [ON, ON, GREY, ON, ENABLED], 0],
    ['level Low', { secctrl: { SecLevel: 2 } }, [GREY, GREY, GREY, GREY, ENABLED], 4],
    ['level 7', { secctrl: { SecLevel: 7 } }, [ENABLED, ENABLED, ENABLED, ENABLED, ENABLED], 0],
    ['no controller', { external: { GetSecCtrl: fn({ returns: null }) } }, [ENABLED, ENABLED, ENABLED, ENABLED, ENABLED], 0],
  ];

  for (const [what, host, states, selected] of START) {
    test(what, async () => {
      const p = await openMain('EN_US', host);
      await p.waitForFrame('frm_view', new RegExp(`${PAGES[selected]}$`, 'i'));
      const t = await tabs(p);
      const L = LOCALE.EN_US;
      for (let i = 0; i < 5; i++) {
        assert.deepEqual(
          { color: t[i].color, cursor: t[i].cursor, disabled: t[i].disabled },
          states[i],
          `tab ${i}`,
        );
        assert.equal(t[i].cls, i === selected ? L.on[i] : '', `class of tab ${i}`);
      }
      assert.equal(frameFile(p), PAGES[selected]);
      assert.equal(pageRequests(p, PAGES[selected]), 1, 'the frame page is loaded once');
      assert.deepEqual(await p.eval(() => [g_menuno, g_menusel === document.all.a_menu[g_menuno]]), [selected, true]);

      // the host calls of the main window, in order
      const main = (await p.journal()).filter((e) => e.from === 'main.htm' && ['call', 'get', 'load'].includes(e.type));
      const names = main.map((e) => (e.type === 'load' ? 'load' : `${e.obj}.${e.member}`));
      const noCtrl = what === 'no controller';
      assert.deepEqual(names, [
        'external.SetWindowSize',
        'load',
        'external.OptUseIps',
        'external.Initialize',
        'external.GetSecCtrl',
        ...(noCtrl ? [] : ['secctrl.Update', 'secctrl.SecLevel']),
      ]);
      assert.deepEqual(main[0].args, L.size);
      assert.deepEqual(main[3].args, ['[document main.htm]']);
      assert.deepEqual(p.dialogs, []);
      assert.deepEqual(p.errors, []);
    });
  }

  test('OptUseIps false hides the Intrusion Prevention tab, which still follows the level', async () => {
    const p = await openMain('EN_US', { external: { OptUseIps: false } });
    await p.waitForFrame('frm_view', /appview\.htm$/i);
    assert.equal(await p.eval(() => document.all.menu_ips.style.display), 'none');
    assert.equal(await p.page.locator('#menu_ips').isVisible(), false);
    await p.eval(() => OnLevelChange(2));
    assert.deepEqual((await tabs(p)).map((t) => t.disabled), [true, true, true, true, false]);
    await p.eval(() => OnLevelChange(0));
    // the tab numbers are unchanged: the fifth anchor still loads the Security Level page
    await p.page.click('#a_menu >> nth=4');
    await p.waitForFrame('frm_view', /secview\.htm$/i);
  });

  // [OptUseIps value, shown?]
  for (const [value, shown] of [
    [true, true],
    [1, true],
    [0, false],
    [undefined, false],
  ]) {
    test(`OptUseIps ${value} ${shown ? 'shows' : 'hides'} the tab`, async () => {
      const p = await openMain('EN_US', { external: { OptUseIps: value } });
      assert.equal(await p.eval(() => document.all.menu_ips.style.display), shown ? '' : 'none');
    });
  }
});

describe('main window tabs', () => {
  test('a click on the selected tab changes nothing and reloads nothing', async () => {
    const p = await openMain('EN_US');
    await p.waitForFrame('frm_view', /appview\.htm$/i);
    const before = await tabs(p);
    assert.deepEqual(await clickAndWatch(p.page, '#a_menu >> nth=0'), [], 'the click started no navigation');
    assert.deepEqual(await tabs(p), before);
    assert.equal(pageRequests(p, 'appview.htm'), 1);
    assert.equal(frameFile(p), 'appview.htm');
    // The watch sees a navigation a click starts: another tab's page.
    const started = await clickAndWatch(p.page, '#a_menu >> nth=1');
    assert.deepEqual(started.map((s) => s.split('/').pop().toLowerCase()), [PAGES[1]]);
  });

  test('a click on a disabled tab changes nothing and cancels the click', async () => {
    const p = await openMain('EN_US', { secctrl: { SecLevel: 1 } });
    await p.waitForFrame('frm_view', /appview\.htm$/i);
    const before = await tabs(p);
    const url = p.page.url();
    const prevented = await p.eval(() => {
      let seen = null;
      window.addEventListener('click', (e) => {
        seen = e.defaultPrevented;
      }, { once: true });
      document.all.a_menu[2].click();
      return seen;
    });
    assert.equal(prevented, true);
    assert.deepEqual(await clickAndWatch(p.page, '#a_menu >> nth=2'), [], 'the click started no navigation');
    assert.deepEqual(await tabs(p), before);
    assert.equal(p.page.url(), url, 'the anchor\'s address was not followed');
    assert.equal(pageRequests(p, 'shaview.htm'), 0);
    assert.equal(await p.eval(() => g_menuno), 0);
  });

  test('High to Low to High on the Security Level page: tabs follow, selection and page stay', async () => {
    const p = await openMain('EN_US');
    await p.waitForFrame('frm_view', /appview\.htm$/i);
    await p.page.click('#a_menu >> nth=4');
    const sec = await p.waitForFrame('frm_view', /secview\.htm$/i);
    const selected = LOCALE.EN_US.on[4];

    await sec.evaluate(() => parent.OnLevelChange(2));
    let t = await tabs(p);
    assert.deepEqual(t.slice(0, 4).map((x) => x.color), ['gray', 'gray', 'gray', 'gray']);
    assert.deepEqual(t.slice(0, 4).map((x) => x.disabled), [true, true, true, true]);
    assert.equal(t[4].cls, selected);
    assert.equal(t[4].disabled, false);

    await sec.evaluate(() => parent.OnLevelChange(0));
    t = await tabs(p);
    for (let i = 0; i < 4; i++) assert.deepEqual({ color: t[i].color, cursor: t[i].cursor, disabled: t[i].disabled }, ON);
    assert.equal(t[4].cls, selected);

    assert.equal(pageRequests(p, 'secview.htm'), 1, 'the Security Level page was not reloaded');
    assert.equal(frameFile(p), 'secview.htm');
    assert.deepEqual(p.dialogs, []);
  });

  test('the frame history gains no entry from a tab change', async () => {
    const p = await openMain('EN_US');
    await p.waitForFrame('frm_view', /appview\.htm$/i);
    // the anchors' own "#" address is followed once by the first click
    await p.page.click('#a_menu >> nth=1');
    await p.waitForFrame('frm_view', /netview\.htm$/i);
    const len = await p.eval(() => history.length);
    for (const [n, page] of [[2, /shaview\.htm$/i], [4, /secview\.htm$/i], [0, /appview\.htm$/i]]) {
      await p.page.click(`#a_menu >> nth=${n}`);
      await p.waitForFrame('frm_view', page);
    }
    assert.equal(await p.eval(() => history.length), len);
  });
});

describe('main window failures', () => {
  // [case, host, alert]
  const INIT = [
    ['a host failure', { external: { Initialize: fn({ throws: 'The document cannot be taken.' }) } }, '[OnLoad] The document cannot be taken.'],
    ['a script error', { external: { Initialize: fn({ throws: 'bad call', throwsAs: 'message' }) } }, '[OnLoad] bad call'],
  ];
  for (const [what, host, alert] of INIT) {
    test(`Initialize throwing ${what}: one alert, no tab, blank frame; a click then selects`, async () => {
      const p = await openMain('EN_US', host);
      assert.deepEqual(
        p.dialogs.map((d) => [d.type, d.message]),
        [['alert', alert]],
      );
      assert.deepEqual((await tabs(p)).map((t) => t.cls), ['', '', '', '', '']);
      assert.equal(frameFile(p), 'about:blank');
      assert.deepEqual(await p.callNames({ obj: 'external' }), ['external.SetWindowSize', 'external.Initialize']);
      await p.page.click('#a_menu >> nth=1');
      await p.waitForFrame('frm_view', /netview\.htm$/i);
      assert.equal((await tabs(p))[1].cls, LOCALE.EN_US.on[1]);
    });
  }

  // [case, host, alert]
  const LOAD = [
    ['GetSecCtrl throwing', { external: { GetSecCtrl: fn({ throws: 'no controller' }) } }, '[OnLoad] no controller'],
    ['Update throwing', { secctrl: { Update: fn({ throws: 'level unknown' }) } }, '[OnLoad] level unknown'],
  ];
  for (const [what, host, alert] of LOAD) {
    test(`${what}: "[OnLoad] " alert and no tab`, async () => {
      const p = await openMain('EN_US', host);
      assert.deepEqual(
        p.dialogs.map((d) => d.message),
        [alert],
      );
      assert.equal(await p.eval(() => g_menuno), -1);
      assert.equal(frameFile(p), 'about:blank');
    });
  }

  test('a failure while applying a level: "[main.js - OnLevelChange] " alert, changed tabs stay', async () => {
    const p = await openMain('EN_US', { secctrl: { SecLevel: 2 } });
    await p.waitForFrame('frm_view', /secview\.htm$/i);
    await p.eval(() => {
      const real = window.EnableMenu;
      window.EnableMenu = function (obj, enable) {
        if (obj === document.all.a_menu[2]) throw new Error('tab refused');
        real(obj, enable);
      };
      OnLevelChange(0);
    });
    assert.deepEqual(
      p.dialogs.map((d) => d.message),
      ['[main.js - OnLevelChange] tab refused'],
    );
    assert.deepEqual((await tabs(p)).map((t) => t.disabled), [false, false, true, true, false]);
  });

  // [link, host member, its click]
  for (const member of ['OnHelp', 'OnShowLog']) {
    test(`${member} failures are ignored`, async () => {
      const p = await openMain('EN_US', { external: { [member]: fn({ throws: 'unavailable' }) } });
      await p.eval((m) => window[m](), member);
      assert.deepEqual(p.dialogs, []);
      assert.deepEqual(p.errors, []);
      assert.equal((await p.callNames({ obj: 'external', member })).length, 1);
    });
  }
});

describe('main window chrome', () => {
  // [what to click, host member called]
  const CLICKS = [
    ['.close a >> nth=0', 'OnHelp'],
    ['.close a >> nth=1', 'OnMinimize'],
    ['.close a >> nth=2', 'OnCancel'],
    ['.logView a', 'OnShowLog'],
    ['.btn a', 'OnCancel'],
  ];
  test('title-bar buttons, Logs and Close reach the host', async () => {
    const p = await openMain('EN_US');
    await p.waitForFrame('frm_view', /appview\.htm$/i);
    for (const [sel, member] of CLICKS) {
      const before = (await p.callNames({ obj: 'external', member })).length;
      await p.page.click(sel);
      assert.equal((await p.callNames({ obj: 'external', member })).length, before + 1, sel);
    }
    assert.deepEqual(p.dialogs, []);
  });

  test('title-bar images swap to their lit face under the mouse', async () => {
    const p = await openMain('EN_US');
    for (const [i, name] of ['btn_help', 'btn_mini', 'btn_close'].entries()) {
      const img = p.page.locator('.close img').nth(i);
      await img.hover();
      assert.match(await img.getAttribute('src'), new RegExp(`img/${name}_on\\.gif$`));
      await p.page.mouse.move(0, 300);
      assert.match(await img.getAttribute('src'), new RegExp(`img/${name}\\.gif$`));
    }
  });
});
