// Log settings dialog: how long the event log is kept. The four radio
// buttons "log_option" stand in value order (0 to 3), so a button's
// position is its value. OK writes the checked value as text, asks the host
// to put it in force, and only then closes through the host; a setting the
// host could not put in force (Apply returns false) keeps the dialog open
// with the user's choice.

var g_logconfig = window.external;

g_logconfig.SetWindowSize(325, 186);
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

// The host's option as a button position, or -1 where it names none.
function _position(option, count)
{
	var n = -1;
	if (typeof option == "number")
		n = option;
	else if (typeof option == "string" && /^[0-9]+$/.test(option))
		n = Number(option);
	if (n < 0 || n >= count || n != Math.floor(n))
		return -1;
	return n;
}

function OnLoad()
{
	var buttons, n;

	try {
		g_logconfig.Initialize(document);
		g_logconfig.SetTitle(document.title);
		g_logconfig.Update();

		buttons = document.getElementsByName("log_option");
		if (buttons.length > 0) {
			n = _position(g_logconfig.LogOption, buttons.length);
			if (n >= 0)
				buttons[n].checked = true;
		}
	} catch (e) {
		alert("[OnLoad] " + _description(e));
	}
}

function OnOk()
{
	var buttons, i;

	try {
		buttons = document.getElementsByName("log_option");
		for (i = 0; i < buttons.length; i++) {
			if (buttons[i].checked)
				g_logconfig.LogOption = buttons[i].value;
		}
		if (g_logconfig.Apply() === false)
			return;
		g_logconfig.OnOk();
	} catch (e) {
		alert("[OnOk] " + _description(e));
	}
}

function OnUnload()
{
	g_logconfig.Uninitialize();
}
