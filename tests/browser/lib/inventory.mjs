// The module's inventory as the skin tool prints it (`skin inventory --json`),
// read once per test process: the locale folders, and for every file its
// kind, how its copies are shared, and per folder that has it, its character
// set and (for an image) its size. Tests take locale lists, image sizes and
// counts from here instead of writing them out again.
//
//   import { LOCALES, files, images, imageSize, browserCharset } from '../lib/inventory.mjs';

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { buildDir } from './server.mjs';
import { browserCharsetName } from '../../../host/inventory.js';

function load() {
  const skin = path.join(buildDir(), 'skin');
  if (!fs.existsSync(skin)) throw new Error(`${skin} is missing: run \`make\` first`);
  const out = execFileSync(skin, ['inventory', '--json'], { encoding: 'utf8', maxBuffer: 16 << 20 });
  const inv = JSON.parse(out);
  if (!Array.isArray(inv.locales) || !inv.locales.length || !Array.isArray(inv.files)) {
    throw new Error('skin inventory --json: no locales or no files');
  }
  return inv;
}

export const INVENTORY = load();

// Locale folder names in the inventory's order: ['EN_US', 'ES_LA', ...].
export const LOCALES = INVENTORY.locales.map((l) => l.name);

// The locales this test process covers. A *.per-locale.test.mjs file is run
// by tests/browser/all.mjs once per locale, in a process of its own, with
// KX_TEST_LOCALE naming it; run directly, without the variable, it covers all.
export const RUN_LOCALES = (() => {
  const one = process.env.KX_TEST_LOCALE;
  if (!one) return LOCALES;
  if (!LOCALES.includes(one)) throw new Error(`KX_TEST_LOCALE=${one}: not a locale of the inventory (${LOCALES.join(', ')})`);
  return [one];
})();

const byPath = new Map(INVENTORY.files.map((f) => [f.path.toUpperCase(), f]));

// The inventory entry of a file ('IMG/TAB01.GIF'), or undefined.
export function file(name) {
  return byPath.get(name.toUpperCase());
}

// Files of a locale folder, optionally of one kind ('image', 'page', ...),
// sorted by path.
export function files(locale, { kind } = {}) {
  return INVENTORY.files
    .filter((f) => f.in && f.in[locale] && (!kind || f.kind === kind))
    .sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
}

// Image paths of a locale folder: ['IMG/ALERT_BG_B.GIF', ...].
export function images(locale) {
  return files(locale, { kind: 'image' }).map((f) => f.path);
}

// [width, height] of an image in a locale folder, or undefined.
export function imageSize(locale, name) {
  const e = file(name)?.in?.[locale];
  return e && e.width !== undefined ? [e.width, e.height] : undefined;
}

// The locale's entry: { name, charset, declared, count }.
export function locale(name) {
  return INVENTORY.locales.find((l) => l.name === name);
}

// The character set name the locale's pages declare ('en', 'euc-jp', ...).
export function declaredCharset(name) {
  const d = locale(name)?.declared;
  if (!d) throw new Error(`${name}: the inventory names no declared character set`);
  return d;
}

// The name Chromium gives (document.characterSet) to a page of the locale.
// A folder written in plain ASCII declares no set the browser knows, so the
// browser's default, windows-1252, applies.
export function browserCharset(name) {
  try {
    return browserCharsetName(locale(name)?.charset);
  } catch (e) {
    throw new Error(`${name}: ${e.message}`);
  }
}

// A value of the layout table (`skin inventory --json`, "layout") for a
// locale: the window size a page asks for (name 'SetWindowSize'), a script
// global ('g_applist_widths') or an element's attribute ('frm_view',
// 'height'). Throws for a value the table does not hold.
export function layoutValue(locale, page, name = 'SetWindowSize', attribute = '') {
  const v = (INVENTORY.layout || []).find((e) => e.page === page &&
    (name === 'SetWindowSize' ? e.where === 'SetWindowSize' : e.name === name && e.attribute === attribute));
  if (!v || !(locale in v.values)) throw new Error(`layout table: no ${page} ${name} ${attribute} for ${locale}`);
  return v.values[locale];
}
