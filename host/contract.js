// The host contract: every object that the console hands to the pages, and each member of
// it with its kind. The host double of the contract tests is built from it, the simulator's
// objects are held to it, and the page lint reports a page script that names a member its
// object does not have. An ES module without imports: it runs in the browser and in node.
//
// A member is one of
//   { kind: 'method', arity }              called with `arity` arguments; `returns` names the
//                                          object it hands out (the Get...Ctrl calls)
//   { kind: 'property', access }           access 'read', 'write' or 'read-write' (by the page)
//   { kind: 'callback', arity }            a property to which the page assigns one of its
//                                          functions; the host calls it later with `arity`
//                                          arguments
// A property that names a dialog page carries `page`, the page the host opens from it.

const method = (arity, more = {}) => Object.freeze({ kind: 'method', arity, ...more });
const read = Object.freeze({ kind: 'property', access: 'read' });
const write = Object.freeze({ kind: 'property', access: 'write' });
const readWrite = Object.freeze({ kind: 'property', access: 'read-write' });
const callback = (arity) => Object.freeze({ kind: 'callback', arity });
const pageName = (page) => Object.freeze({ ...write, page });

// What every page object and controller has.
const COMMON = {
  Initialize: method(1), // (document)
  SetTitle: method(1), // (text)
  Uninitialize: method(0),
  ShowMsgBox: method(2), // (text, type) -> the button pressed
  ErrorCode: read, // the code of the last call that returned false
};

// What the page object of every window (console window or dialog) adds.
const WINDOW = {
  ...COMMON,
  SetWindowSize: method(2), // (width, height)
  OnCancel: method(0), // closes the window without storing anything
};

// A dialog's page object.
const DIALOG = {
  ...WINDOW,
  OnOk: method(0), // stores what the page wrote and closes; false on failure
};

// A dialog that adds or edits a rule.
const RULE_DIALOG = {
  ...DIALOG,
  AddFlag: read, // true when opened to add, false to edit
};

// The six controllers, by the call that hands each out and by the global in which the
// bootstrap keeps it.
export const CONTROLLERS = Object.freeze({
  appctrl: { getter: 'GetAppCtrl', global: 'g_appctrl' },
  netctrl: { getter: 'GetNetCtrl', global: 'g_netctrl' },
  shactrl: { getter: 'GetShaCtrl', global: 'g_shactrl' },
  ipsctrl: { getter: 'GetIpsCtrl', global: 'g_ipsctrl' },
  secctrl: { getter: 'GetSecCtrl', global: 'g_secctrl' },
  logctrl: { getter: 'GetLogCtrl', global: 'g_logctrl' },
});

// The console windows' page objects answer the six controller calls.
const GETTERS = Object.fromEntries(
  Object.entries(CONTROLLERS).map(([kind, c]) => [c.getter, method(0, { returns: kind })]),
);

function object(title, members) {
  for (const m of Object.values(members)) Object.freeze(m);
  return Object.freeze({ title, members: Object.freeze({ ...members }) });
}

