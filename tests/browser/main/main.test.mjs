// The main window (MAIN.HTM with js/main.js) against the host double: start
// by security level, tab selection, enabling by level, failures, and each
// locale's markup, texts and tab classes.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, hostWith, fn, LOCALES } from '../lib/harness.mjs';
import { browserCharset } from '../lib/inventory.mjs';

// Each locale's values, written out here as the main window must show them.
const LOCALE = {
  EN_US: {
    size: [504, 450],
    frameHeight: 280,
    subStyle: true,
    block: 'en_shadetabs',
    list: 'menu en_shadetabs',
    items: ['tab01', 'tab02', 'tab02', 'tab03', 'tab04'],
    on: ['tab82 selected1', 'tab82 selected1', 'tab82 selected1', 'selected2', 'tab82 selected1'],
    off: ['tab82', 'tab82', 'tab82', 'tab113', 'tab82'],
    tabs: ['Program Rules', 'Network Rules', 'Sharing Rules', 'Intrusion Prevention', 'Security Level'],
    heading: 'Firewall',
    desc: 'Detect and block unauthorized access to the Internet or shared folders.',
    logs: 'Logs',
    close: 'Close',
  },
  ES_LA: {
    size: [504, 450],
    frameHeight: 280,
    subStyle: true,
    block: 'shadetabs',
    list: 'menu',
    items: ['tab04', 'tab01', 'tab01', 'tab03', 'tab02'],
    on: ['tab82 selected2', 'selected1', 'selected1', 'selected3', 'tab82 selected2'],
    off: ['tab82', 'tab82', 'tab82', 'tab113', 'tab82'],
    tabs: ['Reglas programa', 'Reglas red', 'Compartir', 'Preven. intrusiones', 'Nivel seguridad'],
    heading: 'Firewall',
    desc: 'Detecta y bloquea el acceso no autorizado a Internet o a las carpetas compartidas.',
    logs: 'Registros',
    close: 'Cerrar',
  },
  PT_BR: {
    size: [504, 450],
    frameHeight: 280,
    subStyle: true,
    block: 'shadetabs',
    list: 'menu shadetabs',
    items: ['tab05', 'tab01', 'tab03', 'tab03', 'tab02'],
    on: ['selected2', 'selected1', 'selected3', 'selected3', 'selected2'],
    off: ['tab82', 'tab82', 'tab82', 'tab113', 'tab82'],
    tabs: ['Programas', 'Rede', 'Compartilhamento', 'Prev. contra invasão', 'Nív. segurança'],
    heading: 'Firewall',
    desc: 'Detectar e bloquear o acesso não-autorizado à Internet ou pastas compartilhadas.',
    logs: 'Logs',
    close: 'Fechar',
  },
  JP_JP: {
    size: [504, 457],
    frameHeight: 295,
    subStyle: false,
    block: 'shadetabs',
    list: 'menu shadetabs',
    items: ['tab01', 'tab02', 'tab03', 'tab03', 'tab04'],
    on: ['tab96 selected1', 'tab96 selected1', 'selected2', 'selected2', 'selected2'],
    off: ['tab96', 'tab96', '', '', ''],
    tabs: ['ﾌﾟﾛｸﾞﾗﾑ規則', 'ﾈｯﾄﾜｰｸ規則', '共有規則', '侵入遮断', 'ｾｷｭﾘﾃｨﾚﾍﾞﾙ'],
    heading: 'ファイアウォール設定',
    desc: '許可リストにないインターネット接続や共有フォルダアクセスを遮断します。',
    logs: 'ログ表示',
    close: '閉じる',
  },
  KO_KR: {
    size: [504, 450],
    frameHeight: 280,
    subStyle: false,
    block: 'shadetabs',
    list: 'menu shadetabs',
    items: ['tab01', 'tab02', 'tab03', 'tab03', 'tab04'],
    on: ['tab96 selected1', 'tab96 selected1', 'selected2', 'selected2', 'selected2'],
    off: ['tab96', 'tab96', '', '', ''],
    tabs: ['프로그램 규칙', '네트워크 규칙', '공유 규칙', '침입 차단', '보안 수준'],
    heading: '방화벽 설정',
    desc: '허가하지 않은 인터넷 연결이나 공유 폴더 접근을 차단합니다.',
    logs: '로그 보기',
    close: '닫기',
  },
};

