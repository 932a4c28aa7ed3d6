// Fault injection: the next use of a chosen member fails, either by returning false with
// a chosen ErrorCode or by throwing a failure with a chosen description.

export class FaultTable extends EventTarget {
  constructor() {
    super();
    this.pending = [];
  }

  // object: a host object kind ("main", "secctrl", ...) or "*" for any.
  // mode: "fail" (false and ErrorCode) or "throw".
  add({ object = '*', member, mode = 'fail', code = 0, description = '' }) {
    if (!member) throw new Error('a fault needs a member name');
    if (mode !== 'fail' && mode !== 'throw') throw new Error('fault mode is "fail" or "throw"');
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
