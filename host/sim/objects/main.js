// The page object of the main (settings) window.

import { ConsoleWindowObject } from './consolewindow.js';

export class MainWindowObject extends ConsoleWindowObject {
  constructor(host, win) {
    super(host, 'main', win);
  }

  get OptUseIps() {
    return this._host.settings.optUseIps;
  }

  OnMinimize() {
    this._win.minimise();
    return this._ok(true);
  }

  OnHelp() {
    this._host.notice(`Help was asked for (${this._win.locale}).`);
    return this._ok(true);
  }

  OnShowLog() {
    this._host.openLogWindow(this._win.locale);
    return this._ok(true);
  }

  // Closing the main window closes the console.
  OnCancel() {
    this._host.closeConsole();
    return this._ok(true);
  }
}
