// The scripted host double: a stand-in for the console program's page object
// and controllers, installed with addInitScript so that it runs in every
// frame of a test page before the page's own scripts.
//
// A case describes the objects as plain data:
//
//   {
//     external: { OptUseIps: true, GetSecCtrl: fn({ returns: obj('sec') }), ... },
//     sec:      { SecLevel: 2, Update: fn() },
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
// - a member the case does not name reads as undefined, so calling it throws
//   a TypeError, as an unknown member of the real host does.
//
// `window.external` is the object named "external". Every frame gets its own
// wrappers over the shared state, so the journal tells which frame called.
//
// Journal (window.top.__kx.journal), one entry per event, in order:
//   { seq, from, type: 'call', obj, member, args }      a method call
//   { seq, from, type: 'get', obj, member, value }      a property read
//   { seq, from, type: 'set', obj, member, value }      a property write
//   { seq, from, type: 'alert' | 'confirm', text }      a browser box
//   { seq, from, type: 'error', text }                  an uncaught script error
//   { seq, from, type: 'load' | 'unload' }              a frame's document loads/unloads
// `from` is the lower-case file name of the frame's document ("main.htm").
// Arguments are recorded as data: documents as "[document main.htm]",
// elements as "[DIV#id]", functions as "[function name]", objects of the
// double as "[host sec]".

export function fn(behaviour = {}) {
  return { $fn: true, ...behaviour };
}

export function obj(name) {
  return { $obj: name };
}

// The six controllers, each with the members that every controller shares.
const CONTROLLERS = {
  GetAppCtrl: 'app',
  GetNetCtrl: 'net',
  GetShaCtrl: 'sha',
  GetIpsCtrl: 'ips',
  GetSecCtrl: 'sec',
  GetLogCtrl: 'log',
};

export function defaultHost() {
  const common = () => ({
    Initialize: fn(),
    SetTitle: fn(),
    Update: fn(),
    Uninitialize: fn(),
    ShowMsgBox: fn({ returns: 1 }),
    ErrorCode: 0,
  });
  const host = {
    external: {
      SetWindowSize: fn(),
      Initialize: fn(),
      SetTitle: fn(),
      Update: fn(),
      Uninitialize: fn(),
      ShowMsgBox: fn({ returns: 1 }),
      ErrorCode: 0,
      OnOk: fn({ returns: true }),
      OnCancel: fn(),
      OnMinimize: fn(),
      OnHelp: fn(),
      OnShowLog: fn(),
      OptUseIps: true,
      AddFlag: true,
    },
  };
  for (const [getter, name] of Object.entries(CONTROLLERS)) {
    host.external[getter] = fn({ returns: obj(name) });
    host[name] = common();
  }
  host.sec.SecLevel = 0;
  host.sec.IsForceLow = fn({ returns: false });
  return host;
}

// defaultHost() with the members of `overrides` replaced, object by object.
// A member set to undefined is removed (reads as undefined).
export function hostWith(overrides = {}) {
  const host = defaultHost();
  for (const [name, members] of Object.entries(overrides)) {
    if (members === null) {
      delete host[name];
      continue;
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
    } catch (e) {}
    if (v.nodeType === 9) {
      var p = '';
      try {
        p = String(v.location.pathname).split('/').pop().toLowerCase();
      } catch (e) {}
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

  function get(name) {
    if (proxies[name]) return proxies[name];
    if (!cfg[name]) return undefined;
    var spec = cfg[name];
    var target = {};
    var p = new Proxy(target, {
      get: function (t, key) {
        if (typeof key !== 'string') return undefined;
        if (key === '__kxName') return name;
        if (key === 'then' || key === 'toJSON') return undefined;
        var st = state(name);
        var s = spec[key];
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
        state(name)[key] = v;
        rec({ type: 'set', obj: name, member: key, value: ser(v) });
        return true;
      },
      has: function (t, key) {
        return typeof key === 'string' && (key in spec || key in state(name));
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
