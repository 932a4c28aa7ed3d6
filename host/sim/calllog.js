// The record of every use pages make of the host objects: calls, property reads and writes,
// with their arguments and what came back (a result or a thrown failure).

const MAX_ENTRIES = 2000;

export class CallLog extends EventTarget {
  constructor(describeObject) {
    super();
    this.entries = [];
    this.depth = 0;
    this.seq = 0;
    this._describeObject = describeObject;
  }

  begin(kind, member, how, args) {
    const entry = {
      seq: ++this.seq,
      time: Date.now(),
      depth: this.depth,
      object: kind,
      member,
      how, // 'call' | 'get' | 'set'
      args: args.map((a) => this.summary(a)),
      result: undefined,
      error: undefined,
      fault: undefined,
      done: false,
    };
    this.entries.push(entry);
    if (this.entries.length > MAX_ENTRIES) this.entries.splice(0, this.entries.length - MAX_ENTRIES);
    this.depth++;
    this.dispatchEvent(new CustomEvent('begin', { detail: entry }));
    return entry;
  }

  end(entry, outcome) {
    this.depth = Math.max(0, this.depth - 1);
    entry.done = true;
    if ('error' in outcome) {
      const e = outcome.error;
      entry.error = (e && (e.description || e.message)) || String(e);
    } else {
      entry.result = this.summary(outcome.result);
    }
    if (outcome.fault) entry.fault = outcome.fault;
    this.dispatchEvent(new CustomEvent('entry', { detail: entry }));
  }

  // Host-side notes that are not page calls (a window opened, a message box shown).
  note(text) {
    const entry = {
      seq: ++this.seq, time: Date.now(), depth: this.depth, object: 'host', member: '',
      how: 'note', args: [], result: text, error: undefined, done: true,
    };
    this.entries.push(entry);
    this.dispatchEvent(new CustomEvent('entry', { detail: entry }));
  }

  clear() {
    this.entries = [];
    this.dispatchEvent(new CustomEvent('clear'));
  }

  // A short readable form of a value crossing between page and host.
  summary(v, nested = false) {
    if (v === undefined) return 'undefined';
    if (v === null) return 'null';
    switch (typeof v) {
      case 'string': {
        const s = JSON.stringify(v);
        return s.length > 120 ? s.slice(0, 117) + '..."' : s;
      }
      case 'number':
      case 'boolean':
        return String(v);
      case 'function':
        return 'function ' + (v.name || '(anonymous)');
      default:
        break;
    }
    const named = this._describeObject(v);
    if (named) return named;
    if (Array.isArray(v)) {
      if (nested) return `[${v.length} items]`;
      const items = v.slice(0, 8).map((x) => this.summary(x, true));
      if (v.length > 8) items.push('...');
      return '[' + items.join(', ') + ']';
    }
    const tag = Object.prototype.toString.call(v);
    if (tag === '[object Date]') return 'Date(' + v.toString().slice(0, 24) + ')';
    if (v.nodeType === 9) return 'document(' + decodeURIComponent(v.location ? v.location.pathname : '?') + ')';
    if (v.nodeType === 1) return '<' + v.tagName.toLowerCase() + (v.id ? '#' + v.id : '') + '>';
    return tag;
  }
}
