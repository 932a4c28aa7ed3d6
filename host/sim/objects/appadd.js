// The page object of the add program rule dialog.

import { RuleDialogObject, appActionArg } from './base.js';
import { ListControl } from '../controls/listctrl.js';
import { placeholderArg, columnsArg } from '../controls/common.js';
import { APP_ALLOW, ERROR_APPADD_ALREADYEXISTS, ERROR_INVALID_PARAMETER, VD_ERROR_OVER_MAX_RULE } from '../constants.js';

export class AppAddDialog extends RuleDialogObject {
  // Its page leaves a failed OnOk to the list page that opened it.
  static failureEndsFlow = true;

  static callbacks = ['OnAppSelChange'];

  constructor(host, win) {
    super(host, 'appadd', win, { add: true });
    this._list = null;
    this._chosen = null;
    this._action = APP_ALLOW;
  }

  CreateAppAddList(placeholder, captions, widths) {
    placeholderArg(placeholder, 'CreateAppAddList');
    const columns = columnsArg(captions, widths, 'CreateAppAddList');
    this._list = new ListControl(placeholder, columns, {
      multi: false,
      onSelect: (keys) => {
        const p = this._host.model.installed.find((r) => String(r.id) === String(keys[0]));
        if (p) this._choose(p);
      },
    });
    return this._ok(true);
  }

  Update() {
    if (this._list) {
      this._list.setRows(this._host.model.installed.map((p) => ({ key: p.id, cells: [p.name] })));
    }
    return this._ok(true);
  }

  // Browse: the console's file chooser, here a prompt for the program file's path.
  OnFind() {
    const answer = this._host.shellWindow.prompt('Program file to add:', 'C:\\Program Files\\');
    const path = answer ? String(answer).trim() : '';
    if (/[^\\/]\.exe$/i.test(path)) {
      // a file of an installed program brings that program's details
      const known = this._host.model.installed.find((p) => p.path.toLowerCase() === path.toLowerCase());
      const exe = path.split(/[\\/]/).pop();
      this._choose(known || { name: exe.replace(/\.exe$/i, ''), exe, path, version: '', company: '' });
    }
    return this._ok(true);
  }

  CheckValidAppName() {
    if (!this._chosen) return this._fail(ERROR_INVALID_PARAMETER);
    if (this._host.model.duplicateOf('apps', this._chosen)) return this._fail(ERROR_APPADD_ALREADYEXISTS);
    return this._ok(true);
  }

  get RuleAction() {
    return this._action;
  }

  set RuleAction(value) {
    this._action = appActionArg(value);
  }

  _choose(program) {
    this._chosen = program;
    const report = this._callback('OnAppSelChange');
    if (report) this._host.callPage(this, 'OnAppSelChange', report, [program.name]);
  }

  _commit() {
    const m = this._host.model;
    if (!this._chosen) return this._fail(ERROR_INVALID_PARAMETER);
    if (m.isFull('apps')) return this._fail(VD_ERROR_OVER_MAX_RULE);
    if (m.duplicateOf('apps', this._chosen)) return this._fail(ERROR_APPADD_ALREADYEXISTS);
    const { name, exe, path, version, company } = this._chosen;
    m.add('apps', { name, exe, path, version, company, action: this._action });
    return true;
  }

  _documentChanged() {
    this._list = null;
  }
}
