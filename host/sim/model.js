// The firewall's settings as the console holds them, in memory: rules of every kind, shared
// folders, the security level and options, and the event log. Controllers read and change
// it; the control panel changes the level and the options. Nothing is stored anywhere.

import {
  SECLEVEL_MEDIUM, APP_ALLOW, APP_BLOCK, IPRULE_PASS, IPRULE_BLOCK, PROTOCOL_TCP, PROTOCOL_UDP,
  ADDR_SINGLE, ADDR_RANGE,
} from './constants.js';

const SEED = {
  apps: [
    { name: 'Internet Explorer', exe: 'iexplore.exe', path: 'C:\\Program Files\\Internet Explorer\\iexplore.exe', version: '8.0.6001.18702', company: 'Microsoft Corporation', action: APP_ALLOW },
    { name: 'Windows Live Messenger', exe: 'msnmsgr.exe', path: 'C:\\Program Files\\Windows Live\\Messenger\\msnmsgr.exe', version: '14.0.8117.416', company: 'Microsoft Corporation', action: APP_ALLOW },
    { name: 'Kestrix Update', exe: 'kxupdate.exe', path: 'C:\\Program Files\\Kestrix\\kxupdate.exe', version: '4.2.0.17', company: 'Kestrix', action: APP_ALLOW },
    { name: 'FileShare Pro', exe: 'fshare.exe', path: 'C:\\Program Files\\FileShare Pro\\bin\\fshare.exe', version: '', company: '', action: APP_BLOCK },
  ],
  installed: [
    { name: 'Internet Explorer', exe: 'iexplore.exe', path: 'C:\\Program Files\\Internet Explorer\\iexplore.exe', version: '8.0.6001.18702', company: 'Microsoft Corporation' },
    { name: 'Mozilla Firefox', exe: 'firefox.exe', path: 'C:\\Program Files\\Mozilla Firefox\\firefox.exe', version: '3.6.13', company: 'Mozilla Corporation' },
    { name: 'Windows Media Player', exe: 'wmplayer.exe', path: 'C:\\Program Files\\Windows Media Player\\wmplayer.exe', version: '11.0.5721.5280', company: 'Microsoft Corporation' },
    { name: 'Outlook Express', exe: 'msimn.exe', path: 'C:\\Program Files\\Outlook Express\\msimn.exe', version: '6.0.2900.5512', company: 'Microsoft Corporation' },
    { name: 'Skype', exe: 'skype.exe', path: 'C:\\Program Files\\Skype\\Phone\\Skype.exe', version: '4.2.0.187', company: 'Skype Technologies S.A.' },
    { name: 'A program whose name is far too long to be shown in one line of the list', exe: 'longname.exe', path: 'C:\\Program Files\\Very Long Folder Name\\Another Long Folder Name\\longname.exe', version: '1.0', company: '<Tags & "Quotes">' },
  ],
  ports: [
    { protocol: PROTOCOL_TCP, port: '80', action: IPRULE_PASS },
    { protocol: PROTOCOL_TCP | PROTOCOL_UDP, port: '53', action: IPRULE_PASS },
    { protocol: PROTOCOL_TCP, port: '135', action: IPRULE_BLOCK },
  ],
  ips: [
    { type: ADDR_SINGLE, start: '192.168.0.10', end: '', action: IPRULE_PASS },
    { type: ADDR_RANGE, start: '10.0.0.1', end: '10.0.0.50', action: IPRULE_BLOCK },
  ],
  shares: [
    { ip: '192.168.0.20', action: IPRULE_PASS },
    { ip: '192.168.0.66', action: IPRULE_BLOCK },
  ],
  folders: [
    { name: 'Public', path: 'C:\\Users\\Public' },
    { name: 'Music', path: 'D:\\Media\\Music' },
  ],
  ipsRules: [
    { name: 'PortScan', enabled: true, category: 1, description: 'Detects a port scan' },
    { name: 'Blaster', enabled: true, category: 3, description: 'Blocks the RPC DCOM worm' },
    { name: 'NetBus', enabled: true, category: 4, description: 'Blocks the NetBus trojan' },
    { name: 'Sasser', enabled: false, category: 3, description: 'Blocks the LSASS worm' },
    { name: 'Keylog.A', enabled: true, category: 5, description: 'Detects a key logger' },
    { name: 'Probe', enabled: false, category: 0, description: 'Unclassified probe' },
    { name: 'Nimda.E', enabled: true, category: 3, description: 'Blocks the Nimda worm' },
  ],
};

