// What the style sheet's test files share: opening the test page of a
// locale's sheet, screenshot names, the frame families, and driving a button
// through its states.

import path from 'node:path';
import { openPage, screenshotDir } from '../lib/harness.mjs';
import { images } from '../lib/inventory.mjs';
import { stylePage, STYLE_PAGE } from './page.mjs';

// The frame families of a locale: 'w504', ... one for every TOP_<width>.GIF.
export function frames(locale) {
  return images(locale)
    .map((n) => /^IMG\/TOP_(\d+)\.GIF$/.exec(n))
    .filter(Boolean)
    .map((m) => `w${m[1]}`);
}

export async function openStylePage(locale) {
  const name = `${locale}/${STYLE_PAGE}`;
  const tp = await openPage(name, {
    host: false,
    fixtures: { [name]: stylePage(locale) },
    viewport: { width: 1200, height: 900 },
  });
  // Background images of elements further down load lazily with layout:
  // wait until every image the page shows, as an element or a background,
  // has loaded (or failed, which the harness then reports).
  await tp.eval(() => {
    const urls = new Set([...document.images].map((i) => i.src));
    for (const el of document.querySelectorAll('*')) {
      for (const m of getComputedStyle(el).backgroundImage.matchAll(/url\("?([^")]*)"?\)/g)) urls.add(m[1]);
    }
    return Promise.all(
      [...urls].map(
        (u) =>
          new Promise((done) => {
            const img = new Image();
            img.onload = img.onerror = done;
            img.src = u;
          }),
      ),
    );
  });
  return tp;
}

export function shot(locale, what) {
  return path.join(screenshotDir(), `style-${locale}-${what}.png`);
}

export const file = (url) => (url || '').replace(/^.*\//, '').replace(/["')]+$/, '');

// Moves the mouse over, presses and releases a button; returns what
// `look` reads in the three states and saves a screenshot of each.
export async function drive(tp, locale, cls, look, shotName) {
  const link = tp.page.locator(`#a_${cls}`);
  const row = tp.page.locator(`#row_${cls}`);
  await tp.page.mouse.move(0, 0);
  await link.scrollIntoViewIfNeeded();
  const box = await link.boundingBox();
  const states = [await look(link)];
  if (shotName) await row.screenshot({ path: shot(locale, `${shotName}-normal`) });
  await tp.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  states.push(await look(link));
  if (shotName) await row.screenshot({ path: shot(locale, `${shotName}-over`) });
  await tp.page.mouse.down();
  states.push(await look(link));
  if (shotName) await row.screenshot({ path: shot(locale, `${shotName}-pressed`) });
  await tp.page.mouse.up();
  await tp.page.mouse.move(0, 0);
  return states;
}
