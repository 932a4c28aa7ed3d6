// The log window and its two dialogs in every locale, in the preview: texts decoded in the
// folder's character set, the catalogue's captions in the list and the details, the
// settings button of the locale.

/* global g_log_action, g_log_category -- the page's own globals, named in functions that run in the page */

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { RUN_LOCALES } from '../lib/harness.mjs';
import { openPreview, windowFrame, waitFor } from '../journeys/preview.mjs';
import { openLogWindow, dialogOpen, checkedOption } from './preview.mjs';
import { LOCALE } from './log.mjs';

describe('the log pages in every locale', () => {
  for (const locale of RUN_LOCALES) {
    const L = LOCALE[locale];
    test(`${locale}: the log window and both dialogs load with their texts decoded`, async () => {
      const tp = await openPreview(`locale=${locale}`);
      const log = await openLogWindow(tp);
      assert.equal(await log.locator('.btn3 a').innerText(), L.search, locale);
      const headers = await log.locator('#div_loglist th').allInnerTexts();
      assert.deepEqual(headers, L.cols, locale);
      const captions = await log.evaluate(() => [g_log_category[2], g_log_action[0]]);
      const row = log.locator('#div_loglist tr[data-key]').filter({ hasText: 'netsvc' });
      assert.deepEqual((await row.locator('td').allInnerTexts()).slice(1), [captions[0], 'netsvc', 'netsvc.exe', '0.0.0.0', '', captions[1]], locale);
      await row.dblclick();
      const dlg = await waitFor('the detail dialog', () => windowFrame(tp, 'dialog', 'logdetail.htm'));
      await waitFor('its fields', async () => (await dlg.locator('#log_filename').innerText()) === 'netsvc.exe');
      assert.equal(await dlg.locator('.title').innerText(), L.details, locale);
      assert.equal(await dlg.locator('#log_category').innerText(), captions[0], locale);
      assert.equal(await dlg.locator('#log_port').innerText(), '', locale);
      await dlg.locator('.w420_bt .btn a').click();
      await waitFor('detail closed', async () => !(await dialogOpen(tp, 'logdetail.htm')));
      await log.locator(`.${L.settingsClass} a`).click();
      const cfg = await waitFor('the settings dialog', () => windowFrame(tp, 'dialog', 'logconfig.htm'));
      await waitFor('its option', async () => (await checkedOption(cfg)) === 2);
      assert.equal(await cfg.locator('label[for=log_option3]').innerText(), L.options[3], locale);
      assert.deepEqual(tp.errors, [], locale);
      assert.deepEqual(tp.dialogs, [], locale);
    });
  }
});
