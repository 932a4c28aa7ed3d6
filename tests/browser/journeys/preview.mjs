// What the journeys share: opening the preview (`skin serve --preview`, the console
// simulator on its shell page), finding the console's windows, reading the simulator's call
// log, and small stand-in pages for tab pages and dialogs that the module may not have yet.

import { openPage, serve } from '../lib/harness.mjs';

export const VIEWPORT = { width: 1400, height: 860 };

// Opens the shell page; `query` sets the console up (locale, ips, level, forcelow, open).
export async function openPreview(query = '', options = {}) {
  const srv = await serve({ preview: true });
  const tp = await openPage(`${srv.base}/${query ? `?${query}` : ''}`, {
    preview: true,
    viewport: VIEWPORT,
    ...options,
  });
  // the simulator sets itself up after the shell's load (it reads the inventory first)
  await tp.page.waitForFunction(() => window.__kestrixHost, null, { timeout: 15000 });
  return tp;
}

// The frame of a console window: kind 'main' | 'log' | 'dialog'.
export function windowFrame(tp, kind, page = null) {
  return tp.page.frames().find((f) => {
    if (f.parentFrame() !== tp.page.mainFrame()) return false;
    const u = new URL(f.url(), 'http://x/');
    if (!u.pathname.startsWith('/23/')) return false;
    const name = u.pathname.split('/').pop().toLowerCase();
    if (page) return name === page.toLowerCase();
    if (kind === 'main') return name === 'main.htm';
    if (kind === 'log') return name === 'logview.htm';
    return name !== 'main.htm' && name !== 'logview.htm';
  });
}

export async function waitFor(what, fn, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

// The main window's frame once its page has loaded and selected its start tab.
export async function mainReady(tp) {
  const main = await waitFor('the main window', () => windowFrame(tp, 'main'));
  await waitFor('the start tab', async () => {
    const inner = main.childFrames()[0];
    return inner && inner.url() !== 'about:blank' && inner.url() !== '';
  });
  return main;
}

// The simulator's call log: [{ object, member, how, args, result, error, fault }].
export function hostLog(tp, filter = {}) {
  return tp.eval((f) => {
    const entries = window.__kestrixHost.log.entries.filter((e) =>
      Object.entries(f).every(([k, v]) => e[k] === v),
    );
    return JSON.parse(JSON.stringify(entries));
  }, filter);
}

export async function callNames(tp, filter = {}) {
  return (await hostLog(tp, { ...filter })).filter((e) => e.how !== 'note').map((e) => `${e.object}.${e.member}`);
}

// The state of the five tab anchors of the main window.
export function tabs(main) {
  return main.evaluate(() => {
    const a = document.all.a_menu;
    const out = [];
    for (let i = 0; i < a.length; i++) {
      out.push({ className: a[i].className, disabled: !!a[i].disabled, color: a[i].style.color });
    }
    return out;
  });
}

export function clickTab(main, n) {
  return main.evaluate((i) => document.all.a_menu[i].click(), n);
}

export function hostWindows(tp) {
  return tp.eval(() =>
    window.__kestrixHost.windows.windows.map((w) => ({
      kind: w.kind, page: w.page, locale: w.locale, state: w.state, width: w.width, height: w.height,
      blocked: w.el.inert,
    })),
  );
}

// --- stand-in pages -------------------------------------------------------------------------
// Served at module addresses through the harness's fixtures, which bypass the server, so each
// carries the bridge tag that the preview puts into every page.

const HEAD = `<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN"><script src="/_host/bridge.js"></script>
<html><head><title>Kestrix</title></head>`;

// A network rules page with the port list and its Add command only.
export const NETVIEW = `${HEAD}
<body scroll="no">
<script type="text/javascript" src="js/common.js"></script>
<script type="text/javascript" src="js/include.js"></script>
<script type="text/javascript">
function OnLoad() {
	g_netctrl.Initialize(document);
	g_netctrl.NetAddPortPage = "netaddport.htm";
	g_netctrl.CreatePortList(document.all["div_portlist"], ["Protocol", "Port Number", "Internet Access"], [115, 115, 120]);
	g_netctrl.Update(["Allow", "Block"]);
}
function OnUnload() { g_netctrl.Uninitialize(); }
function OnPortAdd() {
	if (g_netctrl.OnPortAdd() === false)
		alert("add failed " + g_netctrl.ErrorCode);
}
function OnPortDel() {
	if (g_netctrl.SelectedCountPort > 0 && g_netctrl.ShowMsgBox("Delete?", 4) == 6)
		g_netctrl.OnPortDel();
}
</script>
<a id="add" href="#" onclick="OnPortAdd(); return false;">Add</a>
<a id="del" href="#" onclick="OnPortDel(); return false;">Delete</a>
<div id="div_portlist" style="width:400px; height:150px"></div>
</body></html>`;

// A port rule dialog: port typed, TCP, Allow; the host's check before OnOk.
export const NETADDPORT = `${HEAD}
<body scroll="no">
<script type="text/javascript" src="js/common.js"></script>
<script type="text/javascript">
var g_dlg = window.external;
g_dlg.SetWindowSize(325, 174);
document.body.onload = function () {
	g_dlg.Initialize(document);
	document.all["mode"].innerText = g_dlg.AddFlag ? "add" : "edit";
	document.all["port"].value = g_dlg.RulePort;
};
document.body.onunload = function () { g_dlg.Uninitialize(); };
function OnOk() {
	g_dlg.RulePort = document.all["port"].value;
	g_dlg.RuleProtocol = 1;
	g_dlg.RuleAction = 1;
	if (!g_dlg.CheckValidPort()) {
		alert("refused " + g_dlg.ErrorCode);
		return;
	}
	g_dlg.OnOk();
}
</script>
<span id="mode"></span> <input id="port" name="port">
<a id="ok" href="#" onclick="OnOk(); return false;">OK</a>
<a id="cancel" href="#" onclick="g_dlg.OnCancel(); return false;">Cancel</a>
</body></html>`;
