// Every kind of host object, by the name used in the call log and the fault table.

import { MainWindowObject, LogWindowObject } from './objects/windows.js';
import { SecCtrl } from './objects/secctrl.js';
import { AppCtrl } from './objects/appctrl.js';
import { NetCtrl } from './objects/netctrl.js';
import { ShaCtrl, ShareRuleDialog } from './objects/shactrl.js';
import { IpsCtrl } from './objects/ipsctrl.js';
import { LogCtrl, LogDetailDialog, LogConfigDialog } from './objects/logctrl.js';
import { AppAddDialog, AppEditDialog } from './objects/appdialogs.js';
import { PortRuleDialog, IpRuleDialog } from './objects/netdialogs.js';
import { membersOf } from './hostobject.js';

export const OBJECT_KINDS = {
  main: MainWindowObject,
  logwin: LogWindowObject,
  appctrl: AppCtrl,
  netctrl: NetCtrl,
  shactrl: ShaCtrl,
  ipsctrl: IpsCtrl,
  secctrl: SecCtrl,
  logctrl: LogCtrl,
  appadd: AppAddDialog,
  appedit: AppEditDialog,
  netaddport: PortRuleDialog,
  netaddip: IpRuleDialog,
  shaadd: ShareRuleDialog,
  logdetail: LogDetailDialog,
  logconfig: LogConfigDialog,
};

// Member names of one kind, or of all kinds for "*".
export function memberNames(kind) {
  const classes = kind === '*' ? Object.values(OBJECT_KINDS) : [OBJECT_KINDS[kind]];
  const names = new Set();
  for (const cls of classes) {
    if (!cls) continue;
    const { methods, props } = membersOf(cls);
    for (const n of methods) names.add(n);
    for (const n of props.keys()) names.add(n);
  }
  return [...names].sort();
}
