// The scripted host double: a stand-in for the console program's page object
// and controllers, installed with addInitScript so that it runs in every
// frame of a test page before the page's own scripts.
//
// A case describes the objects as plain data:
//
//   {
//     external: { OptUseIps: true, GetSecCtrl: fn({ returns: obj('secctrl') }), ... },
//     secctrl:  { SecLevel: 2, Update: fn() },
//   }
//
// - a plain value is a property: reads return it, writes by the page replace
//   it (shared by all frames of the page);
// - fn(behaviour) is a method; behaviour (all optional):
//     returns: value, or obj(name) for another object of the double
//     throws:  a description: the call throws an Error whose `description`
//              and `message` are that text, as a host failure does
//     throwsAs: 'message' to leave out `description` (a plain script error)
//     script:  body of a function (args, kx, self) run on each call before
//              `returns` is taken; what it returns (if not undefined) wins
//     times:   the behaviour applies to the first N calls only; afterwards
//              the method returns `then` (default undefined)
// - the objects and their members are those of the host contract
//   (host/contract.js): "external" is the page object of the page under test
//   (the main window's unless hostWith is told another page), "appctrl",
//   "netctrl", "shactrl", "ipsctrl", "secctrl" and "logctrl" the controllers it
//   hands out, by their names in the contract (and in the simulator's call log). A case that
//   names a member its object does not have is refused when it is made,
//   unless it is a method marked fn({ outside: true, ... }) (tests of the
//   double itself);
// - as the console does, the double refuses a name its object does not have
//   (reading, writing or calling it throws an Error whose description is
//   "Object doesn't support this property or method"), a write to a method
//   or to a property the page only reads, and a read of a property the page
//   only writes (a callback); a member of the contract that the case does not
//   name and that has no default below reads as undefined.
//
// `window.external` is the object named "external". Every frame gets its own
// wrappers over the shared state, so the journal tells which frame called.
//
// Journal (window.top.__kx.journal), one entry per event, in order:
//   { seq, from, type: 'call', obj, member, args }      a method call
//   { seq, from, type: 'get', obj, member, value }      a property read
//   { seq, from, type: 'set', obj, member, value }      a property write
//   ... refused: true                                    a use the console refuses
//   { seq, from, type: 'alert' | 'confirm', text }      a browser box
//   { seq, from, type: 'error', text }                  an uncaught script error
//   { seq, from, type: 'load' | 'unload' }              a frame's document loads/unloads
// `from` is the lower-case file name of the frame's document ("main.htm").
// Arguments are recorded as data: documents as "[document main.htm]",
// elements as "[DIV#id]", functions as "[function name]", objects of the
// double as "[host secctrl]".

import { OBJECTS, PAGES, CONTROLLERS } from '../../../host/contract.js';

export function fn(behaviour = {}) {
  return { $fn: true, ...behaviour };
}

export function obj(name) {
  return { $obj: name };
}

// The double's name of a controller: its kind in the contract ("secctrl").
const doubleName = (kind) => (CONTROLLERS[kind] ? kind : 'external');

// What the double answers where a case says nothing: every other method of the contract
// returns undefined, every other property reads as undefined until the page writes it.
const ANSWERS = {
  ShowMsgBox: () => fn({ returns: 1 }), // IDOK
  OnOk: () => fn({ returns: true }),
  // the checks pass and the add requests succeed
  CheckValidAppName: () => fn({ returns: true }),
  CheckValidPort: () => fn({ returns: true }),
  CheckValidAddr: () => fn({ returns: true }),
  OnAdd: () => fn({ returns: true }),
  OnPortAdd: () => fn({ returns: true }),
  OnIpAdd: () => fn({ returns: true }),
  OnShareAdd: () => fn({ returns: true }),
  IsForceLow: () => fn({ returns: false }),
  ErrorCode: () => 0,
  OptUseIps: () => true,
  AddFlag: () => true,
  SecLevel: () => 0,
};

// The kind of page object a page has: a kind of the contract ("netaddport") or a page's
// resource name ("NETADDPORT.HTM", any case).
function pageKind(page) {
  if (OBJECTS[page] && !CONTROLLERS[page]) return page;
  const p = PAGES[String(page).toUpperCase()];
  if (p) return p.object;
  throw new Error(`hostdouble: no page object for "${page}"`);
}

