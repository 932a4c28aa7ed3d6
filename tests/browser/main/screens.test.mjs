// Screenshots of the main window of every locale, at the Medium level (so
// that a greyed tab shows), with the Program Rules tab selected and then the
// Intrusion Prevention tab; saved as <build>/screenshots/main-<LOCALE>-*.png
// to be looked at. The tab pages are empty stand-ins here.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { openPage, hostWith, LOCALES, screenshotDir } from '../lib/harness.mjs';
import { layoutValue } from '../lib/inventory.mjs';

const STUB = '<html><body style="margin:0;background:#fff"></body></html>';
const PAGES = ['APPVIEW', 'NETVIEW', 'SHAVIEW', 'IPSVIEW', 'SECVIEW'];

describe('main window screenshots', () => {
  for (const locale of LOCALES) {
    test(locale, async () => {
      const [width, height] = layoutValue(locale, 'MAIN.HTM');
      const fixtures = {};
      for (const p of PAGES) fixtures[`${locale}/${p}.HTM`] = STUB;
      const p = await openPage(`${locale}/MAIN.HTM`, {
        host: hostWith({ secctrl: { SecLevel: 1 } }),
        fixtures,
        viewport: { width, height },
      });
      await p.waitForFrame('frm_view', /appview\.htm$/i);
      const size = (await p.calls({ member: 'SetWindowSize' }))[0].args;
      const clip = { x: 0, y: 0, width: size[0], height: size[1] };
      const dir = screenshotDir();
      await p.page.screenshot({ path: path.join(dir, `main-${locale}-tab0.png`), clip });
      await p.page.click('#a_menu >> nth=3');
      await p.waitForFrame('frm_view', /ipsview\.htm$/i);
      await p.page.mouse.move(500, 440);
      await p.page.screenshot({ path: path.join(dir, `main-${locale}-tab3.png`), clip });
      assert.deepEqual(p.errors, []);
    });
  }
});
