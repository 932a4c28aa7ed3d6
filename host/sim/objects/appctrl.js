// The program-rules controller: the program list, the file hash option, and the add and
// edit dialogs.

import { Controller, checkPageName } from './base.js';
import { BoundList, actionCaption } from './lists.js';
import { arrayArg } from '../controls/common.js';
import { APP_ALLOW, VD_ERROR_OVER_MAX_RULE } from '../constants.js';
import { AppAddDialog, AppEditDialog } from './appdialogs.js';

export class AppCtrl extends Controller {
  constructor(host, win) {
    super(host, 'appctrl', win);
    this._addPage = '';
    this._editPage = '';
    this._list = null;
    this._captions = null;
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
      onOpen: (id) => this._edit(id),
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
    if (this._host.model.isFull('apps')) return this._fail(VD_ERROR_OVER_MAX_RULE);
    this._openDialog(this._addPage, 'OnAdd', (w) => new AppAddDialog(this._host, w));
    return this._ok(true);
  }

  OnEdit() {
    const ids = this._list ? this._list.selectedIds() : [];
    if (ids.length !== 1) return this._ok(false);
    this._edit(ids[0]);
    return this._ok(true);
  }

  OnDel() {
    const ids = this._list ? this._list.selectedIds() : [];
    this._host.model.remove('apps', ids);
    return this._ok(true);
  }

  _edit(id) {
    const rule = this._host.model.byId('apps', id);
    if (rule) this._openDialog(this._editPage, 'OnEdit', (w) => new AppEditDialog(this._host, w, rule));
  }

  _documentChanged() {
    this._list = null;
  }
}