// The double's objects by name with the contract kind of each: "external" and the
// controllers that it hands out.
function objectKinds(page) {
  const external = pageKind(page);
  const kinds = { external };
  for (const m of Object.values(OBJECTS[external].members)) {
    if (m.returns) kinds[doubleName(m.returns)] = m.returns;
  }
  return kinds;
}

// Every host object of the page with its members' defaults, built from the contract.
// `page`: "main" (default), a dialog's kind, or a page name.
export function defaultHost(page = 'main') {
  const kinds = objectKinds(page);
  const host = {};
  const contract = {};
  for (const [name, kind] of Object.entries(kinds)) {
    const members = {};
    contract[name] = {};
    for (const [member, m] of Object.entries(OBJECTS[kind].members)) {
      contract[name][member] = m.kind === 'property' ? m.access : m.kind;
      if (m.returns) members[member] = fn({ returns: obj(doubleName(m.returns)) });
      else if (ANSWERS[member]) members[member] = ANSWERS[member]();
      else if (m.kind === 'method') members[member] = fn();
    }
    host[name] = members;
  }
  // How the page may use each member, for the double's refusals.
  host.$contract = contract;
  return host;
}

// defaultHost(page) with the members of `overrides` replaced, object by object.
// A member set to undefined is removed (reads as undefined); an object set to
// null is removed. Names that the contract lacks are refused here.
export function hostWith(overrides = {}, page = 'main') {
  const host = defaultHost(page);
  const kinds = objectKinds(page);
  for (const [name, members] of Object.entries(overrides)) {
    if (!kinds[name]) {
      throw new Error(`hostWith: no host object "${name}" for ${OBJECTS[kinds.external].title}`);
    }
    if (members === null) {
      delete host[name];
      continue;
    }
    const known = OBJECTS[kinds[name]].members;
    for (const [k, v] of Object.entries(members)) {
      const outside = v && typeof v === 'object' && v.$fn && v.outside;
      if (!Object.prototype.hasOwnProperty.call(known, k) && !outside) {
        throw new Error(`hostWith: ${OBJECTS[kinds[name]].title} has no member ${k}`);
      }
      if (outside) host.$contract[name][k] = 'method';
    }
    host[name] = { ...(host[name] || {}), ...members };
    for (const [k, v] of Object.entries(members)) if (v === undefined) delete host[name][k];
  }
  return host;
}

