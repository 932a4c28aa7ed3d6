// What the program rules tests share: opening the program rules page and its two dialogs
// against the host double, and reading what the page did from the double's journal.

import { openPage, hostWith } from '../lib/harness.mjs';

// The error codes (ERROR_APPADD_ALREADYEXISTS: the add dialog's program check reports a
// program that has a rule already), from the simulator's one list of them.
export { ERROR_APPADD_ALREADYEXISTS, VD_ERROR_OVER_MAX_RULE, ERROR_ALREADY_EXISTS } from '../../../host/sim/constants.js';

export function openAppView(locale = 'EN_US', overrides = {}, options = {}) {
  return openPage(`${locale}/APPVIEW.HTM`, { host: hostWith(overrides), ...options });
}

export function openAppAdd(locale = 'EN_US', overrides = {}, options = {}) {
  return openPage(`${locale}/APPADD.HTM`, { host: hostWith(overrides, 'appadd'), ...options });
}

export function openAppEdit(locale = 'EN_US', overrides = {}, options = {}) {
  return openPage(`${locale}/APPEDIT.HTM`, { host: hostWith(overrides, 'appedit'), ...options });
}

// The host calls, property reads and writes and browser boxes of the journal after `from`
// (a sequence number), as short strings: "app.SetTitle", "set app.FileHashOption=1",
// "get app.SelectedCount", "alert [OnLoad] x".
export async function steps(p, since = 0) {
  return (await p.journal())
    .filter((e) => e.seq > since)
    .map((e) => {
      if (e.type === 'call') return `${e.obj}.${e.member}`;
      if (e.type === 'get') return `get ${e.obj}.${e.member}`;
      if (e.type === 'set') return `set ${e.obj}.${e.member}=${typeof e.value === 'string' ? e.value : JSON.stringify(e.value)}`;
      if (e.type === 'alert' || e.type === 'confirm') return `${e.type} ${e.text}`;
      return e.type;
    });
}

// The last sequence number of the journal: steps(p, await mark(p)) reads what came after.
export async function mark(p) {
  const j = await p.journal();
  return j.length ? j[j.length - 1].seq : 0;
}

// The message boxes asked for: [object, text, type].
export async function msgBoxes(p, since = 0) {
  return (await p.journal({ type: 'call' }))
    .filter((e) => e.seq > since && e.member === 'ShowMsgBox')
    .map((e) => [e.obj, e.args[0], e.args[1]]);
}

// The value of catalogue variables of the page (or its frame) by name.
export function catalogue(p, names) {
  return p.eval((ns) => ns.map((n) => window[n]), names);
}
