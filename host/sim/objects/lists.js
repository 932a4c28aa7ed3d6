// A list control of a controller bound to one list of the firewall model: built by the
// page's Create...List call, filled on Update, and kept up to date afterwards.

import { ListControl } from '../controls/listctrl.js';
import { placeholderArg, columnsArg } from '../controls/common.js';
import { VD_ERROR_OVER_MAX_RULE } from '../constants.js';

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

// The add, edit and delete of one list of rules of a controller (the program rules, the port
// rules, the IP rules, the sharing rules). An add on a full list fails with
// VD_ERROR_OVER_MAX_RULE, else opens the rule dialog empty; an edit (the page's call, or a
// double click on a row) opens it with the one rule selected, and answers whether one was; a
// delete removes the selected rules.
//   table           the firewall model's list ('apps', 'ports', 'ips', 'shares')
//   list()          the BoundList the page made, or null
//   page(adding)    the dialog page the page named
//   dialog(w, rule) the dialog's page object (rule null to add)
//   add, edit       the controller's members that open the dialog
export class RuleEditing {
  constructor(ctrl, { table, list, page, dialog, add, edit }) {
    Object.assign(this, { ctrl, table, list, page, dialog, addMember: add, editMember: edit });
  }

  get _model() {
    return this.ctrl._host.model;
  }

  _selected() {
    const list = this.list();
    return list ? list.selectedIds() : [];
  }

  add() {
    if (this._model.isFull(this.table)) return this.ctrl._fail(VD_ERROR_OVER_MAX_RULE);
    this.ctrl._openDialog(this.page(true), this.addMember, (w) => this.dialog(w, null));
    return this.ctrl._ok(true);
  }

  edit() {
    const ids = this._selected();
    if (ids.length === 1) this.open(ids[0]);
    return this.ctrl._ok(ids.length === 1);
  }

  // Opens the dialog on the rule of a row.
  open(id) {
    const rule = this._model.byId(this.table, id);
    if (rule) this.ctrl._openDialog(this.page(false), this.editMember, (w) => this.dialog(w, rule));
  }

  del() {
    this._model.remove(this.table, this._selected());
    return this.ctrl._ok(true);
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
