// The page picker of the shell: every page of the inventory in each locale, grouped by the
// console window that shows it, marked written (in the module) or not yet written, each
// state a link to its address (the states worth a look: each mode and level, forced Low,
// Intrusion Prevention not offered, lists empty and overfull). A click opens the page in
// place as the console would; the address can be bookmarked or shared. A filter above the
// table keeps the rows whose name holds what is typed.

// The groups of rows, by the window a page is shown in.
const GROUPS = [
  { key: 'main', title: 'Main window and its tabs' },
  { key: 'main-dialog', title: 'Dialogs of the main window' },
  { key: 'log', title: 'Log window and its dialogs' },
];

function groupOf(how) {
  if (how.window === 'log') return 'log';
  return how.dialog ? 'main-dialog' : 'main';
}

// A row's name: the page and what sets its state apart.
export function rowName(st) {
  const bits = [];
  if (st.mode) bits.push(st.mode);
  if (st.level !== undefined) bits.push(SECLEVEL_NAMES[st.level]);
  if (st.forceLow) bits.push('forced Low');
  if (st.ips === false) bits.push('no Intrusion Prevention');
  if (st.lists) bits.push(`lists ${st.lists}`);
  return [st.page.replace(/\.HTM$/, ''), ...bits].join(' \u00b7 ');
}

import { galleryStatesOf, howOpened, pagesOf, statesOf, stateToAddress } from './pages.js';
import { SECLEVEL_NAMES } from './constants.js';

// How the console shows a page, in words.
export function describeHow(how) {
  if (how.page === 'MAIN.HTM') return 'the main window';
  if (how.page === 'LOGVIEW.HTM') return 'the log window';
  if (how.tab !== undefined) return `tab ${how.tab + 1} of the main window`;
  if (how.dialog) {
    const d = how.dialog;
    const by = d.ctrl ? ` (${d.ctrl}.${d.property})` : '';
    return `dialog of ${d.from ? d.from : 'the main window'}${by}`;
  }
  return 'a window';
}

// Whether the module holds a page: a HEAD request for it answers 200.
async function inModule(locale, page) {
  try {
    const r = await fetch(`/23/${locale}/${page}`, { method: 'HEAD', cache: 'no-store' });
    return r.status === 200;
  } catch {
    return false;
  }
}

export class Picker {
  // inventory: the module's inventory; current(): the shell's state now (pages.js);
  // onPick(state): open a state in place.
  constructor(doc, container, { inventory, current, onPick }) {
    this.doc = doc;
    this.container = container;
    this.inventory = inventory;
    this.locales = inventory.locales.map((l) => l.name);
    this.current = current;
    this.onPick = onPick;
    this.links = [];
    this.written = new Map(); // 'EN_US/APPADD.HTM' -> true | false
    this._render();
  }

  _render() {
    const d = this.doc;
    const filter = d.createElement('input');
    filter.type = 'search';
    filter.className = 'picker-filter';
    filter.placeholder = 'Filter pages (e.g. netadd, edit, Low, lists)';
    filter.setAttribute('aria-label', 'Filter pages');
    filter.addEventListener('input', () => this.filter(filter.value));
    this.filterInput = filter;
    const table = d.createElement('table');
    table.className = 'picker';
    const head = table.createTHead().insertRow();
    const th = (text, title) => {
      const c = d.createElement('th');
      c.textContent = text;
      if (title) c.title = title;
      head.appendChild(c);
    };
    th('Page');
    for (const l of this.locales) th(l.slice(0, 2), l);
    th('All', 'side by side, every locale');
    const pages = [];
    for (const l of this.locales) for (const p of pagesOf(this.inventory, l)) if (!pages.includes(p)) pages.push(p);
    this.rows = [];
    for (const group of GROUPS) {
      const inGroup = pages.filter((p) => groupOf(howOpened(p)) === group.key);
      if (!inGroup.length) continue;
      const body = table.createTBody();
      body.dataset.group = group.key;
      const title = body.insertRow();
      title.className = 'picker-group';
      const cell = title.insertCell();
      cell.colSpan = this.locales.length + 2;
      cell.textContent = group.title;
      for (const page of inGroup) {
        const how = howOpened(page);
        for (const st of galleryStatesOf(page)) {
          const state = { ...st };
          delete state.boxes;
          const row = body.insertRow();
          row.dataset.page = page;
          const name = row.insertCell();
          name.className = 'picker-page';
          name.textContent = rowName(state);
          name.title = describeHow(how);
          for (const locale of this.locales) {
            const c = row.insertCell();
            if (!pagesOf(this.inventory, locale).includes(page)) continue;
            c.appendChild(this._link({ ...state, locale }, locale.slice(0, 2), false));
          }
          row.insertCell().appendChild(this._link(state, '\u21c4', true));
          this.rows.push({ row, text: `${name.textContent} ${name.title}`.toLowerCase(), body });
        }
      }
    }
    const legend = d.createElement('p');
    legend.className = 'picker-legend';
    legend.textContent = 'Underlined: written. Struck through: not yet written (not in the module).';
    this.container.replaceChildren(filter, table, legend);
    this.update();
  }

