// Live reload for the shell page. The server streams its live state from /_host/live
// ({ generation, ok, problems: [{ file, line, message }] }, once on connecting and on every
// change). A new generation is a rebuilt module: the console is opened again showing what it
// showed (the window, its tab, an open dialog and its mode), so the shell (panel, call log,
// firewall, settings) keeps its state. A build
// that failed is shown in a banner with each problem's file, line and message; the windows
// keep the last good module until the sources build again.
//
// window.__kestrixLive tells tests what happened: { generation, ok, problems, reloads }.

const state = { generation: null, ok: true, problems: [], reloads: 0, connected: false };
window.__kestrixLive = state;

// The console's windows are frames of the shell page showing a module page (/23/...); the
// frames inside a page (the main window's tab frame) reload with it.
function reloadWindows() {
  // The console opened again as it stands (window, tab, dialog and mode), with the new pages.
  const host = window.__kestrixHost;
  if (host && typeof host.reload === 'function') {
    host.reload();
    state.reloads++;
    return;
  }
  for (const frame of document.querySelectorAll('iframe')) {
    let win;
    try {
      win = frame.contentWindow;
      if (!win || !win.location.pathname.startsWith('/23/')) continue;
      win.location.reload();
    } catch {
      // a frame that is going away
    }
  }
  state.reloads++;
}

let banner = null;

function showProblems(problems) {
  if (!banner) {
    banner = document.createElement('div');
    banner.id = 'live-banner';
    banner.setAttribute('role', 'alert');
    Object.assign(banner.style, {
      position: 'fixed',
      top: '0',
      left: '0',
      right: '0',
      zIndex: '10000',
      maxHeight: '40vh',
      overflow: 'auto',
      padding: '8px 12px',
      background: '#fdecea',
      color: '#611a15',
      borderBottom: '2px solid #d93025',
      font: '13px/1.4 system-ui, sans-serif',
      boxShadow: '0 2px 8px rgba(0,0,0,0.25)',
    });
    document.body.appendChild(banner);
  }
  banner.replaceChildren();
  const head = document.createElement('strong');
  const found = problems.map(readProblem);
  const checksOnly = found.length > 0 && found.every((p) => p.check);
  head.textContent = checksOnly
    ? 'The last edit has problems (the windows show it as it is):'
    : 'The last edit does not build: the windows show the last module that did. Fix the source and save again.';
  banner.appendChild(head);
  const list = document.createElement('ul');
  list.style.margin = '4px 0 0';
  list.style.paddingLeft = '20px';
  for (const p of found) {
    const item = document.createElement('li');
    if (p.follows) {
      item.className = 'live-follows';
      item.style.color = '#7a4a45';
    }
    const where = document.createElement('code');
    where.className = 'live-where';
    where.textContent = p.file
      ? p.line > 0 ? `${p.file}:${p.line}${p.column ? `:${p.column}` : ''}` : p.file
      : 'build';
    const what = document.createElement('span');
    what.className = 'live-message';
    what.style.whiteSpace = 'pre-wrap';
    what.textContent = ` ${p.message}`;
    item.append(where, what);
    list.appendChild(item);
  }
  banner.appendChild(list);
  banner.hidden = false;
}

// A problem as the server reports it, read for the banner: the column of a check's finding
// ("column 5: markup: ..."), whether it is one of the checks of the saved file (markup,
// script, lint) and whether it follows from the edit of another file.
export function readProblem(p) {
  const out = { file: p.file || '', line: p.line || 0, column: 0, message: String(p.message || '') };
  const follows = /^follows from the edit of [^:]+: /.exec(out.message);
  out.follows = !!follows;
  const body = follows ? out.message.slice(follows[0].length) : out.message;
  const col = /^column (\d+): /.exec(body);
  if (col) {
    out.column = Number(col[1]);
    out.message = (follows ? follows[0] : '') + body.slice(col[0].length);
  }
  out.check = /^(markup|script|lint): /.test(col ? body.slice(col[0].length) : body);
  return out;
}

function hideProblems() {
  if (banner) banner.hidden = true;
}

function apply(next) {
  if (state.generation !== null && next.generation !== state.generation) reloadWindows();
  state.generation = next.generation;
  state.ok = next.ok;
  state.problems = next.problems;
  if (next.ok) hideProblems();
  else showProblems(next.problems);
}

// EventSource reconnects by itself (the server asks for a second's wait between tries).
const source = new EventSource('/_host/live');
source.onopen = () => {
  state.connected = true;
};
source.onerror = () => {
  state.connected = false;
};
source.onmessage = (event) => {
  let next;
  try {
    next = JSON.parse(event.data);
  } catch {
    return;
  }
  apply(next);
};
