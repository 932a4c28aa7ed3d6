// Pictures of the gallery against their baselines. A baseline is the picture reduced by
// STORE_SCALE (kept small in the repository). The comparison reduces the picture to the
// baseline's scale and both once more by COMPARE_SCALE, to blocks of 4 x 4 pixels of the
// window, and takes a block as differing when one of its colour channels lies more than
// PIXEL_THRESHOLD outside the range that channel spans over the other picture's blocks around
// it (RADIUS blocks away), looked at both ways. The pictures differ when more than
// SHARE_THRESHOLD of the blocks do. A glyph drawn a little otherwise (another hinting or
// antialiasing, a pixel further right, a blur of a pixel) keeps its blocks within that range or
// nearly; a block of the page moved by a few pixels leaves a band of blocks of another colour
// on both of its sides.
//
// The numbers come from the gallery's own pictures: taken again with another font hinting
// (Chromium's --font-render-hinting=full --disable-font-subpixel-positioning), at most 0.03%
// of the blocks of any picture differ, and 0.03% of a dialog blurred by a pixel; a button or a
// drop-down list moved 8 px down makes 0.22% to 0.42%. tests/browser/gallery/compare.test.mjs
// shows them on synthetic windows. Not caught: lines of text moved inside a list (0.09%) and a
// plain button moved sideways (0.01% to 0.07%), whose edges alone change.

import fs from 'node:fs';
import path from 'node:path';
import pngjs from 'pngjs';

const { PNG } = pngjs;

export const STORE_SCALE = 2;
export const COMPARE_SCALE = 2;
export const PIXEL_THRESHOLD = 40;
export const SHARE_THRESHOLD = 0.0015;
export const RADIUS = 1;

// { width, height, data } with data RGBA, 4 bytes a pixel.
export function decode(buf) {
  const png = PNG.sync.read(buf);
  return { width: png.width, height: png.height, data: png.data };
}

// A PNG of the picture, without its alpha channel (the pictures are opaque).
export function encode(img) {
  const png = new PNG({ width: img.width, height: img.height });
  png.data = Buffer.from(img.data.buffer, img.data.byteOffset, img.data.length);
  return PNG.sync.write(png, { colorType: 2, deflateLevel: 9 });
}

export function blank(width, height, [r, g, b] = [255, 255, 255]) {
  const data = Buffer.alloc(width * height * 4);
  for (let i = 0; i < data.length; i += 4) {
    data[i] = r;
    data[i + 1] = g;
    data[i + 2] = b;
    data[i + 3] = 255;
  }
  return { width, height, data };
}

// The picture reduced by `f`: each pixel the mean of a block of f x f (the blocks of the
// right and bottom edges may be smaller).
export function reduce(img, f) {
  if (f === 1) return img;
  const width = Math.ceil(img.width / f);
  const height = Math.ceil(img.height / f);
  const out = blank(width, height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      let r = 0;
      let g = 0;
      let b = 0;
      let n = 0;
      for (let yy = y * f; yy < Math.min(img.height, (y + 1) * f); yy++) {
        for (let xx = x * f; xx < Math.min(img.width, (x + 1) * f); xx++) {
          const i = (yy * img.width + xx) * 4;
          r += img.data[i];
          g += img.data[i + 1];
          b += img.data[i + 2];
          n++;
        }
      }
      const o = (y * width + x) * 4;
      out.data[o] = Math.round(r / n);
      out.data[o + 1] = Math.round(g / n);
      out.data[o + 2] = Math.round(b / n);
    }
  }
  return out;
}

// The baseline of a full-size picture.
export function toBaseline(img) {
  return reduce(img, STORE_SCALE);
}

