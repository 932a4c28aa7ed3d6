// The sharing-rules controller: the sharing rule list, the shared folder list, and the
// sharing rule dialog.

import { Controller, RuleDialogObject, checkPageName } from './base.js';
import { BoundList, actionCaption } from './lists.js';
import { arrayArg, placeholderArg } from '../controls/common.js';
import { IpControl } from '../controls/ipctrl.js';
import { parseIPv4 } from '../model.js';
import {
  IPRULE_PASS, ERROR_ALREADY_EXISTS, ERROR_INVALID_PARAMETER, VD_ERROR_OVER_MAX_RULE,
  VD_ERROR_SHAREADD_LOCALIP,
} from '../constants.js';

export function formatIPv4(n) {
  return [n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255].join('.');
}

// This computer's own addresses are the model's list (the control panel shows and changes
// it); a sharing rule for one of them is refused.
export function isOwnAddress(model, n) {
  return (model.localIps || []).some((ip) => parseIPv4(ip) === n);
}

export class ShaCtrl extends Controller {
  constructor(host, win) {
    super(host, 'shactrl', win);
    this._page = '';
    this._rules = null;
    this._folders = null;
    this._captions = null;
    this._listen(host.model, 'change', (e) => {
      if (this._rules && (e.detail === 'shares' || e.detail === 'all')) this._rules.refresh();
      if (this._folders && (e.detail === 'folders' || e.detail === 'all')) this._folders.refresh();
    });
  }

  set ShaAddPage(name) {
    this._page = checkPageName(name, 'ShaAddPage');
  }

  CreateShareList(placeholder, captions, widths) {
    this._rules = new BoundList(this, 'CreateShareList', placeholder, captions, widths, {
      source: () => this._host.model.shares,
      row: (r) => [r.ip, actionCaption(this._captions, r.action === IPRULE_PASS)],
      onOpen: (id) => this._edit(id),
    });
    return this._ok(true);
  }

  CreateFolderList(placeholder, captions, widths) {
    this._folders = new BoundList(this, 'CreateFolderList', placeholder, captions, widths, {
      source: () => this._host.model.folders,
      row: (r) => [r.name, r.path],
    });
    return this._ok(true);
  }

  Update(captions) {
    this._captions = arrayArg(captions, 'Update', 'the action captions').map(String);
    if (this._rules) this._rules.fill();
    if (this._folders) this._folders.fill();
    return this._ok(true);
  }

  OnShareAdd() {
    if (this._host.model.isFull('shares')) return this._fail(VD_ERROR_OVER_MAX_RULE);
    this._openDialog(this._page, 'OnShareAdd', (w) => new ShareRuleDialog(this._host, w, null));
    return this._ok(true);
  }

  OnShareEdit() {
    const ids = this._rules ? this._rules.selectedIds() : [];
    if (ids.length === 1) this._edit(ids[0]);
    return this._ok(ids.length === 1);
  }

  OnShareDel() {
    this._host.model.remove('shares', this._rules ? this._rules.selectedIds() : []);
    return this._ok(true);
  }

  GetSelectedRuleCount() {
    return this._ok(this._rules ? this._rules.selectedCount : 0);
  }

  GetSelectedFolderCount() {
    return this._ok(this._folders ? this._folders.selectedCount : 0);
  }

  OnBlockFolder() {
    this._host.model.remove('folders', this._folders ? this._folders.selectedIds() : []);
    return this._ok(true);
  }

  _edit(id) {
    const rule = this._host.model.byId('shares', id);
    if (rule) this._openDialog(this._page, 'OnShareEdit', (w) => new ShareRuleDialog(this._host, w, rule));
  }

  _documentChanged() {
    this._rules = null;
    this._folders = null;
  }
}

export class ShareRuleDialog extends RuleDialogObject {
  constructor(host, win, rule) {
    super(host, 'shaadd', win, { add: !rule });
    this._rule = rule;
    this._action = rule ? rule.action : IPRULE_PASS;
    this._ip = null;
  }

  CreateIpCtrls(placeholder) {
    placeholderArg(placeholder, 'CreateIpCtrls');
    this._ip = new IpControl(placeholder, this._rule ? this._rule.ip : '');
    return this._ok(true);
  }

  get RuleAction() {
    return this._action;
  }

  set RuleAction(value) {
    this._action = Number(value) ? 1 : 0;
  }

  CheckValidAddr() {
    const code = this._check();
    return code ? this._fail(code) : this._ok(true);
  }

  // The address in the input as the console stores it ("192.168.000.020" is 192.168.0.20),
  // or null when it is not an address.
  _address() {
    const n = parseIPv4(this._ip ? this._ip.value : '');
    return n === null ? null : { n, ip: formatIPv4(n) };
  }

  _check() {
    const a = this._address();
    if (!a || a.n === 0) return ERROR_INVALID_PARAMETER;
    if (isOwnAddress(this._host.model, a.n)) return VD_ERROR_SHAREADD_LOCALIP;
    // The rule being edited is not a duplicate of itself.
    const dup = this._host.model.duplicateOf('shares', { ip: a.ip }, this._rule ? this._rule.id : 0);
    return dup ? ERROR_ALREADY_EXISTS : 0;
  }

  _commit() {
    const code = this._check();
    if (code) return this._fail(code);
    const m = this._host.model;
    const fields = { ip: this._address().ip, action: this._action };
    if (this._rule) m.update('shares', this._rule.id, fields);
    else if (m.isFull('shares')) return this._fail(VD_ERROR_OVER_MAX_RULE);
    else m.add('shares', fields);
    return true;
  }

  _documentChanged() {
    this._ip = null;
  }
}
