// Port rule dialog: adds a port rule, or edits the one selected in the
// network rules page's port list (the page object's AddFlag tells which).
// The page checks the port and the protocols, writes the rule to its page
// object, has the host check it, and confirms with OnOk; the host stores it.

var PKTF_IPRULE_PROTOCOL_TCP = 1;
var PKTF_IPRULE_PROTOCOL_UDP = 2;
var PKTF_IPRULE_ACTION_BLOCK = 0;
var PKTF_IPRULE_ACTION_PASS = 1;

var g_netaddport = window.external;
g_netaddport.SetWindowSize(325, 174);

document.body.onload = OnLoad;
document.body.onunload = OnUnload;

function OnLoad()
{
	var port, protocol, action, options, i;

	g_netaddport.Initialize(document);
	g_netaddport.SetTitle(document.title);

	port = g_netaddport.RulePort;
	protocol = g_netaddport.RuleProtocol;
	action = g_netaddport.RuleAction;

	if (g_netaddport.AddFlag) {
		document.all["title_add"].style.display = "";
		document.all["title_edit"].style.display = "none";
	} else {
		document.all["title_add"].style.display = "none";
		document.all["title_edit"].style.display = "";
	}

	// Shown as the host gives it; OK refuses what is not a port.
	if (port === null || port === undefined)
		port = "";
	document.all["rule_port"].value = String(port);

	// Only ticks: both boxes start unticked.
	if (protocol & PKTF_IPRULE_PROTOCOL_TCP)
		document.all["chk_tcp"].checked = true;
	if (protocol & PKTF_IPRULE_PROTOCOL_UDP)
		document.all["chk_udp"].checked = true;

	options = document.all["rule_action"].options;
	for (i = 0; i < options.length; i++) {
		if (parseInt(options[i].value, 10) == action) {
			options[i].selected = true;
			break;
		}
	}
}

function OnUnload()
{
	g_netaddport.Uninitialize();
}

// Key press filter of the port field: digits only.
function CheckNumber(field)
{
	var e = window.event;

	if (!e || !field)
		return true;
	if (e.keyCode < 0x30 || e.keyCode > 0x39) {
		try {
			e.keyCode = 0;
		} catch (x) {
			// read-only key code: the cancel below is enough
		}
		e.returnValue = false;
		return false;
	}
	return true;
}

// Whether a port text is one the host may be given: one to five decimal
// digits (leading zeros allowed), from 1 to 65534. Text that is not plain
// digits (dropped into the field, or handed over by the host) is refused
// as an out-of-range number is.
function IsValidPort(text)
{
	var n;

	if (!/^[0-9]{1,5}$/.test(text))
		return false;
	n = parseInt(text, 10);
	return n >= 1 && n <= 65534;
}

function OnOk()
{
	var port, protocol, action, select;

	port = String(document.all["rule_port"].value);
	if (!IsValidPort(port)) {
		g_netaddport.ShowMsgBox(ALERT_PORT_INVALID, MB_OK);
		return;
	}

	protocol = 0;
	if (document.all["chk_tcp"].checked)
		protocol += PKTF_IPRULE_PROTOCOL_TCP;
	if (document.all["chk_udp"].checked)
		protocol += PKTF_IPRULE_PROTOCOL_UDP;

	select = document.all["rule_action"];
	action = parseInt(select.options[select.selectedIndex].value, 10);

	if (protocol == 0) {
		g_netaddport.ShowMsgBox(ALERT_PROTOCOL, 0);
		return;
	}

	// The port as typed, leading zeros kept.
	g_netaddport.RulePort = port;
	g_netaddport.RuleProtocol = protocol;
	g_netaddport.RuleAction = action;

	if (!g_netaddport.CheckValidPort()) {
		if (g_netaddport.ErrorCode == ERROR_ALREADY_EXISTS)
			g_netaddport.ShowMsgBox(ALERT_ALREADYEXISTS, 0);
		else
			g_netaddport.ShowMsgBox(ALERT_PORT, 0);
		return;
	}

	g_netaddport.OnOk();
}
