// Intrusion prevention page: one list of the host's intrusion prevention
// rules. The bootstrap fetches the controllers and calls OnLoad and OnUnload.
// The status and category captions are the page's; the host writes each rule
// with them.

function OnLoad()
{
	try {
		g_ipsctrl.Initialize(document);
		g_ipsctrl.SetTitle(document.title);
		g_ipsctrl.CreateIpsList(document.all["div_ipslist"], g_ipslist_cols, g_ipslist_widths);
		g_ipsctrl.Update(g_ipslist_flags, g_ipslist_cats);
	} catch (e) {
		_error("[OnLoad] " + _description(e));
	}
}

function OnUnload()
{
	try {
		g_ipsctrl.Uninitialize();
	} catch (e) {
		_error("[OnUnload] " + _description(e));
	}
}
