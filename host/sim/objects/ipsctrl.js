// The intrusion-prevention controller: the list of intrusion prevention rules.

import { Controller } from './base.js';
import { BoundList, codeCaption } from './lists.js';
import { arrayArg } from '../controls/common.js';

export class IpsCtrl extends Controller {
  constructor(host, win) {
    super(host, 'ipsctrl', win);
    this._list = null;
    this._flags = null;
    this._cats = null;
    this._listen(host.model, 'change', (e) => {
      if (this._list && (e.detail === 'ipsRules' || e.detail === 'all')) this._list.refresh();
    });
  }

  CreateIpsList(placeholder, captions, widths) {
    this._list = new BoundList(this, 'CreateIpsList', placeholder, captions, widths, {
      source: () => this._host.model.ipsRules,
      row: (r) => [r.name, codeCaption(this._flags, r.enabled ? 0 : 1), codeCaption(this._cats, r.category), r.description],
    });
    return this._ok(true);
  }

  Update(flags, cats) {
    this._flags = arrayArg(flags, 'Update', 'the status captions').map(String);
    this._cats = arrayArg(cats, 'Update', 'the category captions').map(String);
    if (this._list) this._list.fill();
    return this._ok(true);
  }

  _documentChanged() {
    this._list = null;
  }
}
