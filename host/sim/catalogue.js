// The message catalogue view: every message of each locale's catalogue (JS/STRING.JS of the
// module), drawn as its message box shows it. The catalogue is read from the module in the
// locale's character set and run in a frame of its own, as a page runs it.

import { drawMessageBox } from './msgbox.js';
import { MB_OK, MB_YESNO } from './constants.js';
import { browserCharsetName } from '../inventory.js';

const CATALOGUE = 'JS/STRING.JS';

// The two questions of the pages (asked with MB_YESNO); every other message only informs.
const QUESTIONS = new Set(['ALERT_DEL_RULE', 'ALERT_DEL_FOLDER_SHA']);

// The string variables of one locale's catalogue, in the order the catalogue defines them:
// [{ name, text }], or null when the module does not hold it.
export async function readCatalogue(doc, inventory, locale) {
  const file = inventory.files.find((f) => f.path === CATALOGUE);
  const entry = file && file.in && file.in[locale];
  if (!entry) return null;
  const r = await fetch(`/23/${locale}/${CATALOGUE}`, { cache: 'no-store' });
  if (r.status !== 200) return null;
  const source = new TextDecoder(browserCharsetName(entry.charset)).decode(await r.arrayBuffer());
  const names = [];
  for (const m of source.matchAll(/^[ \t]*var[ \t]+([A-Za-z_$][\w$]*)[ \t]*=/gm)) names.push(m[1]);
  const frame = doc.createElement('iframe');
  frame.hidden = true;
  doc.body.appendChild(frame);
  try {
    const w = frame.contentWindow;
    const script = w.document.createElement('script');
    script.text = source;
    w.document.documentElement.appendChild(script);
    return names.filter((n) => typeof w[n] === 'string').map((name) => ({ name, text: w[name] }));
  } finally {
    frame.remove();
  }
}

// Fills `container` with a table: one row per message, one column per locale.
export async function showCatalogue(doc, container, inventory) {
  const locales = inventory.locales.map((l) => l.name);
  const all = await Promise.all(locales.map((l) => readCatalogue(doc, inventory, l)));
  const names = [];
  for (const cat of all) for (const m of cat || []) if (!names.includes(m.name)) names.push(m.name);
  const table = doc.createElement('table');
  table.className = 'catalogue';
  const head = table.createTHead().insertRow();
  head.appendChild(doc.createElement('th'));
  for (const l of locales) {
    const th = doc.createElement('th');
    th.textContent = l;
    head.appendChild(th);
  }
  const body = table.createTBody();
  for (const name of names) {
    const row = body.insertRow();
    row.dataset.message = name;
    const th = doc.createElement('th');
    th.textContent = name;
    row.appendChild(th);
    locales.forEach((locale, i) => {
      const cell = row.insertCell();
      cell.dataset.locale = locale;
      const m = all[i] && all[i].find((x) => x.name === name);
      if (!all[i]) cell.textContent = `${locale}/${CATALOGUE}: not yet written`;
      else if (!m) cell.textContent = 'not in this catalogue';
      else {
        const type = QUESTIONS.has(name) ? MB_YESNO : MB_OK;
        cell.appendChild(drawMessageBox(doc, { title: 'Kestrix', text: m.text, type, locale, answer: null }));
      }
    });
  }
  container.replaceChildren(table);
  return { locales, names, catalogues: all };
}