export const LISTS = ['apps', 'ports', 'ips', 'shares', 'folders', 'ipsRules'];

// How full the console's lists are: the seed above; 'empty', no rule, no shared folder and no
// event on any day; 'full', every list longer than its box (a list scrolls) and more events.
export const FILLS = Object.freeze(['seed', 'empty', 'full']);

// A list's seed repeated with numbered copies up to `n` rules (each unique where the list
// needs it), for the 'full' fill.
function fullList(list, n) {
  const seed = SEED[list];
  const out = [];
  for (let i = 0; i < n; i++) {
    const r = { ...seed[i % seed.length] };
    const k = Math.floor(i / seed.length);
    if (k) {
      if (list === 'apps') {
        r.name = `${r.name} ${k + 1}`;
        r.path = r.path.replace(/\\([^\\]+)$/, `\\${k + 1}\\$1`);
      } else if (list === 'ports') r.port = String(1000 + i);
      else if (list === 'ips') {
        r.start = `10.1.${k}.${i % 250 + 1}`;
        if (r.end) r.end = `10.1.${k}.${(i % 250) + 2}`;
      } else if (list === 'shares') r.ip = `192.168.${k}.${i % 250 + 1}`;
      else if (list === 'folders') r.name = `${r.name} ${k + 1}`;
      else if (list === 'ipsRules') r.name = `${r.name}.${k + 1}`;
    }
    out.push(r);
  }
  return out;
}

export function parseIPv4(text) {
  const m = /^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})$/.exec(String(text));
  if (!m) return null;
  const parts = m.slice(1).map(Number);
  if (parts.some((p) => p > 255)) return null;
  return ((parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3]) >>> 0;
}

// "hh:mm:ss" of a second of the day.
function clock(secs) {
  const p = (n) => String(n).padStart(2, '0');
  return `${p(Math.floor(secs / 3600))}:${p(Math.floor(secs / 60) % 60)}:${p(secs % 60)}`;
}

export class FirewallModel extends EventTarget {
  constructor() {
    super();
    this.reset();
  }

  reset() {
    this.nextId = 1;
    this.level = SECLEVEL_MEDIUM;
    this.forceLow = false;
    this.allowOutbound = 0;
    this.fileHashOption = 0;
    this.logOption = 2;
    this.maxRules = 50; // per list
    this.localIps = ['192.168.0.2', '127.0.0.1']; // this computer's own addresses
    this.fill = 'seed';
    for (const list of LISTS) this[list] = SEED[list].map((r) => ({ id: this.nextId++, ...r }));
    this.installed = SEED.installed.map((r) => ({ id: this.nextId++, ...r }));
    this._changed('all');
  }

  // Fills every list as `fill` says (FILLS); the other settings stay.
  setFill(fill) {
    if (!FILLS.includes(fill)) throw new Error(`unknown fill ${fill}`);
    this.fill = fill;
    for (const list of LISTS) {
      const rules = fill === 'empty' ? [] : fill === 'full' ? fullList(list, 24) : SEED[list];
      this[list] = rules.map((r) => ({ id: this.nextId++, ...r }));
    }
    this._changed('all');
  }

  _changed(what) {
    this.dispatchEvent(new CustomEvent('change', { detail: what }));
  }

  setLevel(level, source = 'host') {
    this.level = level;
    this.dispatchEvent(new CustomEvent('level', { detail: { level, source } }));
    this._changed('level');
  }

  setOption(name, value) {
    this[name] = value;
    this._changed(name);
  }

  byId(list, id) {
    return this[list].find((r) => r.id === id) || null;
  }

  isFull(list) {
    return this[list].length >= this.maxRules;
  }