const PAGES = ['appview.htm', 'netview.htm', 'shaview.htm', 'ipsview.htm', 'secview.htm'];

// A tab page of the test in place of the real ones, so that these tests see
// the main window alone: it includes the guard and the bootstrap, nothing else.
const STUB = `<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">
<html><head><title>Kestrix</title></head><body>
<script type="text/javascript" src="js/common.js"></script>
<script type="text/javascript" src="js/include.js"></script>
<p>tab page</p></body></html>`;

function stubs(locale) {
  const out = {};
  for (const p of PAGES) out[`${locale}/${p.toUpperCase()}`] = STUB;
  return out;
}

function openMain(locale, host = {}, options = {}) {
  return openPage(`${locale}/MAIN.HTM`, { host: hostWith(host), fixtures: stubs(locale), ...options });
}

// The five tab anchors as the page sees them.
function tabs(p) {
  return p.eval(() => {
    const all = document.all.a_menu;
    const out = [];
    for (let i = 0; i < all.length; i++) {
      const a = all[i];
      out.push({ cls: a.className, color: a.style.color, cursor: a.style.cursor, disabled: !!a.disabled });
    }
    return out;
  });
}

const ENABLED = { color: '', cursor: '', disabled: false }; // as at the start
const ON = { color: '', cursor: 'pointer', disabled: false }; // enabled by a level ("hand" refused here)
const GREY = { color: 'gray', cursor: 'default', disabled: true };

function frameFile(p) {
  const f = p.frame('frm_view');
  const u = f ? f.url() : '';
  return u === 'about:blank' ? u : u.split('/').pop().toLowerCase();
}

function pageRequests(p, file) {
  return p.requests.filter((r) => r.path.toLowerCase().endsWith(`/${file}`)).length;
}

describe('main window start', () => {
  // [case, host, enabled state of the five tabs, selected tab]
  const START = [
    ['level High', { sec: { SecLevel: 0 } }, [ON, ON, ON, ON, ENABLED], 0],
    ['level Medium', { sec: { SecLevel: 1 } }, [ON, ON, GREY, ON, ENABLED], 0],
    ['level Low', { sec: { SecLevel: 2 } }, [GREY, GREY, GREY, GREY, ENABLED], 4],
    ['level 7', { sec: { SecLevel: 7 } }, [ENABLED, ENABLED, ENABLED, ENABLED, ENABLED], 0],
    ['no controller', { external: { GetSecCtrl: fn({ returns: null }) } }, [ENABLED, ENABLED, ENABLED, ENABLED, ENABLED], 0],
  ];

  for (const [what, host, states, selected] of START) {
    test(what, async () => {
      const p = await openMain('EN_US', host);
      try {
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
          ...(noCtrl ? [] : ['sec.Update', 'sec.SecLevel']),
        ]);
        assert.deepEqual(main[0].args, [504, 450]);
        assert.deepEqual(main[3].args, ['[document main.htm]']);
        assert.deepEqual(p.dialogs, []);
        assert.deepEqual(p.errors, []);
      } finally {
        await p.close();
      }
    });
  }

  test('OptUseIps false hides the Intrusion Prevention tab, which still follows the level', async () => {
    const p = await openMain('EN_US', { external: { OptUseIps: false } });
    try {
      await p.waitForFrame('frm_view', /appview\.htm$/i);
      assert.equal(await p.eval(() => document.all.menu_ips.style.display), 'none');
      assert.equal(await p.page.locator('#menu_ips').isVisible(), false);
      await p.eval(() => OnLevelChange(2));
      assert.deepEqual((await tabs(p)).map((t) => t.disabled), [true, true, true, true, false]);
      await p.eval(() => OnLevelChange(0));
      // the tab numbers are unchanged: the fifth anchor still loads the Security Level page
      await p.page.click('#a_menu >> nth=4');
      await p.waitForFrame('frm_view', /secview\.htm$/i);
    } finally {
      await p.close();
    }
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
      try {
        assert.equal(await p.eval(() => document.all.menu_ips.style.display), shown ? '' : 'none');
      } finally {
        await p.close();
      }
    });
  }
});

