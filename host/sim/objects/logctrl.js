// The log controller: the date picker, the log list of the chosen day, and the log settings
// and log detail dialogs.

import { Controller, checkPageName } from './base.js';
import { LogDetailDialog } from './logdetail.js';
import { LogConfigDialog } from './logconfig.js';
import { BoundList, codeCaption } from './lists.js';
import { arrayArg, placeholderArg } from '../controls/common.js';
import { DateControl } from '../controls/datectrl.js';
import { hostError } from '../hostobject.js';

export class LogCtrl extends Controller {
  constructor(host, win) {
    super(host, 'logctrl', win);
    this._configPage = '';
    this._detailPage = '';
    this._date = null;
    this._list = null;
    this._entries = [];
    this._cats = null;
    this._actions = null;
  }

  set LogConfigPage(name) {
    this._configPage = checkPageName(name, 'LogConfigPage');
  }

  set LogDetailPage(name) {
    this._detailPage = checkPageName(name, 'LogDetailPage');
  }

  CreateDateCtrl(placeholder, date) {
    placeholderArg(placeholder, 'CreateDateCtrl');
    if (Object.prototype.toString.call(date) !== '[object Date]' || isNaN(date.getTime())) {
      throw hostError('CreateDateCtrl: a date is expected');
    }
    // The page hands over its today; a console given a fixed day shows that one instead.
    this._date = new DateControl(
      placeholder, this._host.settings.day ? this._host.today() : new Date(date.getTime()), this._win.locale);
    return this._ok(true);
  }

  CreateLogList(placeholder, captions, widths) {
    this._list = new BoundList(this, 'CreateLogList', placeholder, captions, widths, {
      source: () => this._entries,
      row: (e) => [e.time, codeCaption(this._cats, e.category), e.name, e.filename, e.ip,
        e.port > 0 ? String(e.port) : '', codeCaption(this._actions, e.action)],
      multi: false,
      onOpen: (id) => this._detail(id),
    });
    return this._ok(true);
  }

  // Fills the list with the entries of the day shown in the date picker.
  Update(cats, actions) {
    this._cats = arrayArg(cats, 'Update', 'the category captions').map(String);
    this._actions = arrayArg(actions, 'Update', 'the result captions').map(String);
    const day = this._date ? this._date.date : this._host.today();
    this._entries = this._host.model.logEntries(day);
    if (this._list) this._list.fill();
    return this._ok(true);
  }

  OnLogConfig() {
    this._openDialog(this._configPage, 'OnLogConfig', (w) => new LogConfigDialog(this._host, w));
    return this._ok(true);
  }

  _detail(id) {
    const entry = this._entries.find((e) => e.id === id);
    if (entry) this._openDialog(this._detailPage, 'LogDetailPage', (w) => new LogDetailDialog(this._host, w, entry));
  }

  _documentChanged() {
    this._list = null;
    this._date = null;
  }
}
