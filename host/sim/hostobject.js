// Host objects: the page objects (window.external) and the controllers they hand out.
//
// An implementation is a class derived from HostObject. Every public member of the class
// (own or inherited; not "constructor", not starting with "_") is a member that pages may
// use: methods are called, accessors are read and written. A class names its callback
// properties (to which a page assigns one of its functions) in its static `callbacks`.
// Helpers that pages must not reach start with "_". The members are those of the host
// contract (../contract.js); a test holds every class to it. Pages never see the implementation itself, only the proxy made by
// expose(), which records every use in the host's call log, applies injected faults, and
// refuses names the object does not have, as the console's automation objects do.

import { msgBox } from './msgbox.js';
import { memberOf } from '../contract.js';

export const NOT_SUPPORTED = "Object doesn't support this property or method";
export const WRONG_ARGUMENTS = 'Wrong number of arguments or invalid property assignment';

// Names that browsers and tools probe on any object (a promise's "then", JSON's "toJSON", a DOM
// node test): read as undefined without a log entry, so that awaiting or serialising a host
// object does not fail.
const PROBES = new Set(['then', 'toJSON', 'nodeType', 'tagName', 'window', 'document']);

// A failure as the console throws it: pages read `description` (older engine) or
// `message` (current engines); `number` carries the code.
export function hostError(description, number = 0x800a01b6) {
  const e = new Error(description);
  e.description = description;
  e.number = number;
  e.hostError = true;
  return e;
}

const memberCache = new WeakMap();

// The members of an implementation class:
// { methods: Map(name -> arity), props: Map(name -> {get, set}), callbacks: Set }.
export function membersOf(cls) {
  let found = memberCache.get(cls);
  if (found) return found;
  const methods = new Map();
  const props = new Map();
  const callbacks = new Set();
  for (let c = cls; c && c !== Function.prototype; c = Object.getPrototypeOf(c)) {
    if (Object.hasOwn(c, 'callbacks')) for (const name of c.callbacks) callbacks.add(name);
  }
  for (let p = cls.prototype; p && p !== Object.prototype; p = Object.getPrototypeOf(p)) {
    for (const [name, d] of Object.entries(Object.getOwnPropertyDescriptors(p))) {
      if (name === 'constructor' || name.startsWith('_')) continue;
      if (methods.has(name) || props.has(name) || callbacks.has(name)) continue;
      if (typeof d.value === 'function') methods.set(name, d.value.length);
      else if (d.get || d.set) props.set(name, { get: !!d.get, set: !!d.set });
    }
  }
  found = { methods, props, callbacks };
  memberCache.set(cls, found);
  return found;
}

// Base of every host object. `kind` names the object in the call log and in the fault
// table ("main", "secctrl", "netaddport.htm" ...).
export class HostObject {
  constructor(host, kind) {
    this._host = host;
    this._kind = kind;
    this._errorCode = 0;
    this._exposed = null;
    this._callbacks = {};
  }

  // The function a page assigned to a callback property, or null.
  _callback(name) {
    return this._callbacks[name] || null;
  }

  _forgetCallbacks() {
    this._callbacks = {};
  }

  // The proxy that pages get.
  _expose() {
    if (!this._exposed) {
      this._exposed = expose(this._host, this);
      this._host.exposedKinds.set(this._exposed, this._kind);
    }
    return this._exposed;
  }

  // Ends a call with false and the given ErrorCode.
  _fail(code) {
    this._errorCode = code;
    return false;
  }

  _ok(result = true) {
    this._errorCode = 0;
    return result;
  }

  get ErrorCode() {
    return this._errorCode;
  }

  ShowMsgBox(text, type) {
    return msgBox(this._host, text, type);
  }
}

// Makes the proxy through which pages reach `impl`.
export function expose(host, impl) {
  const { methods, props, callbacks } = membersOf(impl.constructor);
  const target = {};
  const fns = new Map();

  const method = (name) => {
    let fn = fns.get(name);
    if (!fn) {
      // A method of the host contract takes exactly its number of arguments.
      const arity = memberOf(impl._kind, name)?.arity;
      fn = function (...args) {
        return host.invoke(impl, name, 'call', args, () => {
          if (arity !== undefined && args.length !== arity) throw hostError(WRONG_ARGUMENTS, 0x800a01c2);
          return impl[name](...args);
        });
      };
      Object.defineProperty(fn, 'name', { value: name });
      fns.set(name, fn);
    }
    return fn;
  };

  const refuse = (name, how) => {
    host.invoke(impl, String(name), how, [], () => {
      throw hostError(NOT_SUPPORTED, 0x800a01b6);
    });
  };

  return new Proxy(target, {
    get(t, name) {
      if (typeof name === 'symbol') return Reflect.get(t, name);
      if (methods.has(name)) return method(name);
      const p = props.get(name);
      if (p && p.get) return host.invoke(impl, name, 'get', [], () => impl[name]);
      if (name in Object.prototype) return Reflect.get(t, name);
      if (PROBES.has(name)) return undefined;
      refuse(name, 'get');
      return undefined;
    },
    set(t, name, value) {
      if (typeof name === 'symbol') return Reflect.set(t, name, value);
      if (callbacks.has(name)) {
        host.invoke(impl, name, 'set', [value], () => {
          impl._callbacks[name] = typeof value === 'function' ? value : null;
        });
        return true;
      }
      const p = props.get(name);
      if (p && p.set) {
        host.invoke(impl, name, 'set', [value], () => {
          impl[name] = value;
        });
        return true;
      }
      refuse(name, 'set');
      return true;
    },
    has(t, name) {
      return methods.has(name) || props.has(name) || callbacks.has(name) || Reflect.has(t, name);
    },
    defineProperty() {
      return false;
    },
    deleteProperty() {
      return false;
    },
  });
}
