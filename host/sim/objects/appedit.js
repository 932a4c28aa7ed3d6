// The page object of the edit program rule dialog.

import { RuleDialogObject, appActionArg } from './base.js';

export class AppEditDialog extends RuleDialogObject {
  // Its page leaves a failed OnOk to the list page that opened it.
  static failureEndsFlow = true;

  constructor(host, win, rule) {
    super(host, 'appedit', win, { add: false });
    this._rule = rule;
    this._action = rule.action;
  }

  get AppName() {
    return this._rule.name;
  }

  get AppExeName() {
    return this._rule.exe;
  }

  get AppPath() {
    return this._rule.path;
  }

  get AppVersion() {
    return this._rule.version;
  }

  get AppCompany() {
    return this._rule.company;
  }

  get RuleAction() {
    return this._action;
  }

  set RuleAction(value) {
    this._action = appActionArg(value);
  }

  _commit() {
    this._host.model.update('apps', this._rule.id, { action: this._action });
    return true;
  }
}
