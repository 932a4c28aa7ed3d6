// Edit program rule dialog: shows the program of the selected rule and lets
// the user change its Internet access (0 Allow, 1 Block). The program itself
// cannot be changed here.

var g_appedit = window.external;
g_appedit.SetWindowSize(420, 276);

document.body.onload = OnLoad;
document.body.onunload = OnUnload;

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

// Host strings are shown as text, never as markup.
function _setText(id, text)
{
	if (text === null || text === undefined)
		text = "";
	document.all[id].innerText = String(text);
}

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
	var name, exe, path, version, company;

	try {
		g_appedit.Initialize(document);
		g_appedit.SetTitle(document.title);

		name = g_appedit.AppName;
		exe = g_appedit.AppExeName;
		path = g_appedit.AppPath;
		version = g_appedit.AppVersion;
		company = g_appedit.AppCompany;

		_setText("app_name", name);
		_setText("app_file", exe);
		_setText("app_path", path);
		_setText("app_version", version);
		_setText("app_company", company);

		_selectAction(document.all["rule_action"], g_appedit.RuleAction);
	} catch (e) {
		alert("[OnLoad] " + _description(e));
	}
}

function OnOk()
{
	var sel;

	try {
		g_appedit = window.external;
		g_appedit.Initialize(document);

		sel = document.all["rule_action"];
		g_appedit.RuleAction = parseInt(sel.options[sel.selectedIndex].value, 10);
		g_appedit.OnOk();
	} catch (e) {
		alert("[OnOk] " + _description(e));
	}
}

function OnUnload()
{
	g_appedit.Uninitialize();
}
