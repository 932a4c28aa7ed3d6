// The style sheet of each locale, drawn from the built module: a test page
// of frames, tab strip and buttons (tests/browser/style/page.mjs) is served
// in the locale's folder, so the page links "style/style.css" and the sheet
// names "../img/..." exactly as the module's pages do.
//
// Checks what the sheet must produce (sizes, images, states, fonts); the
// screenshots of every frame family and button state: style/screens.test.mjs.

import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, RUN_LOCALES } from './lib/harness.mjs';
import { imageSize, layoutValue } from './lib/inventory.mjs';
import { dialogPage, DIALOG_PAGE, LOCALE_DATA, SHEET_IMAGES } from './style/page.mjs';
import { openStylePage, frames, file, drive, shot } from './style/common.mjs';

for (const locale of RUN_LOCALES) {
  const d = LOCALE_DATA[locale];

  describe(`style sheet ${locale}`, () => {
    let tp;
    before(async () => {
      tp = await openStylePage(locale);
    });
    after(async () => {
      await tp?.close();
    });

    test('is read whole, in the charset of the page', async () => {
      const got = await tp.eval(() => {
        const sheet = document.styleSheets[0];
        const selectors = [];
        for (const r of sheet.cssRules) selectors.push(r.selectorText);
        const body = getComputedStyle(document.body);
        return {
          selectors,
          margin: body.marginLeft,
          size: body.fontSize,
          family: body.fontFamily,
          lineHeight: body.lineHeight,
          dialogTitle: getComputedStyle(document.querySelector('#w420 .titlebar')).fontSize,
          link: (() => {
            const a = document.getElementById('plainlink');
            a.focus();
            const cs = getComputedStyle(a);
            return [document.activeElement === a, cs.color, cs.textDecorationLine, cs.outlineStyle];
          })(),
        };
      });
      // the first rule (margins) and the last rule both took effect
      assert.equal(got.margin, '0px');
      assert.ok(got.selectors.some((s) => s && s.includes('.txtlink_03 a:hover')), 'last rule read');
      assert.ok(got.selectors.length > 100, `${got.selectors.length} rules`);
      assert.equal(got.size, `${d.bodySize}px`);
      assert.equal(got.dialogTitle, `${d.dialogTitleSize}px`);
      // a focused link stays black, plain and without a focus outline
      assert.deepEqual(got.link, [true, 'rgb(0, 0, 0)', 'none', 'none']);
      if (locale === 'KO_KR') assert.match(got.family, /^"?\uad74\ub9bc"?, "?\ub3cb\uc6c0\uccb4"?, dutum/);
      if (locale === 'JP_JP') assert.match(got.family, /^"MS P Gothic", "MS P Gothic", dutum/);
      if (!['KO_KR', 'JP_JP'].includes(locale)) assert.match(got.family, /^Tahoma, dutum/);
    });

    test('defines every class of the design, the ones no page uses included', async () => {
      const selectors = await tp.eval(() => [...document.styleSheets[0].cssRules].map((r) => r.selectorText || ''));
      const classes = new Set(selectors.flatMap((s) => s.match(/\.[A-Za-z0-9_]+/g) || []).map((c) => c.slice(1)));
      const common = [
        'titlebar', 'title', 'close',
        ...['504', '420', '325', '500', '479', '370', '349', '289'].flatMap((w) => [`w${w}`, `w${w}_top`, `w${w}_contents`, `w${w}_bt`]),
        'w486', 'inner_w486_top', 'inner_w486_contents', 'inner_w486_bt', 'h395', 'h340', 'h268',
        'top_title2', 'img2', 'text', 'main_title', 'main_title_sub', 'help', 'top_title', 'img',
        'alertb', 'alerts', 'txt', 'btn', 'btn2', 'btn3', 'btn4',
        'box_blue', 'box_fw', 'box_gray', 'box_fw_div', 'tb_fw', 'first',
        'mar', 'disable', 'em_blue', 'txtlink_01', 'txtlink_02', 'txtlink_03',
        'shadetabs', 'tab01', 'tab02', 'tab03', 'tab04', 'selected1', 'selected2',
      ];
      const own = {
        EN_US: ['en_shadetabs', 'selected3', 'logView'],
        ES_LA: ['tab05', 'selected3', 'btn5', 'logView'],
        PT_BR: ['tab05', 'selected3', 'btn5', 'logView'],
        JP_JP: ['tab96', 'logView'],
        KO_KR: ['logView'],
      }[locale];
      const missing = [...common, ...own].filter((c) => !classes.has(c));
      assert.deepEqual(missing, []);
      // class names the main window's script assigns that match no rule
      const absent = ['tab82', 'tab113', ...(locale === 'JP_JP' ? [] : ['tab96']), ...(locale === 'EN_US' ? [] : ['en_shadetabs'])];
      assert.deepEqual(absent.filter((c) => classes.has(c)), []);
      // PT_BR's wide button has no pressed face
      assert.equal(selectors.some((s) => s.includes('.btn5') && s.includes(':active')), locale === 'ES_LA');
    });

    test('names every image relative to itself, inside its own folder, and each one loads', async () => {
      // each url() as written, resolved against the sheet's own address
      const urls = await tp.eval(() => {
        const out = new Set();
        const sheet = document.styleSheets[0];
        for (const r of sheet.cssRules) {
          if (!r.style) continue;
          for (let i = 0; i < r.style.length; i++) {
            const v = r.style.getPropertyValue(r.style[i]);
            for (const m of v.matchAll(/url\("?([^")]*)"?\)/g)) out.add(new URL(m[1], sheet.href).href);
          }
        }
        return [...out];
      });
      const folder = `${tp.server.base}/23/${locale}/img/`;
      for (const u of urls) assert.ok(u.startsWith(folder), `${u} is not in ${folder}`);
      // exactly the images the folder's inventory has the sheet name
      assert.deepEqual(urls.map(file).sort(), [...SHEET_IMAGES[locale]].sort());
      const failed = await tp.eval(
        (list) =>
          Promise.all(
            list.map(
              (u) =>
                new Promise((done) => {
                  const img = new Image();
                  img.onload = () => done(img.naturalWidth > 0 ? null : `${u}: empty`);
                  img.onerror = () => done(`${u}: does not load`);
                  img.src = u;
                }),
            ),
          ).then((r) => r.filter(Boolean)),
        urls,
      );
      assert.deepEqual(failed, []);
    });

    test('draws each frame family at its width, with its title bar, body and bottom bar', async () => {
      const got = await tp.eval((frames) => {
        const out = {};
        const box = (e) => e.getBoundingClientRect();
        for (const w of frames) {
          const f = document.getElementById(w);
          const top = f.querySelector(`.${w}_top`);
          const body = f.querySelector(`.${w}_contents`);
          const bt = f.querySelector(`.${w}_bt`);
          out[w] = {
            width: box(f).width,
            top: [box(top).height, getComputedStyle(top).backgroundImage],
            body: getComputedStyle(body).backgroundImage,
            bt: [box(bt).width, box(bt).height, getComputedStyle(bt).backgroundImage],
            close: getComputedStyle(f.querySelector('.close')).cssFloat,
          };
        }
        return out;
      }, frames(locale));
      // Each bar is as high as its image (the inventory's size): the title
      // bars by 20 + 2 padding on the 22-pixel images, and in a dialog by the
      // descendant rule (21 + 6), which wins over the w420_top / w325_top height.
      for (const w of frames(locale)) {
        const n = w.slice(1);
        const g = got[w];
        const titleHeight = imageSize(locale, `IMG/TOP_${n}.GIF`)[1];
        const bottomHeight = imageSize(locale, `IMG/BT_${n}.GIF`)[1];
        assert.equal(g.width, Number(n), `${w} width`);
        assert.equal(g.top[0], titleHeight, `${w} title bar height`);
        assert.equal(file(g.top[1]), `top_${n}.gif`);
        assert.equal(file(g.body), `bg_${n}.gif`);
        assert.deepEqual([g.bt[0], g.bt[1], file(g.bt[2])], [Number(n), bottomHeight, `bt_${n}.gif`], `${w} bottom bar`);
        assert.equal(g.close, 'right');
      }
    });

    test('places the log link and the inner panel edge of the main window', async () => {
      const got = await tp.eval(() => {
        const bar = document.querySelector('#w504 .w504_bt').getBoundingClientRect();
        const log = document.getElementById('logView');
        const r = log.getBoundingClientRect();
        const a = getComputedStyle(log.querySelector('a'));
        const edge = document.getElementById('inner_bt');
        return {
          at: [r.left - bar.left, r.top - bar.top],
          link: [a.color, a.textDecorationLine, a.fontSize],
          edge: [edge.getBoundingClientRect().height, getComputedStyle(edge).backgroundImage],
        };
      });
      assert.deepEqual(got.at, [18, d.logTop]);
      assert.deepEqual(got.link, ['rgb(0, 102, 204)', 'underline', `${d.logSize}px`]);
      assert.deepEqual([got.edge[0], file(got.edge[1])], [d.innerEdge, 'inner_bt_486.gif']);
    });

    test('a dialog frame fits its window: nothing to scroll', async () => {
      for (const [width, height] of [layoutValue(locale, 'APPADD.HTM'), layoutValue(locale, 'NETADDPORT.HTM')]) {
        const name = `${locale}/${DIALOG_PAGE}`;
        const dlg = await openPage(name, {
          host: false,
          fixtures: { [name]: dialogPage(locale, [width, height]) },
          viewport: { width, height },
        });
        try {
          const size = await dlg.eval(() => [document.documentElement.scrollWidth, document.documentElement.scrollHeight]);
          assert.deepEqual(size, [width, height], `w${width}`);
        } finally {
          await dlg.close();
        }
      }
    });

    test('tab strip: faces of their widths fill 484 pixels and selecting a tab moves none', async () => {
      const read = () =>
        tp.eval(() => {
          const strip = document.getElementById('strip').getBoundingClientRect();
          return [...document.all['a_menu']].map((a) => {
            const r = a.getBoundingClientRect();
            const cs = getComputedStyle(a);
            return { left: r.left - strip.left, top: r.top - strip.top, bottom: r.bottom - strip.bottom, width: r.width, color: cs.color, image: cs.backgroundImage };
          });
        });
      const start = await read();
      assert.deepEqual(start.map((t) => t.width), d.widths);
      assert.equal(d.widths.reduce((a, b) => a + b, 0), 484);
      assert.equal(start[4].left + start[4].width, 484 + 0, 'the strip is filled');
      for (const t of start) {
        assert.equal(t.bottom, 0, 'tab faces stand on the strip base line');
        assert.equal(t.color, 'rgb(65, 100, 145)');
      }
      const geometry = (tabs) => tabs.map((t) => [t.left, t.top, t.width]);

      // select the tabs in turn, as the main window's script does
      let prev = -1;
      for (let n = 0; n < 5; n++) {
        await tp.eval(
          ([n, prev, sel, desel]) => {
            const as = document.all['a_menu'];
            if (prev >= 0) as[prev].className = desel[prev];
            as[n].className = sel[n];
          },
          [n, prev, d.selected, d.deselected],
        );
        prev = n;
        const now = await read();
        assert.deepEqual(geometry(now), geometry(start), `selecting tab ${n} moved a tab`);
        assert.equal(file(now[n].image), d.lit[n], `lit face of tab ${n}`);
        assert.equal(now[n].color, 'rgb(0, 0, 0)');
        for (let k = 0; k < 5; k++) if (k !== n) assert.equal(now[k].image, start[k].image, `tab ${k} keeps its face`);
        if (n === 0) await tp.page.locator('#w504').screenshot({ path: shot(locale, 'w504-tab0') });
      }

      // the mouse over a tab changes its text colour only
      const tab = tp.page.locator('#a_menu >> nth=1');
      await tab.scrollIntoViewIfNeeded();
      const box = await tab.boundingBox();
      await tp.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      const hovered = await read();
      assert.equal(hovered[1].color, 'rgb(0, 20, 80)');
      assert.deepEqual(geometry(hovered), geometry(start));
      await tp.page.mouse.move(0, 0);
    });

    test('buttons change face with the mouse: normal, over, pressed', async () => {
      const look = (link) =>
        link.evaluate((a) => {
          const cs = getComputedStyle(a);
          return [cs.backgroundImage, cs.paddingTop, cs.fontSize];
        });
      for (const [cls, b] of Object.entries(d.buttons)) {
        const states = await drive(tp, locale, cls, look);
        assert.deepEqual(
          states.map(([img, pad, size]) => [file(img), pad, size]),
          [
            [b.normal, `${b.pad[0]}px`, `${b.size}px`],
            [b.over, `${b.pad[1]}px`, `${b.size}px`],
            [b.pressed, `${b.pad[2]}px`, `${b.size}px`],
          ],
          `${cls} states`,
        );
      }
    });

  });
}
