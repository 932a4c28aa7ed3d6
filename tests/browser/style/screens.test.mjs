// Screenshots of each locale's style sheet, drawn from the built module on
// the test page of style/page.mjs: every frame family and every button state,
// saved as <build>/screenshots/style-<LOCALE>-*.png for a person to look at.

import { describe, test, before, after } from 'node:test';
import { LOCALES } from '../lib/harness.mjs';
import { openStylePage, frames, shot, drive } from './common.mjs';
import { LOCALE_DATA } from './page.mjs';

for (const locale of LOCALES) {
  const d = LOCALE_DATA[locale];

  describe(`style sheet screenshots ${locale}`, () => {
    let tp;
    before(async () => {
      tp = await openStylePage(locale);
    });
    after(async () => {
      await tp?.close();
    });

    test('screenshots of every button state, magnified', async () => {
      // Four times the size, pixels kept sharp, so that outlines and
      // gradients can be told apart.
      await tp.eval(() => {
        const b = document.getElementById('buttons');
        b.style.zoom = '4';
        b.style.imageRendering = 'pixelated';
      });
      try {
        for (const cls of Object.keys(d.buttons)) await drive(tp, locale, cls, async () => null, cls);
      } finally {
        await tp.eval(() => {
          document.getElementById('buttons').style.zoom = '';
        });
      }
    });

    test('screenshots of every frame family and the other boxes', async () => {
      for (const id of [...frames(locale), 'extras']) {
        await tp.page.locator(`#${id}`).screenshot({ path: shot(locale, id) });
      }
    });
  });
}
