// IP rule dialog: adds an IP rule, or edits the one selected in the network
// rules page's IP list (the page object's AddFlag tells which). The rule
// covers one address or a range; the host builds the address fields in the
// two placeholders and checks what was entered. The page tells the host
// every change of type at once, tests that a range runs upwards, and
// confirms with OnOk.

var PKTF_IPRULE_ADDR_SINGLE = 2;
var PKTF_IPRULE_ADDR_RANGE = 3;
var PKTF_IPRULE_ACTION_BLOCK = 0;
var PKTF_IPRULE_ACTION_PASS = 1;

var g_netaddip = window.external;
g_netaddip.SetWindowSize(325, 225);

document.body.onload = OnLoad;
document.body.onunload = OnUnload;

// Selects the option of `select` whose value, as an integer, equals
// `value`; with none, the selection stays as it is.
function netaddip_select(select, value)
{
	var options = select.options;
	var i;

	for (i = 0; i < options.length; i++) {
		if (parseInt(options[i].value, 10) == parseInt(value, 10)) {
			options[i].selected = true;
			return;
		}
	}
}

function netaddip_selected(select)
{
	return parseInt(select.options[select.selectedIndex].value, 10);
}

function OnLoad()
{
	var type, action;

	g_netaddip.Initialize(document);
	g_netaddip.SetTitle(document.title);

	type = g_netaddip.RuleType;
	action = g_netaddip.RuleAction;

	if (g_netaddip.AddFlag) {
		document.all["title_add"].style.display = "";
		document.all["title_edit"].style.display = "none";
	} else {
		document.all["title_add"].style.display = "none";
		document.all["title_edit"].style.display = "";
	}

	g_netaddip.CreateIpCtrls(document.all["div_ipstart"], document.all["div_ipend"]);

	if (type == PKTF_IPRULE_ADDR_RANGE)
		document.all["tr_ipend"].style.display = "";
	else if (type == PKTF_IPRULE_ADDR_SINGLE)
		document.all["tr_ipend"].style.display = "none";

	netaddip_select(document.all["rule_type"], type);
	netaddip_select(document.all["rule_action"], action);

	// Rows, label and the host's RuleType follow the option now selected.
	OnRuleTypeChange();
}

function OnUnload()
{
	g_netaddip.Uninitialize();
}

function OnRuleTypeChange()
{
	var type = netaddip_selected(document.all["rule_type"]);

	if (type == PKTF_IPRULE_ADDR_RANGE) {
		document.all["tr_ipend"].style.display = "";
		document.all["txt_start"].style.display = "";
		g_netaddip.RuleType = PKTF_IPRULE_ADDR_RANGE;
	} else if (type == PKTF_IPRULE_ADDR_SINGLE) {
		document.all["tr_ipend"].style.display = "none";
		document.all["txt_start"].style.display = "none";
		g_netaddip.RuleType = PKTF_IPRULE_ADDR_SINGLE;
	}
}

// The value of a dotted address as an unsigned 32-bit number, or -1 when
// the text is not four decimal parts. Formed by multiplication: a shift
// would turn the value negative once the first part is 128 or more.
function netaddip_value(text)
{
	var parts = String(text).split(".");
	var n = [];
	var i;

	if (parts.length != 4)
		return -1;
	for (i = 0; i < 4; i++) {
		if (!/^[0-9]+$/.test(parts[i]))
			return -1;
		n[i] = parseInt(parts[i], 10);
	}
	return n[0] * 0x1000000 + n[1] * 0x10000 + n[2] * 0x100 + n[3];
}

// Whether the range's start lies below its end. Addresses that cannot be
// read leave the test passed: the host's check has judged them already.
function netaddip_inorder()
{
	var start, end;

	try {
		start = netaddip_value(g_netaddip.RuleAddrStart);
		end = netaddip_value(g_netaddip.RuleAddrEnd);
	} catch (e) {
		return true;
	}
	if (start < 0 || end < 0)
		return true;
	return start < end;
}

function OnOk()
{
	var type = netaddip_selected(document.all["rule_type"]);
	var action = netaddip_selected(document.all["rule_action"]);

	g_netaddip.RuleType = type;
	g_netaddip.RuleAction = action;

	if (!g_netaddip.CheckValidAddr()) {
		if (g_netaddip.ErrorCode == ERROR_ALREADY_EXISTS)
			g_netaddip.ShowMsgBox(ALERT_ALREADYEXISTS, 0);
		else
			g_netaddip.ShowMsgBox(ALERT_IP_INVALID, 0);
		return;
	}

	if (type == PKTF_IPRULE_ADDR_RANGE && !netaddip_inorder()) {
		g_netaddip.ShowMsgBox(ALERT_IP_BIG_START, MB_OK);
		return;
	}

	if (g_netaddip.OnOk() === false)
		g_netaddip.ShowMsgBox(ALERT_ADDRULE_ERROR + "\n errorcode=" + g_netaddip.ErrorCode, 0);
}
