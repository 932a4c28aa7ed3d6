// What the log journeys share: the log window opened from the main window in the preview,
// and reading its dialogs.

import { mainReady, hostWindows, windowFrame, waitFor } from '../journeys/preview.mjs';

// The main window's Logs link, then the log window's frame once its list is filled.
export async function openLogWindow(tp) {
  const main = await mainReady(tp);
  await main.locator('.logView a').click();
  const log = await waitFor('the log window', () => windowFrame(tp, 'log'));
  await waitFor('the list', async () => (await log.locator('#div_loglist tr[data-key]').count()) > 0);
  return log;
}

export const dialogOpen = async (tp, page) => (await hostWindows(tp)).some((w) => w.kind === 'dialog' && w.page === page);

// The detail dialog's fields by id.
export const detailFields = (dlg) =>
  dlg.evaluate(() => {
    const out = {};
    for (const id of ['log_time', 'log_category', 'log_action', 'log_ipaddr', 'log_port', 'log_filename', 'log_filepath', 'log_filedesc']) {
      out[id] = document.getElementById(id).innerText;
    }
    return out;
  });

export const checkedOption = (dlg) =>
  dlg.evaluate(() => {
    const b = document.getElementsByName('log_option');
    for (let i = 0; i < b.length; i++) if (b[i].checked) return i;
    return -1;
  });
