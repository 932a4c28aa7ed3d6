// Sharing rule dialog: adds a sharing rule (AddFlag true) or edits one. The
// host owns the address input; the page chooses the action, asks the host to
// check the address, then to store the rule.

var g_shaadd = window.external;

g_shaadd.SetWindowSize(325, 146);
document.body.onload = OnLoad;
document.body.onunload = OnUnload;

function OnLoad()
{
	var action, ip, list, i;
	var add = document.all["title_add"];
	var edit = document.all["title_edit"];

	g_shaadd.Initialize(document);
	g_shaadd.SetTitle(document.title);

	action = g_shaadd.RuleAction;
	if (g_shaadd.AddFlag) {
		if (add)
			add.style.display = "";
		if (edit)
			edit.style.display = "none";
		// a new rule starts as Allow, whatever the host holds
		action = 1;
	} else {
		if (add)
			add.style.display = "none";
		if (edit)
			edit.style.display = "";
	}

	ip = document.all["div_ip"];
	if (ip)
		g_shaadd.CreateIpCtrls(ip);

	list = document.all["rule_action"];
	if (list) {
		action = parseInt(action, 10);
		for (i = 0; i < list.options.length; i++) {
			if (parseInt(list.options[i].value, 10) === action) {
				list.selectedIndex = i;
				break;
			}
		}
	}
}

function OnUnload()
{
	g_shaadd.Uninitialize();
}

function OnOk()
{
	var code, list, action;

	// the address is checked before the chosen action is handed over
	if (!g_shaadd.CheckValidAddr()) {
		code = g_shaadd.ErrorCode;
		if (code == ERROR_ALREADY_EXISTS)
			g_shaadd.ShowMsgBox(ALERT_ALREADYEXISTS, 0);
		else if (code == VD_ERROR_SHAREADD_LOCALIP)
			g_shaadd.ShowMsgBox(ALERT_SHAADD_LOCALIP, 0);
		else
			g_shaadd.ShowMsgBox(ALERT_IP_INVALID, 0);
		return;
	}

	list = document.all["rule_action"];
	action = parseInt(list.options[list.selectedIndex].value, 10);
	g_shaadd.RuleAction = action;

	// only false is a refusal: the host closes the dialog when it has stored the rule
	if (g_shaadd.OnOk() === false)
		g_shaadd.ShowMsgBox(ALERT_ADDRULE_ERROR + "\n errorcode=" + String(g_shaadd.ErrorCode), MB_OK);
}
