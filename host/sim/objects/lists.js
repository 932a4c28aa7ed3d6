// A list control of a controller bound to one list of the firewall model: built by the
// page's Create...List call, filled on Update, and kept up to date afterwards.

import { ListControl } from '../controls/listctrl.js';
import { placeholderArg, columnsArg } from '../controls/common.js';

export class BoundList {
  // source(): the records to show; row(record): the cells of its row.
  constructor(ctrl, member, placeholder, captions, widths, { source, row, multi = true, onOpen = null, onSelect = null }) {
    placeholderArg(placeholder, member);
    const columns = columnsArg(captions, widths, member);
    this.source = source;
    this.row = row;
    this.filled = false;
    this.control = new ListControl(placeholder, columns, {
      multi,
      onOpen: onOpen && ((key) => onOpen(Number(key))),
      onSelect: onSelect && ((keys) => onSelect(keys.map(Number))),
    });
  }

  fill() {
    this.filled = true;
    this.records = this.source();
    this.control.setRows(this.records.map((r) => ({ key: r.id, cells: this.row(r) })));
  }

  refresh() {
    if (this.filled) this.fill();
  }

  get selectedCount() {
    return this.control.selectedCount;
  }

  selectedIds() {
    return this.control.selectedKeys();
  }
}

// The caption of a stored action, given the page's captions (Allow first, Block second).
export function actionCaption(captions, allowed) {
  const c = captions ? captions[allowed ? 0 : 1] : undefined;
  return c === undefined ? (allowed ? 'Allow' : 'Block') : String(c);
}

// The caption of a coded value (a category, a status, a result) from the captions the page
// handed over, by position. A code that names no caption (one newer than the page's list, or
// none at all) leaves its cell empty, as the log detail dialog leaves such a field.
export function codeCaption(captions, code) {
  const c = captions && Number.isInteger(code) && code >= 0 ? captions[code] : undefined;
  return c === undefined ? '' : String(c);
}
