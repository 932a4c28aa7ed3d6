// What the gallery pictures: every page of the inventory in every locale folder, in each of
// its states (a dialog in add and edit mode, the security level page at each level), and the
// message boxes of each locale's catalogue as the shell's catalogue view draws them; each
// marked written or not by what the built module holds.
//
//   const plan = galleryPlan({ inventory, resources, locales });
//   plan.rows: [{ id, kind, page, state, label, cells: { EN_US: { written, file, address } } }]
//   kind: 'page', or 'messages' (page: the catalogue script)

import { pagesOf, galleryStatesOf, stateToAddress } from '../../host/sim/pages.js';
import { SECLEVEL_HIGH, SECLEVEL_NAMES } from '../../host/sim/constants.js';

// The names of the resources of type 23 a module holds, upper case (`skin ls --json`).
export function moduleNames(lsJson) {
  return new Set(lsJson.filter((r) => r.type === 23 && typeof r.name === 'string').map((r) => r.name.toUpperCase()));
}

// The day the gallery's console takes for today, so that the log window shows the same date
// and entries on every run (a day with entries, as every day of the simulator's log is).
export const GALLERY_DAY = '2009-06-15';

// The shell's address (path and query) of a state: the console opened with Intrusion
// Prevention and at the level High, where every tab is enabled, so that every tab page can
// be reached, on the gallery's day, unless the state says otherwise.
export function shellQuery(locale, state) {
  const given = Object.fromEntries(Object.entries(state).filter(([, v]) => v !== undefined));
  const s = { ...GALLERY_DEFAULTS, ...given, locale };
  if (s.lists === 'seed') delete s.lists;
  delete s.boxes;
  return `/${stateToAddress(s)}`;
}

// What a state leaves out: Intrusion Prevention offered, the level High (every tab enabled),
// Low not forced, the lists as seeded, on the gallery's day. The shell is switched from state
// to state without reloading, so every state sets each of these.
export const GALLERY_DEFAULTS = Object.freeze({ ips: true, level: SECLEVEL_HIGH, forceLow: false, lists: 'seed', day: GALLERY_DAY });

const base = (page) => page.replace(/\.HTML?$/i, '');

// A state's picture name: APPADD-add, SECVIEW-level2, MAIN.
export function shotName(state) {
  let s = base(state.page);
  if (state.mode) s += `-${state.mode}`;
  if (state.level !== undefined) s += `-level${state.level}`;
  if (state.forceLow) s += '-forcelow';
  if (state.ips === false) s += '-noips';
  if (state.lists && state.lists !== 'seed') s += `-${state.lists}`;
  return s;
}

export function stateLabel(state) {
  const parts = [];
  if (state.mode) parts.push(`${state.mode} mode`);
  if (state.level !== undefined) parts.push(`level ${state.level} (${SECLEVEL_NAMES[state.level] || '?'})`);
  if (state.forceLow) parts.push('Low forced');
  if (state.ips === false) parts.push('no Intrusion Prevention');
  if (state.lists === 'empty') parts.push('lists empty');
  if (state.lists === 'full') parts.push('lists longer than their box');
  return parts.join(', ');
}

// inventory: the JSON of `skin inventory --json`; resources: moduleNames(); locales: the
// folders to picture (default all of the inventory's). Rows keep the inventory's page order
// (the pages of the first folder that has each).
export function galleryPlan({ inventory, resources, locales }) {
  const folders = locales && locales.length ? locales : inventory.locales.map((l) => l.name);
  const order = [];
  for (const locale of inventory.locales.map((l) => l.name)) {
    for (const p of pagesOf(inventory, locale)) if (!order.includes(p)) order.push(p);
  }
  const rows = [];
  for (const page of order) {
    for (const st of galleryStatesOf(page)) {
      const state = { ...st, page };
      const cells = {};
      for (const locale of folders) {
        const inFolder = pagesOf(inventory, locale).includes(page);
        cells[locale] = {
          inFolder,
          written: inFolder && resources.has(`${locale}/${page}`.toUpperCase()),
          file: `${locale}/${shotName(state)}.png`,
          address: shellQuery(locale, state),
        };
      }
      rows.push({ id: shotName(state), kind: 'page', page, state, label: stateLabel(state), cells });
    }
  }
  const catalogue = catalogueOf(inventory);
  if (catalogue) {
    const cells = {};
    for (const locale of folders) {
      cells[locale] = {
        inFolder: !!catalogue.in[locale],
        written: !!catalogue.in[locale] && resources.has(`${locale}/${catalogue.path}`.toUpperCase()),
        file: `${locale}/${MESSAGES}.png`,
        address: catalogueQuery(locale),
      };
    }
    rows.push({ id: MESSAGES, kind: 'messages', page: catalogue.path, state: {}, label: 'message boxes', cells });
  }
  return { locales: folders, rows };
}

export const MESSAGES = 'MESSAGES';

// The message catalogue every folder has (the script the pages take their messages from;
// JP_JP's variants of it are in that folder only).
export function catalogueOf(inventory) {
  const all = inventory.locales.map((l) => l.name);
  return inventory.files.find((f) => f.catalogue && f.kind === 'script' && all.every((l) => f.in && f.in[l])) || null;
}

// The shell's catalogue view of a locale, with the console closed.
export function catalogueQuery(locale) {
  return `/${stateToAddress({ locale, open: false, view: 'messages' })}`;
}
