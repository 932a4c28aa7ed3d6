// The page picker of the shell: every page of the inventory in each locale, marked written
// (in the module) or not yet written, each state a link to its address. A click opens the
// page in place as the console would; the address can be bookmarked or shared.

import { howOpened, pagesOf, statesOf, stateToAddress } from './pages.js';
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
    const body = table.createTBody();
    const pages = [];
    for (const l of this.locales) for (const p of pagesOf(this.inventory, l)) if (!pages.includes(p)) pages.push(p);
    for (const page of pages) {
      const how = howOpened(page);
      for (const st of statesOf(page)) {
        const row = body.insertRow();
        row.dataset.page = page;
        const name = row.insertCell();
        name.className = 'picker-page';
        name.textContent = page.replace(/\.HTM$/, '') + (st.mode ? ` \u00b7 ${st.mode}` : '') +
          (st.level !== undefined ? ` \u00b7 ${SECLEVEL_NAMES[st.level]}` : '');
        name.title = describeHow(how);
        for (const locale of this.locales) {
          const cell = row.insertCell();
          if (!pagesOf(this.inventory, locale).includes(page)) continue;
          cell.appendChild(this._link({ ...st, locale }, locale.slice(0, 2), false));
        }
        row.insertCell().appendChild(this._link(st, '\u21c4', true));
      }
    }
    const legend = d.createElement('p');
    legend.className = 'picker-legend';
    legend.textContent = 'Underlined: written. Struck through: not yet written (not in the module).';
    this.container.replaceChildren(table, legend);
    this.update();
  }

  _link(state, text, side) {
    const a = this.doc.createElement('a');
    a.textContent = text;
    a.className = side ? 'side' : 'pick';
    a.dataset.page = state.page;
    if (state.mode) a.dataset.mode = state.mode;
    if (state.level !== undefined) a.dataset.level = String(state.level);
    if (!side) a.dataset.locale = state.locale;
    a.addEventListener('click', (e) => {
      if (side || e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey) return;
      e.preventDefault();
      this.onPick(this._full(state));
    });
    this.links.push({ a, state, side });
    return a;
  }

  // A row's state with the shell's settings now (level, options; locale for side by side).
  _full(state, side = false) {
    const now = this.current();
    const s = { ...state };
    if (!s.locale) s.locale = now.locale;
    if (s.level === undefined) s.level = now.level;
    s.ips = now.ips;
    if (now.forceLow) s.forceLow = true;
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
        (state.level === undefined || state.level === now.level);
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