// Every host object by kind; the kind is also its name in the simulator's call log.
export const OBJECTS = Object.freeze({
  main: object("the main window's page object", {
    ...WINDOW,
    ...GETTERS,
    OptUseIps: read, // shows the Intrusion Prevention tab
    OnMinimize: method(0),
    OnHelp: method(0),
    OnShowLog: method(0), // opens the log window with LOGVIEW.HTM
  }),
  logwin: object("the log window's page object", {
    ...WINDOW,
    ...GETTERS,
  }),

  appctrl: object('the program-rules controller', {
    ...COMMON,
    AppAddPage: pageName('APPADD.HTM'),
    AppEditPage: pageName('APPEDIT.HTM'),
    CreateAppList: method(3), // (placeholder, captions, widths)
    Update: method(1), // (action captions)
    FileHashOption: readWrite,
    SelectedCount: read,
    OnAdd: method(0), // false with ErrorCode when no rule was added
    OnEdit: method(0),
    OnDel: method(0),
  }),
  netctrl: object('the network-rules controller', {
    ...COMMON,
    NetAddPortPage: pageName('NETADDPORT.HTM'),
    NetAddIpPage: pageName('NETADDIP.HTM'),
    CreatePortList: method(3),
    CreateIPList: method(3),
    Update: method(1), // (action captions), for both lists
    SelectedCountPort: read,
    SelectedCountIp: read,
    OnPortAdd: method(0),
    OnPortEdit: method(0),
    OnPortDel: method(0),
    OnIpAdd: method(0),
    OnIpEdit: method(0),
    OnIpDel: method(0),
  }),
  shactrl: object('the sharing-rules controller', {
    ...COMMON,
    ShaAddPage: pageName('SHAADD.HTM'),
    CreateShareList: method(3),
    CreateFolderList: method(3),
    Update: method(1), // (action captions)
    OnShareAdd: method(0),
    OnShareEdit: method(0),
    OnShareDel: method(0),
    GetSelectedRuleCount: method(0),
    GetSelectedFolderCount: method(0),
    OnBlockFolder: method(0),
  }),
  ipsctrl: object('the intrusion-prevention controller', {
    ...COMMON,
    CreateIpsList: method(3),
    Update: method(2), // (status captions, category captions)
  }),
  secctrl: object('the security-level controller', {
    ...COMMON,
    CreateSlider: method(2), // (placeholder, level captions)
    Update: method(0),
    AllowOutbound: readWrite,
    SecLevel: readWrite, // written only with Low, by the forced-Low rule
    IsForceLow: method(0),
    OnLevelChange: callback(1), // (level)
  }),
  logctrl: object('the log controller', {
    ...COMMON,
    LogConfigPage: pageName('LOGCONFIG.HTM'),
    LogDetailPage: pageName('LOGDETAIL.HTM'),
    CreateDateCtrl: method(2), // (placeholder, date)
    CreateLogList: method(3),
    Update: method(2), // (category captions, result captions)
    OnLogConfig: method(0),
  }),

  appadd: object("the add program rule dialog's page object", {
    ...RULE_DIALOG,
    CreateAppAddList: method(3),
    Update: method(0),
    OnAppSelChange: callback(1), // (program name)
    OnFind: method(0),
    CheckValidAppName: method(0),
    RuleAction: readWrite,
  }),
  appedit: object("the edit program rule dialog's page object", {
    ...RULE_DIALOG,
    AppName: read,
    AppExeName: read,
    AppPath: read,
    AppVersion: read,
    AppCompany: read,
    RuleAction: readWrite,
  }),
  netaddport: object("the port rule dialog's page object", {
    ...RULE_DIALOG,
    RulePort: readWrite,
    RuleProtocol: readWrite,
    RuleAction: readWrite,
    CheckValidPort: method(0),
  }),
  netaddip: object("the IP rule dialog's page object", {
    ...RULE_DIALOG,
    CreateIpCtrls: method(2), // (start placeholder, end placeholder)
    RuleType: readWrite,
    RuleAction: readWrite,
    CheckValidAddr: method(0),
    RuleAddrStart: read,
    RuleAddrEnd: read,
  }),
  shaadd: object("the sharing rule dialog's page object", {
    ...RULE_DIALOG,
    CreateIpCtrls: method(1), // (placeholder)
    RuleAction: readWrite,
    CheckValidAddr: method(0),
  }),
  logdetail: object("the log detail dialog's page object", {
    ...DIALOG,
    logTime: read,
    logCategory: read,
    logAction: read,
    logIpAddr: read,
    logPort: read,
    logFilename: read,
    logFilepath: read,
    logFiledesc: read,
  }),
  logconfig: object("the log settings dialog's page object", {
    ...DIALOG,
    Update: method(0),
    LogOption: readWrite,
    Apply: method(0),
  }),
});

