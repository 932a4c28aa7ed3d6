// Every kind of host object, by the name used in the call log and the fault table.

import { MainWindowObject } from './objects/main.js';
import { LogWindowObject } from './objects/logwin.js';
import { SecCtrl } from './objects/secctrl.js';
import { AppCtrl } from './objects/appctrl.js';
import { NetCtrl } from './objects/netctrl.js';
import { ShaCtrl } from './objects/shactrl.js';
import { ShareRuleDialog } from './objects/shaadd.js';
import { IpsCtrl } from './objects/ipsctrl.js';
import { LogCtrl } from './objects/logctrl.js';
import { LogDetailDialog } from './objects/logdetail.js';
import { LogConfigDialog } from './objects/logconfig.js';
import { AppAddDialog } from './objects/appadd.js';
import { AppEditDialog } from './objects/appedit.js';
import { PortRuleDialog } from './objects/netaddport.js';
import { IpRuleDialog } from './objects/netaddip.js';
import { membersOf } from './hostobject.js';
import { OBJECTS, describeMember } from '../contract.js';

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
export function memberNames(kind, kinds = OBJECT_KINDS) {
  const classes = kind === '*' ? Object.values(kinds) : [kinds[kind]];
  const names = new Set();
  for (const cls of classes) {
    if (!cls) continue;
    const { methods, props, callbacks } = membersOf(cls);
    for (const n of [...methods.keys(), ...props.keys(), ...callbacks]) names.add(n);
  }
  return [...names].sort();
}

// Members of the host contract that the simulator does not have yet, by kind
// ({ netaddip: ['RuleAddrEnd'] }); the contract test names them.
export const NOT_SIMULATED = Object.freeze({});

// A member of an implementation class in the contract's terms, or undefined.
export function simulatedMember(cls, name) {
  const { methods, props, callbacks } = membersOf(cls);
  if (methods.has(name)) return { kind: 'method', arity: methods.get(name) };
  if (callbacks.has(name)) return { kind: 'callback' };
  const p = props.get(name);
  if (!p) return undefined;
  return { kind: 'property', access: p.get && p.set ? 'read-write' : p.get ? 'read' : 'write' };
}

// Where the simulator's objects and the host contract disagree: one line per difference.
// `kinds` are the implementation classes by kind (OBJECT_KINDS unless a test swaps one).
export function contractDifferences(kinds = OBJECT_KINDS, notSimulated = NOT_SIMULATED) {
  const out = [];
  for (const kind of new Set([...Object.keys(OBJECTS), ...Object.keys(kinds)])) {
    const contract = OBJECTS[kind];
    const cls = kinds[kind];
    if (!contract) {
      out.push(`${kind}: an object the contract lacks`);
      continue;
    }
    if (!cls) {
      out.push(`${kind}: ${contract.title} is not simulated`);
      continue;
    }
    const pending = new Set(notSimulated[kind] || []);
    const simulated = memberNames(kind, kinds);
    for (const name of new Set([...Object.keys(contract.members), ...simulated])) {
      const want = contract.members[name];
      const have = simulatedMember(cls, name);
      if (!want) {
        out.push(`${kind}.${name}: a ${describeMember({ arity: '?', ...have })} the contract lacks`);
      } else if (!have) {
        if (!pending.has(name)) out.push(`${kind}.${name}: ${describeMember(want)} of the contract, not simulated`);
      } else if (pending.has(name)) {
        out.push(`${kind}.${name}: simulated, but still listed as not simulated`);
      } else if (have.kind !== want.kind || have.access !== want.access || (want.kind === 'method' && have.arity !== want.arity)) {
        out.push(`${kind}.${name}: the contract has a ${describeMember(want)}, the simulator a ${describeMember(have)}`);
      }
    }
  }
  return out;
}
