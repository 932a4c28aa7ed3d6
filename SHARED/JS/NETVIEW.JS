// Network rules page: the port rule list above the IP rule list, each with
// its own Add, Edit and Delete. Both lists are controls of the host, built
// in the two placeholders; the configuration (dialog pages, columns, action
// captions) is declared inside them. Every message is shown through the
// network-rules controller.

function OnLoad()
{
	try {
		g_netctrl.Initialize(document);
		g_netctrl.SetTitle(document.title);
		g_netctrl.NetAddPortPage = g_netaddport_page;
		g_netctrl.NetAddIpPage = g_netaddip_page;
		g_netctrl.CreatePortList(document.all["div_portlist"], g_portlist_cols, g_portlist_widths);
		g_netctrl.CreateIPList(document.all["div_iplist"], g_iplist_cols, g_iplist_widths);
		// One call fills both lists; the captions are Allow, Block.
		g_netctrl.Update(g_portlist_actions);
	} catch (e) {
		_error("[OnLoad] " + _description(e));
	}
}

function OnUnload()
{
	try {
		g_netctrl.Uninitialize();
	} catch (e) {
		_error("[OnUnload] " + _description(e));
	}
}

// The message of an add that the host refused, by its error code.
function net_addfailed()
{
	var code = g_netctrl.ErrorCode;

	if (code == ERROR_ALREADY_EXISTS)
		g_netctrl.ShowMsgBox(ALERT_ALREADYEXISTS, MB_OK);
	else if (code == VD_ERROR_OVER_MAX_RULE)
		g_netctrl.ShowMsgBox(ALERT_OVER_MAX_RULE, MB_OK);
	else
		g_netctrl.ShowMsgBox(ALERT_ADDRULE_ERROR, MB_OK);
}

function OnPortAdd()
{
	try {
		if (g_netctrl.OnPortAdd() === false)
			net_addfailed();
	} catch (e) {
		_error("[OnPortAdd] " + _description(e));
	}
}

function OnPortEdit()
{
	try {
		if (g_netctrl.SelectedCountPort <= 0) {
			g_netctrl.ShowMsgBox(ALERT_SELECT_EDIT_PORT, 0);
			return;
		}
		if (g_netctrl.SelectedCountPort > 1) {
			g_netctrl.ShowMsgBox(ALERT_EDITRULE_SELECT_ERROR, MB_OK);
			return;
		}
		g_netctrl.OnPortEdit();
	} catch (e) {
		_error("[OnPortEdit] " + _description(e));
	}
}

function OnPortDel()
{
	try {
		if (g_netctrl.SelectedCountPort <= 0) {
			g_netctrl.ShowMsgBox(ALERT_SELECT_DEL_PORT, 0);
			return;
		}
		// One question for every selected rule.
		if (g_netctrl.ShowMsgBox(ALERT_DEL_RULE, MB_YESNO) == IDYES)
			g_netctrl.OnPortDel();
	} catch (e) {
		_error("[OnPortDel] " + _description(e));
	}
}

function OnIpAdd()
{
	try {
		if (g_netctrl.OnIpAdd() === false)
			net_addfailed();
	} catch (e) {
		_error("[OnIpAdd] " + _description(e));
	}
}

function OnIpEdit()
{
	try {
		if (g_netctrl.SelectedCountIp <= 0) {
			g_netctrl.ShowMsgBox(ALERT_SELECT_EDIT_IP, 0);
			return;
		}
		if (g_netctrl.SelectedCountIp > 1) {
			g_netctrl.ShowMsgBox(ALERT_EDITRULE_SELECT_ERROR, MB_OK);
			return;
		}
		g_netctrl.OnIpEdit();
	} catch (e) {
		_error("[OnIpEdit] " + _description(e));
	}
}

function OnIpDel()
{
	try {
		if (g_netctrl.SelectedCountIp <= 0) {
			g_netctrl.ShowMsgBox(ALERT_SELECT_DEL_IP, 0);
			return;
		}
		if (g_netctrl.ShowMsgBox(ALERT_DEL_RULE, MB_YESNO) == IDYES)
			g_netctrl.OnIpDel();
	} catch (e) {
		_error("[OnIpDel] " + _description(e));
	}
}
