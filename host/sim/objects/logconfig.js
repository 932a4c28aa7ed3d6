// The page object of the log settings dialog: how long logs are kept.

import { DialogObject } from './base.js';
import { hostError } from '../hostobject.js';

export class LogConfigDialog extends DialogObject {
  constructor(host, win) {
    super(host, 'logconfig', win);
    this._option = host.model.logOption;
  }

  Update() {
    this._option = this._host.model.logOption;
    return this._ok(true);
  }

  get LogOption() {
    return this._option;
  }

  set LogOption(value) {
    const n = Number(value);
    if (![0, 1, 2, 3].includes(n)) throw hostError(`LogOption: ${value} is not a retention option`);
    this._option = n;
  }

  Apply() {
    this._host.model.setOption('logOption', this._option);
    return this._ok(true);
  }
}
