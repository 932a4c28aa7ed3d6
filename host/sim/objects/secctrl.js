// The security-level controller: the level and the allow-outbound option, the forced-Low
// state, and the slider through which the user changes the level.

import { Controller } from './base.js';
import { hostError } from '../hostobject.js';
import { LevelSlider } from '../controls/slider.js';
import { placeholderArg, arrayArg } from '../controls/common.js';

export class SecCtrl extends Controller {
  static callbacks = ['OnLevelChange'];

  constructor(host, win) {
    super(host, 'secctrl', win);
    this._slider = null;
    this._listen(host.model, 'level', (e) => this._levelChanged(e.detail.level));
  }

  CreateSlider(placeholder, captions) {
    placeholderArg(placeholder, 'CreateSlider');
    arrayArg(captions, 'CreateSlider', 'the level captions');
    this._slider = new LevelSlider(placeholder, captions.map(String), (level) => {
      this._host.model.setLevel(level, 'slider');
    });
    this._slider.set(this._host.model.level);
    return this._ok(true);
  }

  Update() {
    if (this._slider) this._slider.set(this._host.model.level);
    return this._ok(true);
  }

  get SecLevel() {
    return this._host.model.level;
  }

  set SecLevel(value) {
    const level = Number(value);
    if (![0, 1, 2].includes(level)) throw hostError(`SecLevel: ${value} is not a security level`);
    this._host.model.setLevel(level, 'page');
  }

  IsForceLow() {
    return this._ok(!!this._host.model.forceLow);
  }

  get AllowOutbound() {
    return this._host.model.allowOutbound;
  }

  set AllowOutbound(value) {
    this._host.model.setOption('allowOutbound', Number(value) ? 1 : 0);
  }

  // Every change of the level, by the slider, the control panel or a page, moves the slider
  // and is reported to the page that asked for reports.
  _levelChanged(level) {
    if (this._slider) this._slider.set(level);
    const report = this._callback('OnLevelChange');
    if (report) this._host.callPage(this, 'OnLevelChange', report, [level]);
  }

  _documentChanged() {
    this._slider = null;
  }
}
