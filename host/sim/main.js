// The preview shell: starts the console simulator and its control panel. The address says
// what to show (pages.js): ?locale=JP_JP&page=APPADD&mode=add&level=2&ips=0&forcelow=1;
// side=1 shows the page in every locale side by side, view=messages the message catalogue.
import { Host } from './host.js';
import { Panel } from './panel.js';
import { Picker } from './picker.js';
import { showCatalogue } from './catalogue.js';
import { addressToState, stateToAddress } from './pages.js';
import { isEmbedded, startSideBySide } from './side.js';
import { whenLoaded } from './opener.js';
import { loadInventory } from '../inventory.js';

const t0 = performance.now();
const state = addressToState(location.search);
const inventory = await loadInventory();
const locales = inventory.locales.map((l) => l.name);
const embedded = isEmbedded(window);

if (state.side && !embedded) {
  startSideBySide(document, document.getElementById('desktop'), state, locales);
} else {
  const host = new Host(window, {
    layer: document.getElementById('windows'),
    locales,
    settings: { locale: state.locale || '', optUseIps: state.ips ?? true, day: state.day },
  });
  if (state.level !== undefined) host.model.level = state.level;
  if (state.forceLow) host.model.forceLow = true;
  if (state.lists) host.model.setFill(state.lists);
  if (state.page) host.view = { page: state.page, mode: state.mode };
  // When the shell started and when the main window had drawn its page (benchmarks read it).
  host.timings = { start: t0, mainDrawn: null };

  // The bridge script in each page's frame finds the console here.
  window.__kestrixHost = host;

  // The console first, so that its page loads while the panel is built.
  const shown = state.open !== false ? host.show() : null;
  if (shown && host.mainWindow) {
    whenLoaded(host.mainWindow).then(() => {
      host.timings.mainDrawn = performance.now();
    });
  }

  if (embedded) {
    document.documentElement.classList.add('embedded');
  } else {
    const panel = new Panel(host, document);
    const picker = new Picker(document, document.getElementById('picker'), {
      inventory,
      current: () => host.state(),
      onPick: (s) => {
        history.pushState(null, '', stateToAddress(s));
        host.show(s);
      },
    });
    // The address follows the state (the tab shown, a dialog and its mode, the settings), so
    // that reopening it, a live reload or a locale switch shows the same.
    let queued = false;
    const remember = () => {
      if (queued) return;
      queued = true;
      queueMicrotask(() => {
        queued = false;
        const s = host.state();
        const now = addressToState(location.search);
        if (now.view) s.view = now.view;
        if (!s.page && now.page === 'MAIN.HTM') s.page = now.page;
        if (now.open === false && !host.consoleOpen) s.open = false;
        const next = stateToAddress(s) || '?';
        if (next !== location.search) history.replaceState(null, '', next);
      });
    };
    const refresh = () => {
      picker.update();
      remember();
    };
    host.addEventListener('state', refresh);
    host.model.addEventListener('change', refresh);
    const catalogue = document.getElementById('catalogue');
    const openCatalogue = async () => {
      catalogue.hidden = false;
      await showCatalogue(document, document.getElementById('catalogue-body'), inventory);
      catalogue.dataset.ready = '1';
    };
    document.getElementById('show-catalogue').onclick = () => {
      history.pushState(null, '', stateToAddress({ ...addressToState(location.search), view: 'messages' }));
      openCatalogue();
    };
    document.getElementById('close-catalogue').onclick = () => {
      catalogue.hidden = true;
      history.pushState(null, '', stateToAddress({ ...addressToState(location.search), view: undefined }) || '?');
    };
    if (state.view === 'messages') openCatalogue();
    // Back and forward in the browser's history: the state of that address.
    window.addEventListener('popstate', () => {
      const s = { page: 'MAIN.HTM', ...addressToState(location.search) };
      if (s.view === 'messages') openCatalogue();
      else catalogue.hidden = true;
      const now = host.state();
      const same = ['locale', 'mode', 'level', 'ips'].every((k) => s[k] === undefined || s[k] === now[k]) &&
        s.page === (now.page || 'MAIN.HTM') && !!s.forceLow === !!now.forceLow;
      if (!same) host.show(s);
      panel._firewallState();
    });
    // Which pages the module holds, asked once the main window stands.
    const main = host.mainWindow;
    (main ? whenLoaded(main) : Promise.resolve()).then(() => picker.markWritten());
  }

  await shown;
}