// Compares a full-size picture with its baseline:
//   { same, reason, share, blocks, diff }
// `share` the part of the blocks that differ; `diff` the picture faded, with the differing
// blocks in red; `reason` says in words why they are not the same.
export function compare(actual, baseline, opts = {}) {
  const { pixel = PIXEL_THRESHOLD, share: most = SHARE_THRESHOLD, scale = COMPARE_SCALE, radius = RADIUS } = opts;
  const a = reduce(actual, STORE_SCALE);
  if (a.width !== baseline.width || a.height !== baseline.height) {
    return {
      same: false,
      share: 1,
      blocks: 0,
      diff: null,
      reason: `the window is ${actual.width} x ${actual.height}, the baseline's ${baseline.width * STORE_SCALE} x ${baseline.height * STORE_SCALE} (about)`,
    };
  }
  const ra = reduce(a, scale);
  const rb = reduce(baseline, scale);
  const diff = blank(actual.width, actual.height);
  for (let i = 0; i < actual.data.length; i += 4) {
    const grey = Math.round((actual.data[i] * 3 + actual.data[i + 1] * 6 + actual.data[i + 2]) / 10);
    diff.data[i] = diff.data[i + 1] = diff.data[i + 2] = 160 + Math.round(grey * 0.37);
  }
  const cell = scale * STORE_SCALE;
  const W = ra.width;
  const H = ra.height;
  // a block of `p` whose colour lies outside the range of the colours of the blocks of `q`
  // at most `radius` away (by more than `pixel` in some channel): an edge drawn half a block
  // off blends colours that are in that range, a block moved further away is not
  const unmatched = (p, q, x, y) => {
    const i = (y * W + x) * 4;
    for (let c = 0; c < 3; c++) {
      let lo = 255;
      let hi = 0;
      for (let yy = Math.max(0, y - radius); yy <= Math.min(H - 1, y + radius); yy++) {
        for (let xx = Math.max(0, x - radius); xx <= Math.min(W - 1, x + radius); xx++) {
          const v = q.data[(yy * W + xx) * 4 + c];
          if (v < lo) lo = v;
          if (v > hi) hi = v;
        }
      }
      if (p.data[i + c] < lo - pixel || p.data[i + c] > hi + pixel) return true;
    }
    return false;
  };
  let blocks = 0;
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      if (!unmatched(ra, rb, x, y) && !unmatched(rb, ra, x, y)) continue;
      blocks++;
      for (let yy = y * cell; yy < Math.min(diff.height, (y + 1) * cell); yy++) {
        for (let xx = x * cell; xx < Math.min(diff.width, (x + 1) * cell); xx++) {
          const o = (yy * diff.width + xx) * 4;
          diff.data[o] = 230;
          diff.data[o + 1] = 0;
          diff.data[o + 2] = 0;
        }
      }
    }
  }
  const share = blocks / (ra.width * ra.height);
  const same = share <= most;
  return {
    same,
    share,
    blocks,
    diff,
    reason: same
      ? ''
      : `${(share * 100).toFixed(2)}% of the picture differs from the baseline (${blocks} blocks of ` +
        `${STORE_SCALE * scale} x ${STORE_SCALE * scale} px; at most ${(most * 100).toFixed(2)}% may)`,
  };
}

// Checks the picture `file` (a PNG, full size) against `baselineFile`. When they differ,
// writes <name>-actual.png, <name>-baseline.png and <name>-diff.png into `failDir` and says
// so. Returns '' when the picture matches, else the message.
export function checkPicture(file, baselineFile, failDir, name) {
  if (!fs.existsSync(baselineFile)) return `${name}: no baseline ${baselineFile}: run make gallery-accept`;
  const actual = decode(fs.readFileSync(file));
  const baseline = decode(fs.readFileSync(baselineFile));
  const r = compare(actual, baseline);
  if (r.same) return '';
  const stem = path.join(failDir, name);
  fs.mkdirSync(path.dirname(stem), { recursive: true });
  fs.copyFileSync(file, `${stem}-actual.png`);
  fs.copyFileSync(baselineFile, `${stem}-baseline.png`);
  if (r.diff) fs.writeFileSync(`${stem}-diff.png`, encode(r.diff));
  return `${name}: ${r.reason}; see ${stem}-{actual,baseline${r.diff ? ',diff' : ''}}.png (make gallery-accept after a reviewed change)`;
}
