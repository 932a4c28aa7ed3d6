// Every image of every locale folder, as the browser gets it from the built
// module: each one must decode at the size the inventory gives it and its GIF
// header declares, and a
// contact sheet per locale is saved to <build>/screenshots/images-<LOCALE>.png
// for a person to look at. The sheet shows every image alone (on a
// checkerboard, so transparency shows, and enlarged when small), then the
// pieces put together the way the pages use them: the window frame families
// with their title-bar buttons and the three button states on the bottom
// bar, and the tab faces on the strip.
//
// The images are addressed as the pages address them: lower case, relative
// to a page of the folder ("img/tab01.gif").

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { openPage, RUN_LOCALES, buildDir, screenshotDir } from './lib/harness.mjs';
import { images as inventoryImages, imageSize } from './lib/inventory.mjs';

// Image names per locale, from the module's own resource listing.
function moduleImages() {
  const build = buildDir();
  const out = execFileSync(path.join(build, 'skin'), ['ls', path.join(build, 'VDSkin.dll'), '--json'], {
    encoding: 'utf8',
  });
  const byLocale = {};
  for (const r of JSON.parse(out)) {
    if (r.type !== 23 || typeof r.name !== 'string' || !r.name.endsWith('.GIF')) continue;
    const [locale, , file] = r.name.split('/');
    (byLocale[locale] ||= []).push(file);
  }
  for (const l of Object.keys(byLocale)) byLocale[l].sort();
  return byLocale;
}

const esc = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;');
const src = (name) => `img/${name.toLowerCase()}`;

// Frame families of a locale: [width, title image height, bottom image
// height], one for every TOP_<width>.GIF of the inventory.
function frames(locale) {
  return inventoryImages(locale)
    .map((n) => /^IMG\/TOP_(\d+)\.GIF$/.exec(n))
    .filter(Boolean)
    .map((m) => [Number(m[1]), imageSize(locale, m[0])[1], imageSize(locale, `IMG/BT_${m[1]}.GIF`)[1]])
    .sort((a, b) => b[0] - a[0]);
}

function frame(names, [w, top, bt]) {
  const has = (n) => names.includes(n);
  const main = w === 504;
  const glyphs = [
    main ? `<img src="${src('BTN_HELP.GIF')}"> <img src="${src('BTN_HELP_ON.GIF')}">` : '',
    main ? `<img src="${src('BTN_MINI.GIF')}"> <img src="${src('BTN_MINI_ON.GIF')}">` : '',
    `<img src="${src('BTN_CLOSE.GIF')}"> <img src="${src('BTN_CLOSE_ON.GIF')}">`,
  ].join('&nbsp;');
  const buttons = bt > 30
    ? ['BTN81_N.GIF', 'BTN81_R.GIF', 'BTN81_C.GIF'].map((n) => `<img src="${src(n)}">`).join(' ')
    : '';
  const body = main && has('INNER_TOP_486.GIF')
    ? `<div style="padding:6px 0 0 9px"><img src="${src('INNER_TOP_486.GIF')}" style="display:block">` +
      `<div style="width:486px;height:30px;background:url(${src('INNER_BG_486.GIF')}) repeat-y"></div>` +
      `<img src="${src('INNER_BT_486.GIF')}" style="display:block"></div>`
    : '';
  return `<div class="frame" style="width:${w}px">
  <div class="cap">${w}: TOP_${w} ${w}x${top}, BG_${w}, BT_${w} ${w}x${bt}</div>
  <div style="height:${top}px;background:url(${src(`TOP_${w}.GIF`)}) no-repeat">
    <span style="float:right;padding:${top > 22 ? 9 : 6}px ${main ? 22 : 21}px 0 0">${glyphs}</span>
    <span class="title" style="padding-top:${top > 22 ? 6 : 4}px">Kestrix</span></div>
  <div style="height:64px;background:url(${src(`BG_${w}.GIF`)}) repeat-y">${body}</div>
  <div style="height:${bt}px;background:url(${src(`BT_${w}.GIF`)}) no-repeat">
    <span style="float:right;padding:${main ? 5 : 8}px 10px 0 0">${buttons}</span></div>
</div>`;
}

