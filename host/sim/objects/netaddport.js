// The page object of the port rule dialog; it serves adding (rule null) and editing.

import { RuleDialogObject, passArg } from './base.js';
import { IPRULE_PASS, ERROR_ALREADY_EXISTS, ERROR_INVALID_PARAMETER, VD_ERROR_OVER_MAX_RULE } from '../constants.js';

export class PortRuleDialog extends RuleDialogObject {
  // Its page leaves a failed OnOk to the list page that opened it.
  static failureEndsFlow = true;

  constructor(host, win, rule) {
    super(host, 'netaddport', win, { add: !rule });
    this._rule = rule;
    this._port = rule ? rule.port : '';
    this._protocol = rule ? rule.protocol : 0;
    this._action = rule ? rule.action : IPRULE_PASS;
  }

  get RulePort() {
    return this._port;
  }

  set RulePort(value) {
    this._port = String(value);
  }

  get RuleProtocol() {
    return this._protocol;
  }

  set RuleProtocol(value) {
    this._protocol = Number(value) | 0;
  }

  get RuleAction() {
    return this._action;
  }

  set RuleAction(value) {
    this._action = passArg(value);
  }

  CheckValidPort() {
    const code = this._check();
    return code ? this._fail(code) : this._ok(true);
  }

  _candidate() {
    return { port: String(Number(this._port)), protocol: this._protocol, action: this._action };
  }

  _check() {
    // One to five decimal digits, 1 to 65534, as the dialog and its message say; 65535 is
    // refused like 0, and so is text such as "80x" or "1e3".
    const port = Number(this._port);
    if (!/^[0-9]{1,5}$/.test(this._port) || port < 1 || port > 65534) return ERROR_INVALID_PARAMETER;
    if (this._protocol < 1 || this._protocol > 3) return ERROR_INVALID_PARAMETER;
    const dup = this._host.model.duplicateOf('ports', this._candidate(), this._rule ? this._rule.id : 0);
    return dup ? ERROR_ALREADY_EXISTS : 0;
  }

  _commit() {
    const code = this._check();
    if (code) return this._fail(code);
    const m = this._host.model;
    if (this._rule) m.update('ports', this._rule.id, this._candidate());
    else if (m.isFull('ports')) return this._fail(VD_ERROR_OVER_MAX_RULE);
    else m.add('ports', this._candidate());
    return true;
  }
}
