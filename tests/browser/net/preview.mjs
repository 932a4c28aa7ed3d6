// What the network rules journeys share: the network rules tab of a fresh console in the
// preview, its dialogs, and the message boxes they show.

import { mainReady, hostWindows, windowFrame, waitFor, clickTab } from '../journeys/preview.mjs';

// The network rules tab of a fresh console: its frame and its two lists' rows.
export async function networkTab(tp) {
  const main = await mainReady(tp);
  await clickTab(main, 1);
  const view = await tp.waitForFrame('frm_view', /netview\.htm$/i);
  const ports = view.locator('#div_portlist tr[data-key]');
  const ips = view.locator('#div_iplist tr[data-key]');
  await waitFor('the port list', async () => (await ports.count()) === 3);
  await waitFor('the IP list', async () => (await ips.count()) === 2);
  return { main, view, ports, ips };
}

// The dialog showing `page`, once its load handler has run.
export async function dialog(tp, page) {
  const dlg = await waitFor(page, () => windowFrame(tp, 'dialog', page));
  await waitFor(`${page} loaded`, async () => {
    try {
      // the load handler runs in the task that completes the document
      return await dlg.evaluate(() => document.readyState === 'complete');
    } catch {
      return false;
    }
  });
  return dlg;
}

export const dialogOpen = async (tp) => (await hostWindows(tp)).some((w) => w.kind === 'dialog');
export const cells = (row) => row.locator('td').allInnerTexts();
export const ok = (dlg) => dlg.click('a[onclick^="OnOk()"]');

// Waits for the next browser box and returns its text.
export async function nextBox(tp, before) {
  await waitFor('a message box', () => tp.dialogs.length > before);
  return tp.dialogs[before].message;
}

export async function typeAddress(dlg, placeholder, address) {
  const fields = dlg.locator(`#${placeholder} input`);
  const parts = address.split('.');
  for (let i = 0; i < 4; i++) await fields.nth(i).fill(parts[i]);
}