  // The rule of `list` that equals `rule` in the fields that make a rule unique, other than
  // the rule `exceptId` (the one being edited).
  duplicateOf(list, rule, exceptId = 0) {
    const same = {
      apps: (r) => r.path.toLowerCase() === String(rule.path).toLowerCase(),
      ports: (r) => Number(r.port) === Number(rule.port) && (r.protocol & rule.protocol) !== 0,
      ips: (r) => r.type === rule.type && r.start === rule.start && (r.end || '') === (rule.end || ''),
      shares: (r) => r.ip === rule.ip,
    }[list];
    return this[list].find((r) => r.id !== exceptId && same(r)) || null;
  }

  add(list, rule) {
    const stored = { id: this.nextId++, ...rule };
    this[list].push(stored);
    this._changed(list);
    return stored;
  }

  update(list, id, fields) {
    const r = this.byId(list, id);
    if (r) Object.assign(r, fields);
    this._changed(list);
    return r;
  }

  remove(list, ids) {
    const drop = new Set(ids);
    const before = this[list].length;
    this[list] = this[list].filter((r) => !drop.has(r.id));
    this._changed(list);
    return before - this[list].length;
  }

  // The event log of one day. Entries are made up from the date, so a day always shows the
  // same entries; every day has every category and every result, and the odd entries below.
  logEntries(date) {
    if (this.fill === 'empty') return [];
    const d = new Date(date.getFullYear(), date.getMonth(), date.getDate());
    let seed = d.getFullYear() * 400 + d.getMonth() * 31 + d.getDate();
    const rnd = (n) => {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      return seed % n;
    };
    const programs = ['iexplore.exe', 'msnmsgr.exe', 'svchost.exe', 'fshare.exe', 'skype.exe'];
    const count = this.fill === 'full' ? 40 : 7 + rnd(9);
    const shift = rnd(5);
    const entries = [];
    for (let i = 0; i < count; i++) {
      const secs = Math.floor(((i + rnd(100) / 100) * 86400) / (count + 1));
      const program = programs[rnd(programs.length)];
      const category = i % 7;
      const action = (i + shift) % 5;
      entries.push({
        id: i + 1,
        time: clock(secs),
        category,
        action,
        name: category === 5 ? ['PortScan', 'Blaster', 'NetBus'][rnd(3)] : program.replace(/\.exe$/, ''),
        filename: program,
        filepath: `C:\\Program Files\\${program.replace(/\.exe$/, '')}\\${program}`,
        filedesc: category === 5 ? 'Intrusion attempt' : `Connection by ${program}`,
        ip: `${10 + rnd(200)}.${rnd(256)}.${rnd(256)}.${1 + rnd(254)}`,
        port: category < 2 ? 0 : 1 + rnd(65534),
      });
    }
    const odd = [
      // codes the catalogue has no caption for
      { category: 7, action: 5, name: 'kxcore', filename: 'kxcore.exe', filepath: 'C:\\Program Files\\Kestrix\\kxcore.exe',
        filedesc: 'An event of a newer engine', ip: '10.0.0.8', port: 8080 },
      // no address and no port
      { category: 2, action: 0, name: 'netsvc', filename: 'netsvc.exe', filepath: 'C:\\Windows\\System32\\netsvc.exe',
        filedesc: 'Listening on every address', ip: '0.0.0.0', port: 0 },
      // characters that read as markup, and a file name longer than its box
      { category: 2, action: 1, name: 'setup', filename: 'a_program_with_a_very_long_file_name_that_does_not_fit_its_box_setup.exe',
        filepath: 'C:\\Downloads\\<b>bold</b> & <script>alert(1)</script>\\setup.exe', filedesc: 'Installer of <i>Tools</i> & "more"',
        ip: '192.168.0.20', port: 443 },
      // no category, result or port, so that the detail's empty fields show
      { category: -1, action: -1, name: '', filename: '', filepath: '', filedesc: '', ip: '', port: 0 },
    ];
    odd.forEach((e, i) => entries.push({ id: count + i + 1, time: clock(86340 + i * 19 - odd.length * 19), ...e }));
    return entries;
  }
}
