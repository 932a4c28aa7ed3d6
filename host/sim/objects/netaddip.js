// The page object of the IP rule dialog; it serves adding (rule null) and editing.

import { RuleDialogObject, passArg } from './base.js';
import { IpControl } from '../controls/ipctrl.js';
import { placeholderArg } from '../controls/common.js';
import { parseIPv4 } from '../model.js';
import { IPRULE_PASS, ADDR_SINGLE, ADDR_RANGE, ERROR_ALREADY_EXISTS, ERROR_INVALID_PARAMETER, VD_ERROR_OVER_MAX_RULE } from '../constants.js';

export class IpRuleDialog extends RuleDialogObject {
  constructor(host, win, rule) {
    super(host, 'netaddip', win, { add: !rule });
    this._rule = rule;
    this._type = rule ? rule.type : 0;
    this._action = rule ? rule.action : IPRULE_PASS;
    this._start = null;
    this._end = null;
  }

  CreateIpCtrls(startPlaceholder, endPlaceholder) {
    placeholderArg(startPlaceholder, 'CreateIpCtrls');
    placeholderArg(endPlaceholder, 'CreateIpCtrls');
    this._start = new IpControl(startPlaceholder, this._rule ? this._rule.start : '');
    this._end = new IpControl(endPlaceholder, this._rule ? this._rule.end : '');
    return this._ok(true);
  }

  get RuleType() {
    return this._type;
  }

  set RuleType(value) {
    this._type = Number(value) | 0;
  }

  get RuleAction() {
    return this._action;
  }

  set RuleAction(value) {
    this._action = passArg(value);
  }

  // The addresses in the two controls, as typed.
  get RuleAddrStart() {
    return this._start ? this._start.value : '';
  }

  get RuleAddrEnd() {
    return this._end ? this._end.value : '';
  }

  CheckValidAddr() {
    const code = this._check();
    return code ? this._fail(code) : this._ok(true);
  }

  _candidate() {
    const range = this._type === ADDR_RANGE;
    return {
      type: range ? ADDR_RANGE : ADDR_SINGLE,
      start: this._start ? this._start.value : '',
      end: range && this._end ? this._end.value : '',
      action: this._action,
    };
  }

  // The check the page asks for: each address dotted decimal with numbers 0 to 255 (the end
  // only for a range), and no other rule the same. Whether a range runs upwards is the
  // page's own test, which it makes after this one.
  _check() {
    if (this._type !== ADDR_SINGLE && this._type !== ADDR_RANGE) return ERROR_INVALID_PARAMETER;
    const r = this._candidate();
    const a = parseIPv4(r.start);
    if (a === null || a === 0) return ERROR_INVALID_PARAMETER;
    if (r.type === ADDR_RANGE && parseIPv4(r.end) === null) return ERROR_INVALID_PARAMETER;
    const dup = this._host.model.duplicateOf('ips', r, this._rule ? this._rule.id : 0);
    return dup ? ERROR_ALREADY_EXISTS : 0;
  }

  _commit() {
    const code = this._check();
    if (code) return this._fail(code);
    // The store takes no range that runs downwards, whatever the page tested.
    const r = this._candidate();
    if (r.type === ADDR_RANGE && parseIPv4(r.end) < parseIPv4(r.start)) return this._fail(ERROR_INVALID_PARAMETER);
    const m = this._host.model;
    if (this._rule) m.update('ips', this._rule.id, this._candidate());
    else if (m.isFull('ips')) return this._fail(VD_ERROR_OVER_MAX_RULE);
    else m.add('ips', this._candidate());
    return true;
  }

  _documentChanged() {
    this._start = null;
    this._end = null;
  }
}
