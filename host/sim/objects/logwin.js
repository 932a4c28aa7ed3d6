// The page object of the log window.

import { ConsoleWindowObject } from './consolewindow.js';

export class LogWindowObject extends ConsoleWindowObject {
  constructor(host, win) {
    super(host, 'logwin', win);
  }
}
