// The page object of the sharing rule dialog; it serves adding (rule null) and editing.

import { RuleDialogObject } from './base.js';
import { IpControl } from '../controls/ipctrl.js';
import { placeholderArg } from '../controls/common.js';
import { parseIPv4 } from '../model.js';
import { IPRULE_PASS, ERROR_ALREADY_EXISTS, ERROR_INVALID_PARAMETER, VD_ERROR_OVER_MAX_RULE, VD_ERROR_SHAREADD_LOCALIP } from '../constants.js';

function formatIPv4(n) {
  return [n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255].join('.');
}

// This computer's own addresses are the model's list (the control panel shows and changes
// it); a sharing rule for one of them is refused.
function isOwnAddress(model, n) {
  return (model.localIps || []).some((ip) => parseIPv4(ip) === n);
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
