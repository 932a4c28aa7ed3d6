// What the page objects of the console's own windows (the main window, main.js, and the log
// window, logwin.js) share: both hand out the six controllers, one set per window.

import { PageObject } from './base.js';
import { SecCtrl } from './secctrl.js';
import { AppCtrl } from './appctrl.js';
import { NetCtrl } from './netctrl.js';
import { ShaCtrl } from './shactrl.js';
import { IpsCtrl } from './ipsctrl.js';
import { LogCtrl } from './logctrl.js';

const CONTROLLERS = { app: AppCtrl, net: NetCtrl, sha: ShaCtrl, ips: IpsCtrl, sec: SecCtrl, log: LogCtrl };

export class ConsoleWindowObject extends PageObject {
  constructor(host, kind, win) {
    super(host, kind, win);
    this._ctrls = {};
  }

  _ctrl(name) {
    if (!this._ctrls[name]) this._ctrls[name] = new CONTROLLERS[name](this._host, this._win);
    return this._ok(this._ctrls[name]._expose());
  }

  GetAppCtrl() {
    return this._ctrl('app');
  }

  GetNetCtrl() {
    return this._ctrl('net');
  }

  GetShaCtrl() {
    return this._ctrl('sha');
  }

  GetIpsCtrl() {
    return this._ctrl('ips');
  }

  GetSecCtrl() {
    return this._ctrl('sec');
  }

  GetLogCtrl() {
    return this._ctrl('log');
  }

  _dispose() {
    for (const c of Object.values(this._ctrls)) c._dispose();
    super._dispose();
  }
}
