// The sharing-rules controller: the sharing rule list and the shared folder list (the
// sharing rule dialog is shaadd.js).

import { Controller, checkPageName } from './base.js';
import { ShareRuleDialog } from './shaadd.js';
import { BoundList, RuleEditing, actionCaption } from './lists.js';
import { arrayArg } from '../controls/common.js';
import { IPRULE_PASS } from '../constants.js';

export class ShaCtrl extends Controller {
  constructor(host, win) {
    super(host, 'shactrl', win);
    this._page = '';
    this._rules = null;
    this._folders = null;
    this._captions = null;
    this._shareRules = new RuleEditing(this, {
      table: 'shares',
      list: () => this._rules,
      page: () => this._page,
      dialog: (w, rule) => new ShareRuleDialog(host, w, rule),
      add: 'OnShareAdd',
      edit: 'OnShareEdit',
    });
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
      onOpen: (id) => this._shareRules.open(id),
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
    return this._shareRules.add();
  }

  OnShareEdit() {
    return this._shareRules.edit();
  }

  OnShareDel() {
    return this._shareRules.del();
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

  _documentChanged() {
    this._rules = null;
    this._folders = null;
  }
}
