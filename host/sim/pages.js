// How the console opens each page of the module, and the shell's address of a page in a
// given state. The page names come from the module's inventory (the pages of a locale
// folder); this table says only how the host shows each of them. Which controller opens a
// dialog, and by which page-name property, is the host contract's (contract.js). An ES
// module that runs in the browser and in node.
//
// A state:
//   { locale: 'EN_US', page: 'APPADD.HTM', mode: 'add', level: 1, ips: true, forceLow: false,
//     side: false, open: true, view: 'messages', day: '2009-06-15' }
// Its address (the shell page's query): ?locale=EN_US&page=APPADD&mode=add&level=1&ips=1&forcelow=1
// (`page` is the file name without .HTM, upper case; `side=1` shows the page in every locale
// side by side; `open=0` starts with the console closed; `view=messages` shows the message
// catalogue; `day=2009-06-15` is the console's today, for the log and the log window's date
// picker, in place of the machine's; `lists=empty` or `lists=full` fills every list (and the
// log) with nothing or with more than its box shows). A key left out keeps the shell's default.

import { OBJECTS, PAGES } from '../contract.js';
import { FILLS } from './model.js';

export const LEVELS = Object.freeze([0, 1, 2]);
export const MODES = Object.freeze(['add', 'edit']);
export const VIEWS = Object.freeze(['messages']);

// window: the console window the page is shown in: 'main' (the main window, MAIN.HTM) or
//   'log' (the log window, LOGVIEW.HTM).
// tab: the main window's tab (0 to 4, left to right) whose inner frame shows the page.
// from: a dialog: the page whose controller opens it (the dialog belongs to that page's
//   console window).
// modes: a dialog opened to add a rule or to edit one ('add', 'edit'); it is told so by
//   its AddFlag.
// seed: what the dialog shows when opened: `list` the firewall's list whose first rule an
//   edit opens with; `log` the log entry (of today's log, by position) a detail shows.
// levels: the page is worth seeing at every security level.
const HOW = Object.freeze({
  'MAIN.HTM': { window: 'main' },
  'APPVIEW.HTM': { window: 'main', tab: 0 },
  'NETVIEW.HTM': { window: 'main', tab: 1 },
  'SHAVIEW.HTM': { window: 'main', tab: 2 },
  'IPSVIEW.HTM': { window: 'main', tab: 3 },
  'SECVIEW.HTM': { window: 'main', tab: 4, levels: true },
  'LOGVIEW.HTM': { window: 'log' },
  'APPADD.HTM': { window: 'main', from: 'APPVIEW.HTM', modes: ['add'] },
  'APPEDIT.HTM': { window: 'main', from: 'APPVIEW.HTM', modes: ['edit'], seed: { list: 'apps' } },
  'NETADDPORT.HTM': { window: 'main', from: 'NETVIEW.HTM', modes: ['add', 'edit'], seed: { list: 'ports' } },
  'NETADDIP.HTM': { window: 'main', from: 'NETVIEW.HTM', modes: ['add', 'edit'], seed: { list: 'ips' } },
  'SHAADD.HTM': { window: 'main', from: 'SHAVIEW.HTM', modes: ['add', 'edit'], seed: { list: 'shares' } },
  'LOGDETAIL.HTM': { window: 'log', from: 'LOGVIEW.HTM', seed: { log: 0 } },
  'LOGCONFIG.HTM': { window: 'log', from: 'LOGVIEW.HTM' },
});

// The controller that opens a dialog page and the property by which a page names it to
// the controller: { ctrl: 'appctrl', property: 'AppAddPage' }, or null.
export function openerOf(page) {
  for (const [kind, o] of Object.entries(OBJECTS)) {
    for (const [name, m] of Object.entries(o.members)) if (m.page === page) return { ctrl: kind, property: name };
  }
  return null;
}

// How the host opens `page` (a file name of a locale folder, 'APPADD.HTM'):
//   { page, window, tab?, dialog?: { from, ctrl, property, object, modes, seed }, levels }
// `levels` lists the security levels the page is shown at (one, the current, for most).
// A page the table does not know is shown as a dialog of the main window.
export function howOpened(page) {
  const name = String(page).toUpperCase();
  const how = HOW[name] || { window: 'main', from: null };
  const out = { page: name, window: how.window, levels: how.levels ? [...LEVELS] : [] };
  if (how.tab !== undefined) out.tab = how.tab;
  if ('from' in how) {
    const opener = openerOf(name);
    out.dialog = {
      from: how.from,
      ctrl: opener ? opener.ctrl : null,
      property: opener ? opener.property : null,
      object: PAGES[name] ? PAGES[name].object : null,
      modes: how.modes ? [...how.modes] : [],
      seed: how.seed ? { ...how.seed } : null,
    };
  }
  return out;
}