describe('main window tabs', () => {
  test('a click on the selected tab changes nothing and reloads nothing', async () => {
    const p = await openMain('EN_US');
    try {
      await p.waitForFrame('frm_view', /appview\.htm$/i);
      const before = await tabs(p);
      await p.page.click('#a_menu >> nth=0');
      await p.page.waitForTimeout(150);
      assert.deepEqual(await tabs(p), before);
      assert.equal(pageRequests(p, 'appview.htm'), 1);
      assert.equal(frameFile(p), 'appview.htm');
    } finally {
      await p.close();
    }
  });

  test('a click on a disabled tab changes nothing and cancels the click', async () => {
    const p = await openMain('EN_US', { sec: { SecLevel: 1 } });
    try {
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
      await p.page.click('#a_menu >> nth=2');
      await p.page.waitForTimeout(150);
      assert.deepEqual(await tabs(p), before);
      assert.equal(p.page.url(), url, 'the anchor\'s address was not followed');
      assert.equal(pageRequests(p, 'shaview.htm'), 0);
      assert.equal(await p.eval(() => g_menuno), 0);
    } finally {
      await p.close();
    }
  });

  test('High to Low to High on the Security Level page: tabs follow, selection and page stay', async () => {
    const p = await openMain('EN_US');
    try {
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
    } finally {
      await p.close();
    }
  });

  test('the frame history gains no entry from a tab change', async () => {
    const p = await openMain('EN_US');
    try {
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
    } finally {
      await p.close();
    }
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
      try {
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
      } finally {
        await p.close();
      }
    });
  }

  // [case, host, alert]
  const LOAD = [
    ['GetSecCtrl throwing', { external: { GetSecCtrl: fn({ throws: 'no controller' }) } }, '[OnLoad] no controller'],
    ['Update throwing', { sec: { Update: fn({ throws: 'level unknown' }) } }, '[OnLoad] level unknown'],
  ];
  for (const [what, host, alert] of LOAD) {
    test(`${what}: "[OnLoad] " alert and no tab`, async () => {
      const p = await openMain('EN_US', host);
      try {
        assert.deepEqual(
          p.dialogs.map((d) => d.message),
          [alert],
        );
        assert.equal(await p.eval(() => g_menuno), -1);
        assert.equal(frameFile(p), 'about:blank');
      } finally {
        await p.close();
      }
    });
  }

  test('a failure while applying a level: "[main.js - OnLevelChange] " alert, changed tabs stay', async () => {
    const p = await openMain('EN_US', { sec: { SecLevel: 2 } });
    try {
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
    } finally {
      await p.close();
    }
  });

  // [link, host member, its click]
  for (const member of ['OnHelp', 'OnShowLog']) {
    test(`${member} failures are ignored`, async () => {
      const p = await openMain('EN_US', { external: { [member]: fn({ throws: 'unavailable' }) } });
      try {
        await p.eval((m) => window[m](), member);
        assert.deepEqual(p.dialogs, []);
        assert.deepEqual(p.errors, []);
        assert.equal((await p.callNames({ obj: 'external', member })).length, 1);
      } finally {
        await p.close();
      }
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
    try {
      await p.waitForFrame('frm_view', /appview\.htm$/i);
      for (const [sel, member] of CLICKS) {
        const before = (await p.callNames({ obj: 'external', member })).length;
        await p.page.click(sel);
        assert.equal((await p.callNames({ obj: 'external', member })).length, before + 1, sel);
      }
      assert.deepEqual(p.dialogs, []);
    } finally {
      await p.close();
    }
  });

  test('title-bar images swap to their lit face under the mouse', async () => {
    const p = await openMain('EN_US');
    try {
      for (const [i, name] of ['btn_help', 'btn_mini', 'btn_close'].entries()) {
        const img = p.page.locator('.close img').nth(i);
        await img.hover();
        assert.match(await img.getAttribute('src'), new RegExp(`img/${name}_on\\.gif$`));
        await p.page.mouse.move(0, 300);
        assert.match(await img.getAttribute('src'), new RegExp(`img/${name}\\.gif$`));
      }
    } finally {
      await p.close();
    }
  });
});

