// Fault injection: the next use of a chosen member fails, either by returning false with
// a chosen ErrorCode or by throwing a failure with a chosen description. The console's table
// takes only members of the host contract: a name that no host object has would never fire.

import { OBJECTS } from '../contract.js';

// The member names of a host object ("main", "secctrl", ...) of `objects` (the contract's
// by default), or of every object for "*", sorted; [] for an object not there.
export function contractMembers(object, objects = OBJECTS) {
  const list = object === '*' ? Object.values(objects) : objects[object] ? [objects[object]] : [];
  const names = new Set();
  for (const o of list) for (const name of Object.keys(o.members)) names.add(name);
  return [...names].sort();
}

export class FaultTable extends EventTarget {
  // `objects`: the host objects whose members may be armed (the contract's OBJECTS); without
  // it any name is taken.
  constructor(objects = null) {
    super();
    this.pending = [];
    this.objects = objects;
  }

  // object: a host object kind ("main", "secctrl", ...) or "*" for any.
  // mode: "fail" (false and ErrorCode) or "throw".
  add({ object = '*', member, mode = 'fail', code = 0, description = '' }) {
    if (!member) throw new Error('a fault needs a member name');
    if (mode !== 'fail' && mode !== 'throw') throw new Error('fault mode is "fail" or "throw"');
    if (this.objects) {
      if (object !== '*' && !this.objects[object]) throw new Error(`no host object is called "${object}"`);
      if (!contractMembers(object, this.objects).includes(member)) {
        throw new Error(object === '*'
          ? `no host object has a member "${member}"`
          : `${this.objects[object].title || object} has no member "${member}"`);
      }
    }
    const fault = { object, member, mode, code: Number(code) || 0, description: String(description) };
    this.pending.push(fault);
    this.dispatchEvent(new CustomEvent('change'));
    return fault;
  }

  // Takes the first pending fault for this use, if any.
  take(object, member) {
    const i = this.pending.findIndex((f) => f.member === member && (f.object === '*' || f.object === object));
    if (i < 0) return null;
    const [fault] = this.pending.splice(i, 1);
    this.dispatchEvent(new CustomEvent('change'));
    return fault;
  }

  clear() {
    this.pending = [];
    this.dispatchEvent(new CustomEvent('change'));
  }
}
