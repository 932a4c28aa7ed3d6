// The gallery's comparison with its baselines, on synthetic windows: what a change of font
// rendering does to a picture passes, what a layout change does fails, and a failure leaves
// the actual picture, the baseline and a diff behind. No browser.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { blank, compare, checkPicture, decode, encode, toBaseline } from '../../../tools/gallery/compare.mjs';

function fill(img, x, y, w, h, [r, g, b]) {
  for (let yy = Math.max(0, y); yy < Math.min(img.height, y + h); yy++) {
    for (let xx = Math.max(0, x); xx < Math.min(img.width, x + w); xx++) {
      const i = (yy * img.width + xx) * 4;
      img.data[i] = r;
      img.data[i + 1] = g;
      img.data[i + 2] = b;
    }
  }
}

// A line of "text": glyphs of 1 px strokes of the shade `ink`, each with an antialiased edge
// (a pixel of a lighter shade) on the right, or on the left with `aa` (another antialiasing);
// `dx`/`dy` move every third glyph (another rendering places some glyphs a pixel apart).
function text(img, x, y, chars, { seed = 1, ink = 0, dx = 0, dy = 0, aa = false } = {}) {
  let s = seed;
  const rnd = (n) => {
    s = (s * 1103515245 + 12345) & 0x7fffffff;
    return s % n;
  };
  const edge = Math.round(ink + (255 - ink) * 0.6);
  const light = ink > 128 ? [Math.round(ink * 0.6), Math.round(ink * 0.6), Math.round(ink * 0.6)] : [edge, edge, edge];
  let cx = x;
  for (let c = 0; c < chars; c++) {
    const w = 4 + rnd(3);
    const shift = c % 3 === 1 ? dx : 0;
    const lift = c % 3 === 1 ? dy : 0;
    for (let k = 0; k < 3; k++) {
      const sx = cx + rnd(w) + shift;
      const top = y + rnd(3) + lift;
      const h = 8 - rnd(3);
      fill(img, sx + (aa ? -1 : 1), top, 1, h, light);
      fill(img, sx, top, 1, h, [ink, ink, ink]);
    }
    fill(img, cx + shift, y + 7 + lift, w - 1, 1, [ink, ink, ink]);
    cx += w + 2;
  }
}

const FACE = [236, 233, 216];

// A dialog of 420 x 300: title bar, labels, an edit box, a list with rows of text, two buttons.
// `o` changes how its text is drawn (text()) and moves or recolours one of its blocks.
function dialog(o = {}) {
  const img = blank(420, 300, FACE);
  fill(img, 0, 0, 420, 24, o.titleColour || [0, 84, 227]);
  text(img, 8, 8, 14, { ...o.text, seed: 2, ink: 255 });
  for (let i = 0; i < 3; i++) text(img, 16, 40 + i * 22, 18, { ...o.text, seed: 10 + i });
  fill(img, 180, 38, 220, 20, [127, 157, 185]);
  fill(img, 181, 39, 218, 18, [255, 255, 255]);
  const list = o.list || [16, 110];
  fill(img, list[0], list[1], 388, 130, [127, 157, 185]);
  fill(img, list[0] + 1, list[1] + 1, 386, 128, [255, 255, 255]);
  for (let i = 0; i < 6; i++) text(img, list[0] + 6, list[1] + 6 + i * 18, 22, { ...o.text, seed: 20 + i });
  const ok = o.ok || [236, 258];
  for (const [bx, by] of [ok, [326, 258]]) {
    fill(img, bx, by, 78, 26, [0, 60, 116]);
    fill(img, bx + 1, by + 1, 76, 24, [245, 244, 238]);
    text(img, bx + 24, by + 9, 4, { ...o.text, seed: bx });
  }
  if (o.extra) o.extra(img);
  return img;
}