// The page file names of a locale folder, by the inventory (the JSON of
// `skin inventory --json`, as /_host/inventory.json answers it), in its order.
export function pagesOf(inventory, locale) {
  return inventory.files.filter((f) => f.kind === 'page' && f.in && f.in[locale]).map((f) => f.path);
}

// The states worth showing of `page` (in no particular locale): one per mode of a dialog,
// one per level of a page that is worth seeing at every level, else one.
export function statesOf(page) {
  const h = howOpened(page);
  const modes = h.dialog && h.dialog.modes.length ? h.dialog.modes : [undefined];
  const levels = h.levels.length ? h.levels : [undefined];
  const out = [];
  for (const mode of modes) {
    for (const level of levels) {
      const s = { page: h.page };
      if (mode !== undefined) s.mode = mode;
      if (level !== undefined) s.level = level;
      out.push(s);
    }
  }
  return out;
}

// The states a picture of every page should also show, beyond statesOf: the security level
// page with Low forced while the level is High or Medium (the page refuses the level with a
// message box and writes Low back), the main window without Intrusion Prevention, and each
// list page with its lists empty and with more rules than its box shows.
const MORE = Object.freeze({
  'MAIN.HTM': [{ ips: false }],
  'SECVIEW.HTM': [{ level: 0, forceLow: true, boxes: 1 }, { level: 1, forceLow: true, boxes: 1 }],
  'APPVIEW.HTM': [{ lists: 'empty' }, { lists: 'full' }],
  'NETVIEW.HTM': [{ lists: 'empty' }, { lists: 'full' }],
  'SHAVIEW.HTM': [{ lists: 'empty' }, { lists: 'full' }],
  'IPSVIEW.HTM': [{ lists: 'empty' }, { lists: 'full' }],
  'LOGVIEW.HTM': [{ lists: 'empty' }, { lists: 'full' }],
});

// Every state the gallery shows of `page`: statesOf, then the further states above. `boxes`:
// how many message boxes the page shows on its way to the state.
export function galleryStatesOf(page) {
  const h = howOpened(page);
  return [...statesOf(page), ...(MORE[h.page] || []).map((s) => ({ page: h.page, ...s }))];
}

const OFF = /^(0|false|no|off)$/i;

// 'YYYY-MM-DD' of a real day, else null.
export function parseDay(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(text || '').trim());
  if (!m) return null;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return d.getFullYear() === Number(m[1]) && d.getMonth() === Number(m[2]) - 1 && d.getDate() === Number(m[3]) ? m[0] : null;
}

// The state an address's query names ('?locale=...' or 'locale=...'); keys that are absent
// or not understood are left out of it.
export function addressToState(search) {
  const q = new URLSearchParams(search);
  const flag = (key) => (q.has(key) ? !OFF.test(q.get(key)) : undefined);
  const s = {};
  const locale = (q.get('locale') || '').trim().toUpperCase();
  if (locale) s.locale = locale;
  const page = (q.get('page') || '').trim().toUpperCase();
  if (/^[A-Z0-9_]+(\.HTML?)?$/.test(page)) s.page = /\.HTML?$/.test(page) ? page : `${page}.HTM`;
  const mode = (q.get('mode') || '').trim().toLowerCase();
  if (MODES.includes(mode)) s.mode = mode;
  const level = Number(q.get('level'));
  if (q.has('level') && q.get('level') !== '' && LEVELS.includes(level)) s.level = level;
  const view = (q.get('view') || '').trim().toLowerCase();
  if (VIEWS.includes(view)) s.view = view;
  const day = parseDay(q.get('day'));
  if (day) s.day = day;
  const lists = (q.get('lists') || '').trim().toLowerCase();
  if (FILLS.includes(lists)) s.lists = lists;
  for (const [key, name] of [['ips', 'ips'], ['forcelow', 'forceLow'], ['side', 'side'], ['open', 'open']]) {
    const v = flag(key);
    if (v !== undefined) s[name] = v;
  }
  return s;
}

// The query ('?locale=EN_US&page=APPADD&...') of a state; keys the state leaves out are
// left out. Only a closed console (`open: false`) and side by side (`side: true`) are
// written, as the shell's defaults are the other way.
export function stateToAddress(state) {
  const q = new URLSearchParams();
  if (state.locale) q.set('locale', state.locale);
  if (state.page) q.set('page', String(state.page).toUpperCase().replace(/\.HTML?$/, ''));
  if (state.mode) q.set('mode', state.mode);
  if (state.level !== undefined && state.level !== null) q.set('level', String(state.level));
  if (state.ips !== undefined) q.set('ips', state.ips ? '1' : '0');
  if (state.forceLow) q.set('forcelow', '1');
  if (state.side) q.set('side', '1');
  if (state.open === false) q.set('open', '0');
  if (state.view) q.set('view', state.view);
  if (state.day) q.set('day', state.day);
  if (state.lists) q.set('lists', state.lists);
  const text = q.toString();
  return text ? `?${text}` : '';
}