describe('main window in each locale', () => {
  for (const locale of LOCALES) {
    const L = LOCALE[locale];

    test(`${locale}: markup, texts, size and character set`, async () => {
      const p = await openMain(locale);
      try {
        const got = await p.eval(() => {
          const text = (el) => el && el.innerText.replace(/\s+/g, ' ').trim();
          const q = (s) => document.querySelector(s);
          const items = Array.from(q('ul.menu').children);
          const frame = q('iframe[name=frm_view]');
          return {
            title: document.title,
            charset: document.characterSet,
            mode: document.compatMode,
            caption: text(q('.w504_top .title')),
            block: q('ul.menu').parentElement.className,
            list: q('ul.menu').className,
            items: items.map((li) => li.className),
            itemIds: items.map((li) => li.id),
            anchors: items.map((li) => li.firstElementChild.id),
            tabs: items.map((li) => text(li)),
            heading: text(q('.main_title')),
            desc: text(q('.main_title_sub')),
            descStyle: [q('.main_title_sub').style.fontFamily, q('.main_title_sub').style.fontSize],
            logs: text(q('.logView a')),
            close: text(q('.w504_bt .btn a')),
            frame: [frame.width, frame.height, frame.getAttribute('frameborder'), frame.getAttribute('src')],
            guard: document.body.onkeydown && document.body.onkeydown.name,
            whitespace: Array.from(q('ul.menu').childNodes).filter((n) => n.nodeType !== 1).length,
          };
        });
        assert.deepEqual(got, {
          title: 'Kestrix',
          charset: browserCharset(locale), // EN_US's "en" names no set: the default applies
          mode: 'BackCompat',
          caption: 'Kestrix',
          block: L.block,
          list: L.list,
          items: L.items,
          itemIds: ['', '', '', 'menu_ips', ''],
          anchors: ['a_menu', 'a_menu', 'a_menu', 'a_menu', 'a_menu'],
          tabs: L.tabs,
          heading: L.heading,
          desc: L.desc,
          descStyle: L.subStyle ? ['Tahoma', '11px'] : ['', ''],
          logs: L.logs,
          close: L.close,
          frame: ['432', String(L.frameHeight), '0', 'about:blank'],
          guard: 'common_onkeydown',
          whitespace: 0,
        });
        const size = (await p.calls({ obj: 'external', member: 'SetWindowSize' })).map((c) => c.args);
        assert.deepEqual(size, [L.size]);
        assert.deepEqual(p.dialogs, []);
        assert.deepEqual(p.errors, []);
      } finally {
        await p.close();
      }
    });

    test(`${locale}: tab classes while switching through every tab`, async () => {
      const p = await openMain(locale);
      try {
        await p.waitForFrame('frm_view', /appview\.htm$/i);
        const expected = ['', '', '', '', ''];
        expected[0] = L.on[0];
        assert.deepEqual((await tabs(p)).map((t) => t.cls), expected, 'at start');
        let current = 0;
        for (const next of [3, 1, 4, 2, 0, 4, 3, 0]) {
          await p.page.click(`#a_menu >> nth=${next}`);
          await p.waitForFrame('frm_view', new RegExp(`${PAGES[next]}$`, 'i'));
          expected[current] = L.off[current];
          expected[next] = L.on[next];
          current = next;
          assert.deepEqual(
            (await tabs(p)).map((t) => t.cls),
            expected,
            `after selecting tab ${next}`,
          );
        }
      } finally {
        await p.close();
      }
    });
  }

  test('the guard and the bootstrap are the same bytes, ASCII, in every locale', async () => {
    const { serve } = await import('../lib/harness.mjs');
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
