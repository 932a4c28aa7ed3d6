// Log window: the event log of one day. The host builds the date picker and
// the list inside the page's placeholders and fills the list with the
// entries of the day its date picker shows; Search fills it anew. The page
// names the two dialogs the host opens from here: the log settings, and one
// entry's details.
//
// g_logctrl, _error and _description come from the bootstrap (include.js);
// g_log_category and g_log_action from the catalogue (string.js); the page
// names, column captions and widths from the inline script of div_loglist.

function OnLoad()
{
	try {
		g_logctrl.Initialize(document);
		g_logctrl.SetTitle(document.title);
		g_logctrl.LogConfigPage = g_logconfig_page;
		g_logctrl.LogDetailPage = g_logdetail_page;
		g_logctrl.CreateDateCtrl(document.all["div_date"], new Date());
		g_logctrl.CreateLogList(document.all["div_loglist"], g_loglist_cols, g_loglist_widths);
		g_logctrl.Update(g_log_category, g_log_action);
	} catch (e) {
		_error("[OnLoad] " + _description(e));
	}
}

function OnUnload()
{
	try {
		g_logctrl.Uninitialize();
	} catch (e) {
		_error("[OnUnload] " + _description(e));
	}
}