  // Shows only the rows whose name (or how the console shows the page) holds every word of
  // `text`; a group without a row shown hides its title too.
  filter(text) {
    const words = String(text || '').toLowerCase().split(/\s+/).filter(Boolean);
    const shown = new Map();
    for (const r of this.rows) {
      const ok = words.every((w) => r.text.includes(w));
      r.row.hidden = !ok;
      if (ok) shown.set(r.body, true);
    }
    for (const body of new Set(this.rows.map((r) => r.body))) {
      body.querySelector('.picker-group').hidden = !shown.get(body);
    }
  }

  _link(state, text, side) {
    const a = this.doc.createElement('a');
    a.textContent = text;
    a.className = side ? 'side' : 'pick';
    a.dataset.page = state.page;
    if (state.mode) a.dataset.mode = state.mode;
    if (state.level !== undefined) a.dataset.level = String(state.level);
    if (state.forceLow) a.dataset.forcelow = '1';
    if (state.ips === false) a.dataset.ips = '0';
    if (state.lists) a.dataset.lists = state.lists;
    if (!side) a.dataset.locale = state.locale;
    a.addEventListener('click', (e) => {
      if (side || e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey) return;
      e.preventDefault();
      this.onPick(this._full(state));
    });
    this.links.push({ a, state, side });
    return a;
  }

  // A row's state with the shell's settings now (level, options; locale for side by side);
  // what the row names itself (forced Low, no Intrusion Prevention, lists) is the row's.
  _full(state, side = false) {
    const now = this.current();
    const s = { ...state };
    if (!s.locale) s.locale = now.locale;
    if (s.level === undefined) s.level = now.level;
    if (s.ips === undefined) s.ips = now.ips;
    if (s.forceLow === undefined && now.forceLow) s.forceLow = true;
    if (s.lists === undefined) s.lists = now.lists || 'seed';
    if (s.lists === 'seed') delete s.lists;
    if (now.day) s.day = now.day;
    if (side) s.side = true;
    return s;
  }

  // Brings the addresses up to date with the settings, and marks the page shown.
  update() {
    const now = this.current();
    for (const { a, state, side } of this.links) {
      a.href = `/${stateToAddress(this._full(state, side))}`;
      const shown = !side && state.locale === now.locale && state.page === (now.page || 'MAIN.HTM') &&
        (state.mode === undefined || state.mode === now.mode || (!now.mode && state.mode === statesOf(state.page)[0].mode)) &&
        (state.level === undefined || state.level === now.level) &&
        (state.forceLow === undefined || !!state.forceLow === !!now.forceLow) &&
        (state.ips === undefined || state.ips === now.ips) &&
        (state.lists === undefined || state.lists === now.lists);
      a.classList.toggle('shown', shown);
      const w = this.written.get(`${state.locale}/${state.page}`);
      if (!side && w !== undefined) {
        a.classList.toggle('written', w);
        a.classList.toggle('pending', !w);
        a.title = `${state.locale}/${state.page}${w ? '' : ': not yet written'}`;
      }
    }
  }

  // Asks the module which pages it holds (after the console has been drawn).
  async markWritten() {
    const asks = [];
    for (const locale of this.locales) {
      for (const page of pagesOf(this.inventory, locale)) {
        asks.push(inModule(locale, page).then((ok) => this.written.set(`${locale}/${page}`, ok)));
      }
    }
    await Promise.all(asks);
    this.update();
    return this.written;
  }
}
