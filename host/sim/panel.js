// The control panel of the preview shell: locale, the console's settings, fault injection,
// and the live log of calls into the host.

import { SECLEVEL_NAMES, ERROR_CODES, errorCodeOf } from './constants.js';
import { OBJECTS } from '../contract.js';
import { contractMembers } from './faults.js';
import { drawMessageBox } from './msgbox.js';
import { stateToAddress } from './pages.js';
import { captionOf } from './windows.js';

const MAX_SHOWN = 600;

export class Panel {
  constructor(host, doc) {
    this.host = host;
    this.doc = doc;
    this.$ = (id) => doc.getElementById(id);
    this.items = new Map();
    this._console();
    this._firewall();
    this._faults();
    this._log();
    this._desktop();
    host.addEventListener('state', () => this._state());
    host.windows.addEventListener('change', () => this._state());
    this._state();
  }

  _console() {
    const sel = this.$('locale');
    for (const l of this.host.locales) sel.add(new Option(l, l));
    sel.value = this.host.settings.locale;
    sel.onchange = () => {
      this.host.setLocale(sel.value);
      this._remember();
    };
    this.$('reopen-console').onclick = () => this.host.show();
    this.$('reopen').onclick = () => this.host.openConsole();
  }

  _firewall() {
    const m = this.host.model;
    const ips = this.$('opt-ips');
    ips.onchange = () => {
      // The main window reads it only when it opens.
      this.host.setOptUseIps(ips.checked);
      if (this.host.mainWindow) this.host.show();
      this._remember();
    };
    const level = this.$('level');
    level.onchange = () => {
      m.setLevel(Number(level.value), 'panel');
      this._levelNote();
      this._remember();
    };
    const force = this.$('force-low');
    force.onchange = () => {
      this.host.setForceLow(force.checked);
      this._levelNote();
      this._remember();
    };
    const outbound = this.$('allow-outbound');
    outbound.onchange = () => m.setOption('allowOutbound', outbound.checked ? 1 : 0);
    const max = this.$('max-rules');
    max.onchange = () => m.setOption('maxRules', Math.max(0, Number(max.value) | 0));
    const own = this.$('own-ips');
    own.onchange = () => m.setOption('localIps', own.value.split(/[\s,;]+/).filter(Boolean));
    this.$('reset-model').onclick = () => m.reset();
    m.addEventListener('change', () => {
      this._firewallState();
      this._state();
    });
    this._firewallState();
  }

  _firewallState() {
    const m = this.host.model;
    this.$('opt-ips').checked = this.host.settings.optUseIps;
    this.$('level').value = String(m.level);
    this.$('force-low').checked = !!m.forceLow;
    this.$('allow-outbound').checked = !!m.allowOutbound;
    this.$('max-rules').value = String(m.maxRules);
    this.$('own-ips').value = (m.localIps || []).join(', ');
  }

  // A level change reaches only the pages that listen (the Security Level page); without
  // one, the main window learns the level when it opens.
  _levelNote() {
    const note = this.$('level-note');
    if (!note) return;
    const listening = this.host.consoleOpen && this.host.levelListeners() > 0;
    note.hidden = listening || !this.host.consoleOpen;
    note.textContent = 'No page of the console listens to level changes now (the Security Level ' +
      'page does, once it is shown): the level applies when the console reopens.';
  }

  // Settings and the page shown kept in the address, so a reload opens the same console.
  _remember() {
    history.replaceState(null, '', stateToAddress(this.host.state()) || '?');
  }

  _faults() {
    const obj = this.$('fault-object');
    obj.add(new Option('any object', '*'));
    for (const k of Object.keys(OBJECTS)) obj.add(new Option(`${k} (${OBJECTS[k].title})`, k));
    const fillMembers = () => {
      const list = this.$('fault-members');
      list.replaceChildren(...contractMembers(obj.value).map((n) => new Option(n)));
    };
    obj.onchange = fillMembers;
    fillMembers();
    const mode = this.$('fault-mode');
    mode.onchange = () => {
      this.$('fault-code-label').hidden = mode.value !== 'fail';
      this.$('fault-desc-label').hidden = mode.value !== 'throw';
    };
    // The error codes the pages know, offered by name; a number is taken too.
    const codes = this.$('fault-codes');
    if (codes) {
      codes.replaceChildren(...Object.entries(ERROR_CODES).map(([name, n]) =>
        new Option(`${name} (${n > 0xffff ? '0x' + n.toString(16) : n})`, name)));
    }
    this.$('fault-add').onclick = () => {
      const member = this.$('fault-member').value.trim();
      const error = this.$('fault-error');
      if (!member) {
        error.textContent = 'Not armed: name the member whose next use fails.';
        error.hidden = false;
        return;
      }
      const codeText = this.$('fault-code').value.trim();
      const code = mode.value === 'fail' ? errorCodeOf(codeText) : errorCodeOf(codeText) ?? 0;
      if (code === null) {
        error.textContent = `Not armed: "${codeText}" is neither an error code the pages know nor a number.`;
        error.hidden = false;
        return;
      }
      try {
        this.host.faults.add({
          object: obj.value,
          member,
          mode: mode.value,
          code,
          description: this.$('fault-desc').value,
        });
        error.hidden = true;
      } catch (e) {
        error.textContent = `Not armed: ${e.message}.`;
        error.hidden = false;
      }
    };
    this.$('fault-clear').onclick = () => this.host.faults.clear();
    this.host.faults.addEventListener('change', () => {
      this.$('fault-list').replaceChildren(
        ...this.host.faults.pending.map((f) => {
          const li = this.doc.createElement('li');
          const named = Object.keys(ERROR_CODES).find((k) => ERROR_CODES[k] === f.code);
          const what = f.mode === 'throw' ? `throws "${f.description}"` : `returns false, ErrorCode ${named ? `${named} (${f.code})` : f.code}`;
          li.textContent = `${f.object === '*' ? '' : f.object + '.'}${f.member}: next use ${what}`;
          return li;
        }),
      );
    });
  }