// The pages, by resource name within a locale folder: `object` is the kind of the page
// object its window.external is. The tab pages run in the main window's inner frame and
// reach the main window's page object. `bootstrap`: the page includes js/include.js.
// A dialog keeps its page object in the global named after the page (g_netaddport).
export const PAGES = Object.freeze({
  'MAIN.HTM': { object: 'main' },
  'APPVIEW.HTM': { object: 'main', bootstrap: true },
  'NETVIEW.HTM': { object: 'main', bootstrap: true },
  'SHAVIEW.HTM': { object: 'main', bootstrap: true },
  'IPSVIEW.HTM': { object: 'main', bootstrap: true },
  'SECVIEW.HTM': { object: 'main', bootstrap: true },
  'LOGVIEW.HTM': { object: 'logwin', bootstrap: true },
  'APPADD.HTM': { object: 'appadd', dialog: true },
  'APPEDIT.HTM': { object: 'appedit', dialog: true },
  'NETADDPORT.HTM': { object: 'netaddport', dialog: true },
  'NETADDIP.HTM': { object: 'netaddip', dialog: true },
  'SHAADD.HTM': { object: 'shaadd', dialog: true },
  'LOGDETAIL.HTM': { object: 'logdetail', dialog: true },
  'LOGCONFIG.HTM': { object: 'logconfig', dialog: true },
});

// The global in which a dialog's script keeps its page object: "g_" and the page's name.
export function dialogGlobal(page) {
  return `g_${page.replace(/\.HTML?$/i, '').toLowerCase()}`;
}

// The pages that a script of a locale folder belongs to, by its path in the folder
// ("JS/NETVIEW.JS"): a page's own script belongs to its page, the bootstrap to every page
// that includes it. Other scripts (the guard, the catalogue) belong to no page.
export function pagesOfScript(script) {
  const name = script.toUpperCase().replace(/\\/g, '/');
  if (name === 'JS/INCLUDE.JS') return Object.keys(PAGES).filter((p) => PAGES[p].bootstrap);
  const m = /^JS\/([A-Z0-9_]+)\.JS$/.exec(name);
  if (m && PAGES[`${m[1]}.HTM`]) return [`${m[1]}.HTM`];
  return [];
}

// The host objects that a name of a page script holds, by the conventions of the pages:
//   window.external, external, g_external    the page object of `pages`
//   g_appctrl, g_netctrl ... g_logctrl        the controllers (the bootstrap's globals)
//   g_appadd, g_netaddport ... g_logconfig    a dialog's page object
// Returns a list of kinds (a script shared by several pages may hold either), or null for a
// name that holds no host object by convention.
export function objectsNamed(name, pages) {
  if (name === 'window.external' || name === 'external' || name === 'g_external') {
    const kinds = new Set(pages.map((p) => PAGES[p] && PAGES[p].object).filter(Boolean));
    return kinds.size ? [...kinds] : null;
  }
  for (const [kind, c] of Object.entries(CONTROLLERS)) if (c.global === name) return [kind];
  for (const [page, p] of Object.entries(PAGES)) {
    if (p.dialog && dialogGlobal(page) === name) return [p.object];
  }
  return null;
}

// The member `name` of object `kind`, or undefined.
export function memberOf(kind, name) {
  const o = OBJECTS[kind];
  return o && Object.prototype.hasOwnProperty.call(o.members, name) ? o.members[name] : undefined;
}

// Whether a page may read, write or call a member.
export const readable = (m) => m.kind === 'property' && m.access !== 'write';
export const writable = (m) => m.kind === 'callback' || (m.kind === 'property' && m.access !== 'read');
export const callable = (m) => m.kind === 'method';

// A member in words: "method (2 arguments)", "property, read and written", "callback".
export function describeMember(m) {
  if (m.kind === 'method') return `method (${m.arity} argument${m.arity === 1 ? '' : 's'})`;
  if (m.kind === 'callback') return 'callback property';
  return { read: 'property, read', write: 'property, written', 'read-write': 'property, read and written' }[m.access];
}
