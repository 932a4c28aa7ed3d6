// The simulator's host objects tested without a browser: a stand-in for its Host with the
// parts that host objects use (call log, fault table, firewall, message boxes, dialogs), whose
// message boxes and program chooser answer as the test scripts them, and a window that counts
// how often it was closed.

import { Host } from '../../../host/sim/host.js';
import { CallLog } from '../../../host/sim/calllog.js';
import { FaultTable } from '../../../host/sim/faults.js';
import { FirewallModel } from '../../../host/sim/model.js';

// `confirmAnswer`: the user's answer to every question box; `answers`: what the program
// chooser is told, one per prompt, then nothing (cancelled).
// Read back: `boxes` ([['alert' | 'confirm', text]]), `prompts` (their texts), `opened` (the
// page names of the dialogs asked for; none opens).
export function fakeHost({ confirmAnswer = true, answers = [] } = {}) {
  const exposedKinds = new WeakMap();
  const boxes = [];
  const prompts = [];
  const opened = [];
  const left = [...answers];
  return {
    exposedKinds,
    log: new CallLog((v) => exposedKinds.get(v) || null),
    faults: new FaultTable(),
    model: new FirewallModel(),
    boxes,
    prompts,
    opened,
    shellWindow: {
      alert: (t) => boxes.push(['alert', t]),
      confirm: (t) => {
        boxes.push(['confirm', t]);
        return confirmAnswer;
      },
      prompt: (t) => {
        prompts.push(t);
        return left.length ? left.shift() : null;
      },
    },
    noteMessageBox() {},
    openDialog: (owner, page) => {
      opened.push(page);
      return null;
    },
    invoke: Host.prototype.invoke,
    callPage: Host.prototype.callPage,
  };
}

export function fakeWindow() {
  return {
    closed: 0,
    close() {
      this.closed++;
    },
    resize() {},
    setTitle() {},
  };
}