// Runs inside the browser, in every frame, before the page's scripts.
// Must stay self-contained: it is sent as source text.
export function installHostDouble(cfg) {
  var w = window;
  var top = w;
  try {
    if (w.top && w.top.location.href) top = w.top;
  } catch (e) {
    top = w;
  }
  var kx = top.__kx;
  if (!kx) {
    kx = top.__kx = { journal: [], state: {}, counts: {}, seq: 0, objects: {} };
  }
  w.__kx = kx;

  var where = (function () {
    if (w.location.protocol === 'about:') return String(w.location.href);
    var p = String(w.location.pathname || '').split('/').pop();
    return (p || String(w.location.href)).toLowerCase();
  })();

  function rec(e) {
    e.seq = ++kx.seq;
    e.from = where;
    kx.journal.push(e);
  }

  var proxies = {};
  var owner = new WeakMap();

  function ser(v, depth) {
    depth = depth || 0;
    if (v === null || v === undefined) return v;
    var t = typeof v;
    if (t === 'number' || t === 'string' || t === 'boolean') return v;
    if (t === 'function') return '[function ' + (v.name || '') + ']';
    if (owner.has(v)) return '[host ' + owner.get(v) + ']';
    try {
      if (v.__kxName) return '[host ' + v.__kxName + ']';
    } catch (e) {
      // an object of another origin: not one of the host's
    }
    if (v.nodeType === 9) {
      var p = '';
      try {
        p = String(v.location.pathname).split('/').pop().toLowerCase();
      } catch (e) {
        // a document of another origin: shown without its name
      }
      return '[document ' + p + ']';
    }
    if (v.nodeType === 1) return '[' + v.tagName + (v.id ? '#' + v.id : '') + ']';
    if (depth > 3) return '[object]';
    if (Array.isArray(v)) {
      var a = [];
      for (var i = 0; i < v.length; i++) a.push(ser(v[i], depth + 1));
      return a;
    }
    var o = {};
    for (var k in v) {
      if (Object.prototype.hasOwnProperty.call(v, k)) o[k] = ser(v[k], depth + 1);
    }
    return o;
  }

  function resolve(v) {
    if (v && typeof v === 'object' && v.$obj) return get(v.$obj);
    return v;
  }

  function state(name) {
    if (!kx.state[name]) {
      var st = {};
      var spec = cfg[name] || {};
      for (var k in spec) {
        var s = spec[k];
        if (!(s && typeof s === 'object' && s.$fn)) st[k] = s;
      }
      kx.state[name] = st;
    }
    return kx.state[name];
  }

  function call(name, member, s, args) {
    var list = [];
    for (var i = 0; i < args.length; i++) list.push(ser(args[i]));
    rec({ type: 'call', obj: name, member: member, args: list });
    var key = name + '.' + member;
    var n = (kx.counts[key] = (kx.counts[key] || 0) + 1);
    if (s.times !== undefined && n > s.times) return resolve(s.then);
    var result;
    if (s.script) {
      result = new Function('args', 'kx', 'self', s.script)(args, kx, get(name));
    }
    if (s.throws !== undefined) {
      var err = new Error(String(s.throws));
      if (s.throwsAs !== 'message') err.description = String(s.throws);
      throw err;
    }
    if (result !== undefined) return result;
    return resolve(s.returns);
  }

  // How the page may use each member (host/contract.js); an object without an entry
  // takes every name.
  var contract = cfg.$contract || {};
  var NOT_SUPPORTED = "Object doesn't support this property or method";
  // Names that browsers probe on any object: read as undefined, never refused.
  var PROBES = { then: 1, toJSON: 1, nodeType: 1, tagName: 1, window: 1, document: 1 };

  function refuse(e) {
    e.refused = true;
    rec(e);
    var err = new Error(NOT_SUPPORTED);
    err.description = NOT_SUPPORTED;
    err.number = -2146827850; // 0x800A01B6
    return err;
  }

  function get(name) {
    if (proxies[name]) return proxies[name];
    if (!cfg[name] || name === '$contract') return undefined;
    var spec = cfg[name];
    var uses = contract[name];
    var target = {};
    var p = new Proxy(target, {
      get: function (t, key) {
        if (typeof key !== 'string') return undefined;
        if (key === '__kxName') return name;
        if (PROBES[key] === 1) return undefined;
        var st = state(name);
        var s = spec[key];
        var how = uses ? uses[key] : 'read-write';
        if (how === undefined && !Object.prototype.hasOwnProperty.call(st, key)) {
          if (key in Object.prototype) return Reflect.get(t, key);
          throw refuse({ type: 'get', obj: name, member: key });
        }
        if (how === 'write' || how === 'callback') throw refuse({ type: 'get', obj: name, member: key });
        if (s && typeof s === 'object' && s.$fn && !Object.prototype.hasOwnProperty.call(st, key)) {
          return function () {
            return call(name, key, s, arguments);
          };
        }
        var v = st[key];
        rec({ type: 'get', obj: name, member: key, value: ser(v) });
        return resolve(v);
      },
      set: function (t, key, v) {
        if (typeof key !== 'string') return false;
        var how = uses ? uses[key] : 'read-write';
        if (how !== 'write' && how !== 'read-write' && how !== 'callback') {
          throw refuse({ type: 'set', obj: name, member: key, value: ser(v) });
        }
        state(name)[key] = v;
        rec({ type: 'set', obj: name, member: key, value: ser(v) });
        return true;
      },
      has: function (t, key) {
        return typeof key === 'string' && (key in spec || key in state(name) || !!(uses && uses[key]));
      },
    });
    owner.set(p, name);
    proxies[name] = p;
    return p;
  }

  kx.objects = kx.objects || {};
  kx.get = kx.get || get;

  if (cfg.external) {
    try {
      Object.defineProperty(w, 'external', { value: get('external'), configurable: true, writable: true });
    } catch (e) {
      w.external = get('external');
    }
  }

  var realAlert = w.alert;
  w.alert = function (msg) {
    rec({ type: 'alert', text: String(msg) });
    return realAlert.call(w, msg);
  };
  var realConfirm = w.confirm;
  w.confirm = function (msg) {
    rec({ type: 'confirm', text: String(msg) });
    return realConfirm.call(w, msg);
  };
  w.addEventListener('error', function (ev) {
    rec({ type: 'error', text: String(ev.message) });
  });
  w.addEventListener('load', function () {
    rec({ type: 'load' });
  });
  w.addEventListener('unload', function () {
    rec({ type: 'unload' });
  });
}
