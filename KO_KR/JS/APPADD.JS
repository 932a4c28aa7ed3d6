// Add program rule dialog: the user chooses a program, from the host's list
// of installed programs or through Browse, and its Internet access (0 Allow,
// 1 Block). The chosen program stays with the host; the page keeps only the
// name that the host last reported.

var ERROR_APPADD_ALREADYEXISTS = 0x32843001;

var g_appadd = window.external;
g_appadd.SetWindowSize(420, 325);

var g_rule_name_sel = "";

document.body.onload = OnLoad;
document.body.onunload = OnUnload;

// Selects the option whose value, as an integer, equals `action`; when none
// does, the selection is left as it is (the first option, "Allow").
function _selectAction(sel, action)
{
	var i;

	for (i = 0; i < sel.options.length; i++) {
		if (parseInt(sel.options[i].value, 10) == action) {
			sel.selectedIndex = i;
			return;
		}
	}
}

function OnLoad()
{
	g_appadd.Initialize(document);
	g_appadd.SetTitle(document.title);
	g_appadd.CreateAppAddList(document.all["div_appaddlist"], g_appaddlist_cols, g_appaddlist_widths);
	g_appadd.Update();
	g_appadd.OnAppSelChange = OnAppSelChange;
	_selectAction(document.all["rule_action"], g_appadd.RuleAction);
}

// Called by the host each time the chosen program changes. The name is shown
// as text and, for a name cut by the ellipsis, in full as the tooltip.
function OnAppSelChange(rulename)
{
	var el = document.all["rule_name"];

	if (rulename === null || rulename === undefined)
		rulename = "";
	g_rule_name_sel = String(rulename);
	el.innerText = g_rule_name_sel;
	el.title = g_rule_name_sel;
}

function OnOk()
{
	var sel, code;

	if (g_rule_name_sel == "") {
		g_appadd.ShowMsgBox(ALERT_APPADD_NULL, 0);
		return;
	}

	if (!g_appadd.CheckValidAppName()) {
		code = g_appadd.ErrorCode;
		if (code == ERROR_APPADD_ALREADYEXISTS)
			g_appadd.ShowMsgBox(ALERT_ALREADYEXISTS, 0);
		else
			g_appadd.ShowMsgBox(ALERT_APPADD_FAIL + "\nerrorcode=" + code, 0);
		return;
	}

	sel = document.all["rule_action"];
	g_appadd.RuleAction = parseInt(sel.options[sel.selectedIndex].value, 10);
	g_appadd.OnOk();
}

function OnUnload()
{
	g_appadd.Uninitialize();
}
