// The network-rules controller: the port and IP rule lists and their dialogs.

import { Controller, checkPageName } from './base.js';
import { BoundList, RuleEditing, actionCaption } from './lists.js';
import { arrayArg } from '../controls/common.js';
import { IPRULE_PASS, PROTOCOL_TCP, PROTOCOL_UDP, ADDR_RANGE } from '../constants.js';
import { PortRuleDialog } from './netaddport.js';
import { IpRuleDialog } from './netaddip.js';

export function protocolText(mask) {
  const names = [];
  if (mask & PROTOCOL_TCP) names.push('TCP');
  if (mask & PROTOCOL_UDP) names.push('UDP');
  return names.join('/');
}

export class NetCtrl extends Controller {
  constructor(host, win) {
    super(host, 'netctrl', win);
    this._portPage = '';
    this._ipPage = '';
    this._ports = null;
    this._ips = null;
    this._captions = null;
    this._portRules = new RuleEditing(this, {
      table: 'ports',
      list: () => this._ports,
      page: () => this._portPage,
      dialog: (w, rule) => new PortRuleDialog(host, w, rule),
      add: 'OnPortAdd',
      edit: 'OnPortEdit',
    });
    this._ipRules = new RuleEditing(this, {
      table: 'ips',
      list: () => this._ips,
      page: () => this._ipPage,
      dialog: (w, rule) => new IpRuleDialog(host, w, rule),
      add: 'OnIpAdd',
      edit: 'OnIpEdit',
    });
    this._listen(host.model, 'change', (e) => {
      if (this._ports && (e.detail === 'ports' || e.detail === 'all')) this._ports.refresh();
      if (this._ips && (e.detail === 'ips' || e.detail === 'all')) this._ips.refresh();
    });
  }

  set NetAddPortPage(name) {
    this._portPage = checkPageName(name, 'NetAddPortPage');
  }

  set NetAddIpPage(name) {
    this._ipPage = checkPageName(name, 'NetAddIpPage');
  }

  CreatePortList(placeholder, captions, widths) {
    this._ports = new BoundList(this, 'CreatePortList', placeholder, captions, widths, {
      source: () => this._host.model.ports,
      row: (r) => [protocolText(r.protocol), r.port, actionCaption(this._captions, r.action === IPRULE_PASS)],
      onOpen: (id) => this._portRules.open(id),
    });
    return this._ok(true);
  }

  CreateIPList(placeholder, captions, widths) {
    this._ips = new BoundList(this, 'CreateIPList', placeholder, captions, widths, {
      source: () => this._host.model.ips,
      row: (r) => [r.type === ADDR_RANGE ? `${r.start} - ${r.end}` : r.start, actionCaption(this._captions, r.action === IPRULE_PASS)],
      onOpen: (id) => this._ipRules.open(id),
    });
    return this._ok(true);
  }

  Update(captions) {
    this._captions = arrayArg(captions, 'Update', 'the action captions').map(String);
    if (this._ports) this._ports.fill();
    if (this._ips) this._ips.fill();
    return this._ok(true);
  }

  get SelectedCountPort() {
    return this._ports ? this._ports.selectedCount : 0;
  }

  get SelectedCountIp() {
    return this._ips ? this._ips.selectedCount : 0;
  }

  OnPortAdd() {
    return this._portRules.add();
  }

  OnIpAdd() {
    return this._ipRules.add();
  }

  OnPortEdit() {
    return this._portRules.edit();
  }

  OnIpEdit() {
    return this._ipRules.edit();
  }

  OnPortDel() {
    return this._portRules.del();
  }

  OnIpDel() {
    return this._ipRules.del();
  }

  _documentChanged() {
    this._ports = null;
    this._ips = null;
  }
}
