// Side by side: one page in every locale at once, in the same state, each locale's page
// reaching the console of its own shell.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { LOCALES, screenshotDir } from '../lib/harness.mjs';
import { openPreview, waitFor } from '../journeys/preview.mjs';

describe('workbench: side by side', () => {
  test('one page in every locale at once, in the same state, each page reaching its own console', async () => {
    const tp = await openPreview('page=NETADDPORT&mode=edit&level=1&side=1');
    const shown = await waitFor('the dialog in every locale', async () => {
      const frames = tp.page.frames().filter((f) => f.parentFrame() === tp.page.mainFrame());
      if (frames.length !== LOCALES.length) return null;
      const out = [];
      for (const f of frames) {
        const r = await f.evaluate(() => {
          const h = window.__kestrixHost;
          const d = h && h.windows.windows.find((w) => w.kind === 'dialog');
          const doc = d && d.contentWindow && d.contentWindow.document;
          const port = doc && doc.getElementsByName('rule_port')[0];
          const edit = doc && doc.getElementById('title_edit');
          if (!port || !edit || !port.value) return null;
          return {
            locale: h.settings.locale, level: h.model.level, page: d.page,
            mode: edit.style.display === 'none' ? 'add' : 'edit',
            port: port.value,
          };
        });
        if (!r || !r.mode) return null;
        out.push(r);
      }
      return out;
    }, 60000); // five consoles load at once: a loaded machine takes its time
    assert.deepEqual(shown.map((s) => s.locale), LOCALES);
    for (const s of shown) assert.deepEqual([s.level, s.page, s.mode, s.port], [1, 'netaddport.htm', 'edit', '80'], s.locale);
    await tp.page.screenshot({ path: path.join(screenshotDir(), 'workbench-side-by-side.png'), fullPage: true });
  });
});
