// The console's list control: a report list with column headers of given widths, full-row
// selection (single, or several with Ctrl and Shift), keyboard moves, and an "open" action
// on double-click or Enter. It draws no frame of its own: the page's placeholder (class
// box_fw) is the frame around it. Every column has the width the page gave it, except that
// the last one also takes the room the columns leave free, so that no strip of the list
// stays unused beside it.

import { controlRoot, el, BASE_CSS } from './common.js';

const CSS = BASE_CSS + `
.list { width: 100%; height: 100%; background: #fff; overflow: auto;
  outline: none; user-select: none; cursor: default; }
.list:focus-visible { outline: 1px dotted #000; outline-offset: -2px; }
table { border-collapse: collapse; table-layout: fixed; }
th { position: sticky; top: 0; height: 20px; padding: 0 6px; text-align: left; font-weight: normal;
  background: linear-gradient(#fff, #ebeadb); border-right: 1px solid #d6d2c2;
  border-bottom: 1px solid #d6d2c2; }
td { height: 18px; padding: 0 6px; }
th, td { white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
tr[aria-selected="true"] td { background: #316ac5; color: #fff; }
tr.focus td:first-child { outline: 1px dotted #888; outline-offset: -1px; }
`;

export class ListControl {
  // columns: [{caption, width}]; options: {multi, onOpen(key), onSelect(keys)}
  constructor(placeholder, columns, { multi = true, onOpen = null, onSelect = null } = {}) {
    this.doc = placeholder.ownerDocument;
    this.columns = columns;
    this.multi = multi;
    this.onOpen = onOpen;
    this.onSelect = onSelect;
    this.rows = [];
    this.selected = new Set();
    this.anchor = -1;
    this.focus = -1;

    const root = controlRoot(placeholder, CSS);
    this.box = el(this.doc, 'div', { class: 'list', tabindex: '0', role: 'grid', part: 'list',
      'aria-multiselectable': String(multi) });
    this.table = el(this.doc, 'table');
    // the table is as wide as the columns, or as the list where that is wider; the last
    // column, whose width is left open, takes what is over
    const total = columns.reduce((s, c) => s + c.width, 0);
    this.table.style.width = `max(${total}px, 100%)`;
    const colgroup = el(this.doc, 'colgroup');
    columns.forEach((c, i) => {
      colgroup.appendChild(el(this.doc, 'col', i < columns.length - 1 ? { style: `width:${c.width}px` } : {}));
    });
    const head = el(this.doc, 'tr', { role: 'row' });
    for (const c of columns) head.appendChild(el(this.doc, 'th', { role: 'columnheader' }, c.caption));
    const thead = el(this.doc, 'thead');
    thead.appendChild(head);
    this.tbody = el(this.doc, 'tbody');
    this.table.append(colgroup, thead, this.tbody);
    this.box.appendChild(this.table);
    root.appendChild(this.box);

    this.box.addEventListener('mousedown', (e) => this._mouse(e));
    this.box.addEventListener('dblclick', (e) => {
      const i = this._rowIndex(e);
      if (i >= 0 && this.onOpen) this.onOpen(this.rows[i].key);
    });
    this.box.addEventListener('keydown', (e) => this._key(e));
  }

  // rows: [{key, cells: [text, ...]}]. The selection keeps the keys that are still there.
  setRows(rows) {
    this.rows = rows;
    const keys = new Set(rows.map((r) => r.key));
    for (const k of [...this.selected]) if (!keys.has(k)) this.selected.delete(k);
    this.tbody.replaceChildren();
    for (const r of rows) {
      const tr = el(this.doc, 'tr', { role: 'row', part: 'row', 'data-key': String(r.key) });
      for (let i = 0; i < this.columns.length; i++) {
        const text = r.cells[i] === undefined || r.cells[i] === null ? '' : String(r.cells[i]);
        tr.appendChild(el(this.doc, 'td', { role: 'gridcell', title: text }, text));
      }
      this.tbody.appendChild(tr);
    }
    this.anchor = Math.min(this.anchor, rows.length - 1);
    this.focus = Math.min(this.focus, rows.length - 1);
    this._paint();
  }

  get selectedCount() {
    return this.selected.size;
  }

  selectedKeys() {
    return this.rows.filter((r) => this.selected.has(r.key)).map((r) => r.key);
  }

  selectKeys(keys) {
    this.selected = new Set(this.multi ? keys : keys.slice(0, 1));
    this._paint();
    this._changed();
  }

  _rowIndex(e) {
    const tr = e.target.closest && e.target.closest('tr[data-key]');
    return tr ? [...this.tbody.children].indexOf(tr) : -1;
  }

  _mouse(e) {
    if (e.button !== 0) return;
    const i = this._rowIndex(e);
    if (i < 0) {
      if (!e.ctrlKey && !e.shiftKey && this.selected.size) {
        this.selected.clear();
        this._paint();
        this._changed();
      }
      return;
    }
    this._pick(i, this.multi && e.ctrlKey, this.multi && e.shiftKey);
  }

  _pick(i, toggle, range) {
    const key = this.rows[i].key;
    if (range && this.anchor >= 0) {
      const [a, b] = this.anchor < i ? [this.anchor, i] : [i, this.anchor];
      if (!toggle) this.selected.clear();
      for (let j = a; j <= b; j++) this.selected.add(this.rows[j].key);
    } else if (toggle) {
      if (this.selected.has(key)) this.selected.delete(key);
      else this.selected.add(key);
      this.anchor = i;
    } else {
      this.selected = new Set([key]);
      this.anchor = i;
    }
    this.focus = i;
    this._paint();
    this._changed();
  }

  _key(e) {
    const n = this.rows.length;
    if (!n) return;
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      const next = Math.max(0, Math.min(n - 1, this.focus + (e.key === 'ArrowDown' ? 1 : -1)));
      this._pick(next, false, this.multi && e.shiftKey);
      e.preventDefault();
    } else if (e.key === 'a' && e.ctrlKey && this.multi) {
      this.selectKeys(this.rows.map((r) => r.key));
      e.preventDefault();
    } else if (e.key === 'Enter' && this.focus >= 0 && this.onOpen) {
      this.onOpen(this.rows[this.focus].key);
      e.preventDefault();
    }
  }

  _paint() {
    [...this.tbody.children].forEach((tr, i) => {
      tr.setAttribute('aria-selected', String(this.selected.has(this.rows[i].key)));
      tr.classList.toggle('focus', i === this.focus);
    });
  }

  _changed() {
    if (this.onSelect) this.onSelect(this.selectedKeys());
  }
}