function sheet(locale, names) {
  const tiles = names
    .map((n) => {
      const zoom = 'zoom' + (n.match(/^(BTN_(HELP|MINI|CLOSE)|ICON_|BAR|BLANK|SELECT|BTN_(LEFT|BG|RIGHT)|TAB_BG|TB_TH_BG\.|PROGRESS_BAR)/) ? 4 : 1);
      return `<div class="tile"><div class="cap">${esc(n)} <span class="dim"></span></div>` +
        `<div class="checker"><img class="one" data-name="${n}" src="${src(n)}"></div>` +
        (zoom !== 'zoom1' ? `<div class="checker"><img class="${zoom}" src="${src(n)}"></div>` : '') +
        '</div>';
    })
    .join('\n');
  const tabs = names.filter((n) => /TAB\d/.test(n));
  const strip = (list) =>
    `<div class="strip">${list.map((n) => `<img src="${src(n)}" title="${n}">`).join('')}</div>` +
    `<div class="cap">${list.join(' ')}</div>`;
  const buttonRows = ['81', '99', '170']
    .filter((w) => names.includes(`BTN${w}_N.GIF`))
    .map((w) => ['_N', '_R', '_C'].filter((s) => names.includes(`BTN${w}${s}.GIF`))
      .map((s) => `<img src="${src(`BTN${w}${s}.GIF`)}">`).join(' '))
    .concat([
      ['BTN81_N_02.GIF', 'BTN99_N_02.GIF', 'BTN_SEARCH.GIF'].map((n) => `<img src="${src(n)}">`).join(' '),
      `<img src="${src('BTN_LEFT.GIF')}"><span style="display:inline-block;width:60px;height:21px;background:url(${src('BTN_BG.GIF')})"></span><img src="${src('BTN_RIGHT.GIF')}">`,
    ]);
  return `<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">
<html><head><title>images ${locale}</title><style>
body { margin: 8px; font: 11px Tahoma, sans-serif; background: #fff; }
h2 { font-size: 14px; margin: 10px 0 4px; }
.tile { display: inline-block; vertical-align: top; margin: 3px; padding: 2px; border: 1px solid #ddd; }
.cap { color: #555; font-size: 10px; margin-bottom: 2px; }
.dim { color: #999; }
.checker { display: inline-block; vertical-align: top; margin-right: 3px;
  background: repeating-conic-gradient(#ddd 0 25%, #fff 0 50%) 0 0 / 8px 8px; }
.checker img { display: block; image-rendering: pixelated; }
.zoom4 { zoom: 4; }
.frame { display: inline-block; vertical-align: top; margin: 6px 10px 10px 0; }
.title { float: left; padding-left: 11px; font: bold 12px Tahoma, sans-serif; }
.strip { background: #f5f5f5 url(${src('TAB_BG.GIF')}) repeat-x bottom; padding-top: 6px; white-space: nowrap; display: inline-block; min-width: 760px; }
.strip img { vertical-align: bottom; }
.bar { background: #e8e8e8; padding: 6px; margin: 4px 0; }
.bar img, .bar span { vertical-align: top; }
</style></head><body>
<h2>${locale}: ${names.length} images</h2>
${tiles}
<h2>Frames</h2>
${frames(locale).map((f) => frame(names, f)).join('\n')}
<h2>Buttons: normal, mouse over, pressed; second faces and browse; pieces</h2>
${buttonRows.map((r) => `<div class="bar">${r}</div>`).join('\n')}
<h2>Tabs: normal faces, then lit faces</h2>
${strip(tabs.filter((n) => !n.includes('_ON')))}
${strip(tabs.filter((n) => n.includes('_ON')))}
</body></html>`;
}

describe('images', () => {
  const images = moduleImages();

  test('the locale folder of the module holds the images of its inventory, and no other', () => {
    for (const l of RUN_LOCALES) {
      const listed = inventoryImages(l).map((n) => n.replace(/^IMG\//, ''));
      assert.ok(listed.length > 0, `${l}: the inventory lists no image`);
      assert.deepEqual(images[l] || [], listed, l);
    }
  });

  for (const locale of RUN_LOCALES) {
    test(`${locale}: every image decodes at its declared size; contact sheet`, async () => {
      const names = images[locale] || [];
      const sheetName = `${locale}/__IMAGES__.HTM`;
      const p = await openPage(sheetName, {
        host: false,
        fixtures: { [sheetName]: sheet(locale, names) },
        viewport: { width: 1280, height: 900 },
      });
      const seen = await p.eval(async () => {
        const out = [];
        for (const img of document.querySelectorAll('img.one')) {
          if (!img.complete) await new Promise((r) => { img.onload = img.onerror = r; });
          const bytes = new Uint8Array(await (await fetch(img.src)).arrayBuffer());
          out.push({
            name: img.dataset.name,
            natural: [img.naturalWidth, img.naturalHeight],
            header: [bytes[6] | (bytes[7] << 8), bytes[8] | (bytes[9] << 8)],
            signature: String.fromCharCode(...bytes.slice(0, 6)),
          });
          img.parentNode.previousSibling.querySelector('.dim').textContent =
            `${img.naturalWidth}x${img.naturalHeight}`;
        }
        return out;
      });
      assert.equal(seen.length, names.length);
      for (const s of seen) {
        assert.equal(s.signature, 'GIF89a', s.name);
        assert.ok(s.natural[0] > 0, `${s.name} does not decode`);
        assert.deepEqual(s.natural, imageSize(locale, `IMG/${s.name}`), `${s.name} decodes at another size than the inventory's`);
        assert.deepEqual(s.header, s.natural, `${s.name}: its header declares another size`);
      }
      // Every image the composed parts use loaded too.
      const broken = await p.eval(() =>
        [...document.images].filter((i) => !i.naturalWidth).map((i) => i.getAttribute('src')));
      const missing = broken.filter((s) => names.includes(s.slice(4).toUpperCase()));
      assert.deepEqual(missing, []);
      assert.deepEqual(p.errors, []);
      await p.page.screenshot({
        path: path.join(screenshotDir(), `images-${locale}.png`),
        fullPage: true,
      });
    });
  }
});
