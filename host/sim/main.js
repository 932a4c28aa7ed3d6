// The preview shell: starts the console simulator and its control panel. Settings may come
// from the address: ?locale=JP_JP&ips=0&level=2&forcelow=1
import { Host } from './host.js';
import { Panel } from './panel.js';
import { localeNames } from '../inventory.js';

const q = new URLSearchParams(location.search);
const flag = (name) => (q.has(name) ? !/^(0|false|no|off)$/i.test(q.get(name)) : undefined);

const host = new Host(window, {
  layer: document.getElementById('windows'),
  locales: await localeNames(),
  settings: { locale: (q.get('locale') || '').toUpperCase(), optUseIps: flag('ips') ?? true },
});
const level = Number(q.get('level'));
if (q.has('level') && [0, 1, 2].includes(level)) host.model.level = level;
if (flag('forcelow')) host.model.forceLow = true;

// The bridge script in each page's frame finds the console here.
window.__kestrixHost = host;

new Panel(host, document);
if (q.get('open') !== '0') host.openConsole();
