// The program-rules controller: the program list, the file hash option, and the add and
// edit dialogs.

import { Controller, checkPageName } from './base.js';
import { BoundList, RuleEditing, actionCaption } from './lists.js';
import { arrayArg } from '../controls/common.js';
import { APP_ALLOW } from '../constants.js';
import { AppAddDialog } from './appadd.js';
import { AppEditDialog } from './appedit.js';

export class AppCtrl extends Controller {
  constructor(host, win) {
    super(host, 'appctrl', win);
    this._addPage = '';
    this._editPage = '';
    this._list = null;
    this._captions = null;
    this._rules = new RuleEditing(this, {
      table: 'apps',
      list: () => this._list,
      page: (adding) => (adding ? this._addPage : this._editPage),
      dialog: (w, rule) => (rule ? new AppEditDialog(host, w, rule) : new AppAddDialog(host, w)),
      add: 'OnAdd',
      edit: 'OnEdit',
    });
    this._listen(host.model, 'change', (e) => {
      if (this._list && (e.detail === 'apps' || e.detail === 'all')) this._list.refresh();
    });
  }

  set AppAddPage(name) {
    this._addPage = checkPageName(name, 'AppAddPage');
  }

  set AppEditPage(name) {
    this._editPage = checkPageName(name, 'AppEditPage');
  }

  CreateAppList(placeholder, captions, widths) {
    this._list = new BoundList(this, 'CreateAppList', placeholder, captions, widths, {
      source: () => this._host.model.apps,
      row: (r) => [r.name, actionCaption(this._captions, r.action === APP_ALLOW)],
      onOpen: (id) => this._rules.open(id),
    });
    return this._ok(true);
  }

  Update(captions) {
    this._captions = arrayArg(captions, 'Update', 'the action captions').map(String);
    if (this._list) this._list.fill();
    return this._ok(true);
  }

  get FileHashOption() {
    return this._host.model.fileHashOption;
  }

  set FileHashOption(value) {
    this._host.model.setOption('fileHashOption', Number(value) || 0);
  }

  get SelectedCount() {
    return this._list ? this._list.selectedCount : 0;
  }

  OnAdd() {
    return this._rules.add();
  }

  OnEdit() {
    return this._rules.edit();
  }

  OnDel() {
    return this._rules.del();
  }

  _documentChanged() {
    this._list = null;
  }
}
