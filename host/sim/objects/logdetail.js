// The page object of the log detail dialog: the fields of one log entry.

import { DialogObject } from './base.js';

export class LogDetailDialog extends DialogObject {
  constructor(host, win, entry) {
    super(host, 'logdetail', win);
    this._e = entry;
  }

  get logTime() {
    return this._e.time;
  }

  get logCategory() {
    return this._e.category;
  }

  get logAction() {
    return this._e.action;
  }

  get logIpAddr() {
    return this._e.ip;
  }

  get logPort() {
    return this._e.port;
  }

  get logFilename() {
    return this._e.filename;
  }

  get logFilepath() {
    return this._e.filepath;
  }

  get logFiledesc() {
    return this._e.filedesc;
  }
}
