// The network-rules controller: the port and IP rule lists and their dialogs.

import { Controller, checkPageName } from './base.js';
import { BoundList, actionCaption } from './lists.js';
import { arrayArg } from '../controls/common.js';
import { IPRULE_PASS, PROTOCOL_TCP, PROTOCOL_UDP, ADDR_RANGE, VD_ERROR_OVER_MAX_RULE } from '../constants.js';
import { PortRuleDialog, IpRuleDialog } from './netdialogs.js';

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
      onOpen: (id) => this._editPort(id),
    });
    return this._ok(true);
  }

  CreateIPList(placeholder, captions, widths) {
    this._ips = new BoundList(this, 'CreateIPList', placeholder, captions, widths, {
      source: () => this._host.model.ips,
      row: (r) => [r.type === ADDR_RANGE ? `${r.start} - ${r.end}` : r.start, actionCaption(this._captions, r.action === IPRULE_PASS)],
      onOpen: (id) => this._editIp(id),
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
    if (this._host.model.isFull('ports')) return this._fail(VD_ERROR_OVER_MAX_RULE);
    this._openDialog(this._portPage, 'OnPortAdd', (w) => new PortRuleDialog(this._host, w, null));
    return this._ok(true);
  }

  OnIpAdd() {
    if (this._host.model.isFull('ips')) return this._fail(VD_ERROR_OVER_MAX_RULE);
    this._openDialog(this._ipPage, 'OnIpAdd', (w) => new IpRuleDialog(this._host, w, null));
    return this._ok(true);
  }

  OnPortEdit() {
    const ids = this._ports ? this._ports.selectedIds() : [];
    if (ids.length === 1) this._editPort(ids[0]);
    return this._ok(ids.length === 1);
  }

  OnIpEdit() {
    const ids = this._ips ? this._ips.selectedIds() : [];
    if (ids.length === 1) this._editIp(ids[0]);
    return this._ok(ids.length === 1);
  }

  OnPortDel() {
    this._host.model.remove('ports', this._ports ? this._ports.selectedIds() : []);
    return this._ok(true);
  }

  OnIpDel() {
    this._host.model.remove('ips', this._ips ? this._ips.selectedIds() : []);
    return this._ok(true);
  }

  _editPort(id) {
    const rule = this._host.model.byId('ports', id);
    if (rule) this._openDialog(this._portPage, 'OnPortEdit', (w) => new PortRuleDialog(this._host, w, rule));
  }

  _editIp(id) {
    const rule = this._host.model.byId('ips', id);
    if (rule) this._openDialog(this._ipPage, 'OnIpEdit', (w) => new IpRuleDialog(this._host, w, rule));
  }

  _documentChanged() {
    this._ports = null;
    this._ips = null;
  }
}