  _log() {
    const list = this.$('call-log');
    const log = this.host.log;
    this.$('log-clear').onclick = () => log.clear();
    const reads = this.$('log-reads');
    reads.onchange = () => list.classList.toggle('no-reads', !reads.checked);
    for (const e of log.entries) this._logItem(e);
    log.addEventListener('begin', (e) => this._logItem(e.detail));
    log.addEventListener('entry', (e) => this._logItem(e.detail));
    // A message box is drawn under its note, as the console shows it.
    this.host.addEventListener('msgbox', (e) => {
      const li = this.items.get(e.detail.seq);
      if (!li) return;
      for (const old of li.querySelectorAll('.msgbox')) old.remove();
      li.appendChild(drawMessageBox(this.doc, e.detail));
    });
    log.addEventListener('clear', () => {
      list.replaceChildren();
      this.items.clear();
    });
  }

  _logItem(entry) {
    const list = this.$('call-log');
    let li = this.items.get(entry.seq);
    if (!li) {
      li = this.doc.createElement('li');
      this.items.set(entry.seq, li);
      list.appendChild(li);
      while (list.children.length > MAX_SHOWN) {
        const first = list.firstElementChild;
        this.items.delete(Number(first.dataset.seq));
        first.remove();
      }
    }
    li.dataset.seq = String(entry.seq);
    li.className = entry.how + (entry.error ? ' error' : '') + (entry.fault ? ' fault' : '');
    li.replaceChildren(...this._describe(entry));
    this._followLog(list);
  }

  // Keeps the log scrolled to its end while the reader has not scrolled away from it. The
  // scroll happens once per frame: measuring the list after every entry would lay the whole
  // shell out again for each host call, which slows the pages that make the calls.
  _followLog(list) {
    if (!this._logFollow) {
      this._logFollow = { stick: true, queued: false };
      list.addEventListener('scroll', () => {
        this._logFollow.stick = list.scrollHeight - list.scrollTop - list.clientHeight < 60;
      });
    }
    const f = this._logFollow;
    if (!f.stick || f.queued) return;
    f.queued = true;
    requestAnimationFrame(() => {
      f.queued = false;
      if (f.stick) list.scrollTop = list.scrollHeight;
    });
  }

  _describe(e) {
    const d = this.doc;
    const span = (cls, text) => {
      const s = d.createElement('span');
      s.className = cls;
      s.textContent = text;
      return s;
    };
    const indent = '  '.repeat(e.depth);
    if (e.how === 'note') return [d.createTextNode(indent + '# ' + e.result)];
    const parts = [d.createTextNode(indent + (e.how === 'callback' ? '\u21b3 host calls page: ' : ''))];
    parts.push(span('obj', e.object + '.'), span('member', e.member));
    if (e.how === 'call' || e.how === 'callback') parts.push(d.createTextNode('(' + e.args.join(', ') + ')'));
    if (e.how === 'set') parts.push(d.createTextNode(' = ' + e.args[0]));
    if (!e.done) return parts;
    if (e.error !== undefined) parts.push(d.createTextNode(` \u2192 threw "${e.error}"`));
    else if (e.how !== 'set') parts.push(d.createTextNode(' \u2192 ' + e.result));
    if (e.fault) parts.push(d.createTextNode(`  [injected: ${e.fault}]`));
    return parts;
  }

  _desktop() {
    let timer = 0;
    this.host.addEventListener('notice', (e) => {
      const n = this.$('notice');
      n.textContent = e.detail;
      n.hidden = false;
      clearTimeout(timer);
      timer = setTimeout(() => {
        n.hidden = true;
      }, 4000);
    });
  }

  _state() {
    const h = this.host;
    this.$('closed').hidden = h.consoleOpen;
    this.$('locale').value = h.settings.locale;
    const bar = this.$('taskbar');
    const tops = h.windows.windows.filter((w) => !w.owner);
    bar.replaceChildren(
      ...tops.map((w) => {
        const b = this.doc.createElement('button');
        b.type = 'button';
        b.dataset.kind = w.kind;
        b.textContent = captionOf(w);
        b.setAttribute('aria-pressed', String(w.state === 'open'));
        b.onclick = () => {
          if (w.state === 'minimised') w.restore();
          else if (h.windows.top() === w || h.windows.top() === w.dialogs[w.dialogs.length - 1]) w.minimise();
          else h.windows.raise(w);
        };
        return b;
      }),
    );
    const main = h.mainWindow;
    const level = SECLEVEL_NAMES[h.model.level] || h.model.level;
    this.$('console-state').textContent = !h.consoleOpen
      ? 'Closed.'
      : `Main window ${main ? main.state : 'closed'} (${h.settings.locale}); level ${level}` +
        (h.model.forceLow ? ', forced Low' : '') + (h.logWindow ? '; log window open' : '');
  }
}