// A 3 x 3 box blur (text drawn softer).
function blur(img) {
  const out = blank(img.width, img.height);
  for (let y = 0; y < img.height; y++) {
    for (let x = 0; x < img.width; x++) {
      for (let c = 0; c < 3; c++) {
        let sum = 0;
        let n = 0;
        for (let yy = Math.max(0, y - 1); yy <= Math.min(img.height - 1, y + 1); yy++) {
          for (let xx = Math.max(0, x - 1); xx <= Math.min(img.width - 1, x + 1); xx++) {
            sum += img.data[(yy * img.width + xx) * 4 + c];
            n++;
          }
        }
        out.data[(y * img.width + x) * 4 + c] = Math.round(sum / n);
      }
    }
  }
  return out;
}

const baseline = toBaseline(dialog());

describe('a picture against its baseline', () => {
  const cases = [
    ['the same picture', () => dialog(), true],
    ['text antialiased otherwise: the light edge of each stroke on its other side', () => dialog({ text: { aa: true } }), true],
    ['text re-rendered: every third glyph a pixel to the right', () => dialog({ text: { dx: 1 } }), true],
    ['text re-rendered: every third glyph a pixel lower', () => dialog({ text: { dy: 1 } }), true],
    ['the whole window blurred by a pixel', () => blur(dialog()), true],
    ['a button moved 8 px to the left', () => dialog({ ok: [228, 258] }), false],
    ['the list moved 8 px down', () => dialog({ list: [16, 118] }), false],
    ['a check box of 13 px added', () => dialog({ extra: (img) => fill(img, 16, 250, 13, 13, [28, 81, 128]) }), false],
    ['the title bar in another colour', () => dialog({ titleColour: [122, 150, 223] }), false],
    ['the window 8 px taller', () => blank(420, 308, FACE), false],
  ];
  for (const [name, make, same] of cases) {
    test(`${name}: ${same ? 'passes' : 'fails'}`, () => {
      const r = compare(make(), baseline);
      assert.equal(r.same, same, `${(r.share * 100).toFixed(2)}% differs${r.reason ? `: ${r.reason}` : ''}`);
      if (!same) assert.match(r.reason, /differs from the baseline|the window is/);
    });
  }
});

describe('checking a picture file', () => {
  test('a picture that differs leaves actual, baseline and diff in the folder the message names', () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-compare-'));
    try {
      const shot = path.join(dir, 'shot.png');
      const base = path.join(dir, 'base.png');
      fs.writeFileSync(base, encode(baseline));
      fs.writeFileSync(shot, encode(dialog()));
      assert.equal(checkPicture(shot, base, path.join(dir, 'failed'), 'EN_US/APPADD-add'), '');
      assert.ok(!fs.existsSync(path.join(dir, 'failed')), 'nothing written for a match');

      fs.writeFileSync(shot, encode(dialog({ list: [16, 118] })));
      const msg = checkPicture(shot, base, path.join(dir, 'failed'), 'EN_US/APPADD-add');
      const stem = path.join(dir, 'failed', 'EN_US', 'APPADD-add');
      assert.ok(msg.startsWith('EN_US/APPADD-add: '), msg);
      assert.ok(msg.includes(stem), msg);
      assert.deepEqual(fs.readFileSync(`${stem}-actual.png`), fs.readFileSync(shot));
      assert.deepEqual(fs.readFileSync(`${stem}-baseline.png`), fs.readFileSync(base));
      const diff = decode(fs.readFileSync(`${stem}-diff.png`));
      assert.deepEqual([diff.width, diff.height], [420, 300]);
      // red where the list's top edge was and now is (rows 110 to 118 of the window), none on the title bar
      const red = (y0, y1) => {
        for (let y = y0; y < y1; y++) {
          for (let x = 0; x < diff.width; x++) {
            const i = (y * diff.width + x) * 4;
            if (diff.data[i] === 230 && diff.data[i + 1] === 0) return true;
          }
        }
        return false;
      };
      assert.ok(red(108, 120), 'the moved edge is marked');
      assert.ok(!red(0, 24), 'the title bar is not');
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });

  test('a picture with no baseline says to run make gallery-accept', () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-compare-'));
    try {
      const shot = path.join(dir, 'shot.png');
      fs.writeFileSync(shot, encode(dialog()));
      assert.match(checkPicture(shot, path.join(dir, 'none.png'), dir, 'JP_JP/MAIN'), /^JP_JP\/MAIN: no baseline .*: run make gallery-accept$/);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});
