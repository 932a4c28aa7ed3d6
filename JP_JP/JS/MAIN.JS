// Main window: the settings window with its five tabs. The selected tab's
// page runs in the inner frame "frm_view"; the tabs that the security level
// does not allow are greyed and cannot be selected.

var VD4_SECLEVEL_HIGH = 0;
var VD4_SECLEVEL_MEDIUM = 1;
var VD4_SECLEVEL_LOW = 2;

var g_external = window.external;
var g_menuno = -1;
var g_menusel = null;

// Per tab, left to right: the page of the inner frame, and the class of its
// anchor while selected and while not.
var g_menupage = ["appview.htm", "netview.htm", "shaview.htm", "ipsview.htm", "secview.htm"];
var g_menuon = ["tab96 selected1", "tab96 selected1", "selected2", "selected2", "selected2"];
var g_menuoff = ["tab96", "tab96", "", "", ""];

g_external.SetWindowSize(504, 457);
document.body.onload = OnLoad;

function _error(msg)
{
	alert(msg);
}

// The text of a caught failure: "description" in the embedded engine,
// "message" in current engines.
function _description(e)
{
	if (e === null || e === undefined)
		return "";
	if (typeof e.description == "string")
		return e.description;
	if (typeof e.message == "string")
		return e.message;
	return String(e);
}

function OnLoad()
{
	var ips, secctrl, level, menus;
	var start = 0;

	try {
		ips = document.all["menu_ips"];
		if (ips) {
			if (g_external.OptUseIps)
				ips.style.display = "";
			else
				ips.style.display = "none";
		}

		g_external.Initialize(document);

		secctrl = g_external.GetSecCtrl();
		if (secctrl) {
			secctrl.Update();
			level = secctrl.SecLevel;
			if (level == VD4_SECLEVEL_LOW)
				start = 4;
			OnLevelChange(level);
		}

		menus = document.all["a_menu"];
		menu_sel(start, menus[start]);
	} catch (e) {
		_error("[OnLoad] " + _description(e));
	}
}

function menu_sel(no, obj)
{
	var frm;

	if (no == g_menuno)
		return;

	if (obj.disabled) {
		if (window.event)
			window.event.returnValue = false;
		return false;
	}

	if (g_menusel)
		g_menusel.className = g_menuoff[g_menuno];
	if (no >= 0 && no < g_menuon.length)
		obj.className = g_menuon[no];
	else
		obj.className = "";

	g_menuno = no;
	g_menusel = obj;

	if (no >= 0 && no < g_menupage.length) {
		frm = window.frames["frm_view"];
		if (frm)
			frm.location.replace(g_menupage[no]);
	}
}

function EnableMenu(obj, enable)
{
	if (!obj)
		return;

	if (enable) {
		obj.style.color = "";
		// "hand" is the embedded engine's name of the pointer; current
		// engines refuse it and take "pointer"
		obj.style.cursor = "hand";
		if (obj.style.cursor != "hand")
			obj.style.cursor = "pointer";
		obj.disabled = false;
	} else {
		obj.style.color = "gray";
		obj.style.cursor = "default";
		obj.disabled = true;
	}
}

// Called at load and by the Security Level page in the inner frame whenever
// the level has changed. The Security Level tab itself is never disabled.
function OnLevelChange(nLevel)
{
	var menus;

	try {
		menus = document.all["a_menu"];
		if (!menus || !(menus.length >= 5))
			return;

		if (nLevel == VD4_SECLEVEL_HIGH) {
			EnableMenu(menus[0], true);
			EnableMenu(menus[1], true);
			EnableMenu(menus[2], true);
			EnableMenu(menus[3], true);
		} else if (nLevel == VD4_SECLEVEL_MEDIUM) {
			EnableMenu(menus[0], true);
			EnableMenu(menus[1], true);
			EnableMenu(menus[2], false);
			EnableMenu(menus[3], true);
		} else if (nLevel == VD4_SECLEVEL_LOW) {
			EnableMenu(menus[0], false);
			EnableMenu(menus[1], false);
			EnableMenu(menus[2], false);
			EnableMenu(menus[3], false);
		}
	} catch (e) {
		_error("[main.js - OnLevelChange] " + _description(e));
	}
}

function OnShowLog()
{
	try {
		g_external.OnShowLog();
	} catch (e) {
		// the log window is the host's affair; nothing to report
	}
}

function OnHelp()
{
	try {
		g_external.OnHelp();
	} catch (e) {
		// as for the log window
	}
}
