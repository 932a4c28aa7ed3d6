// Page bootstrap of the tab pages and the log list page.
//
// When the page has loaded, take the page object, fetch the six controllers
// from it and call the page's own OnLoad; when it unloads, call its OnUnload.
// Pages that include this script assign no load or unload handler of their
// own.

var g_external = null;
var g_appctrl = null;
var g_netctrl = null;
var g_shactrl = null;
var g_ipsctrl = null;
var g_secctrl = null;
var g_logctrl = null;

// Shows a failure message and returns when the user has closed it.
function _error(msg)
{
	alert(msg);
}

// The text of a caught failure: "description" in the embedded engine (host
// failures and script errors alike), "message" in current engines.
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

function intialize()
{
	try {
		g_external = window.external;
		g_appctrl = g_external.GetAppCtrl();
		g_netctrl = g_external.GetNetCtrl();
		g_shactrl = g_external.GetShaCtrl();
		g_ipsctrl = g_external.GetIpsCtrl();
		g_secctrl = g_external.GetSecCtrl();
		g_logctrl = g_external.GetLogCtrl();

		if (typeof OnLoad == "function")
			OnLoad();
	} catch (e) {
		_error(_description(e));
	}
}

function unintialize()
{
	try {
		if (typeof OnUnload == "function")
			OnUnload();
	} catch (e) {
		_error(_description(e));
	}
}

document.body.onload = intialize;
document.body.onunload = unintialize;
