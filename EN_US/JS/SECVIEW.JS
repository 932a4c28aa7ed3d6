// Security Level page, the fifth tab of the main window.
//
// The host draws the level slider inside "div_seclevel" and reports every
// new position through OnLevelChange. The page shows what the level applies,
// then tells the main window, which enables and disables its tabs. While the
// host requires the level Low, any other level is refused with a message and
// Low is written back. The allow-outbound option is handed to the host at
// every click; there is no OK or Cancel.

var VD4_SECLEVEL_HIGH = 0;
var VD4_SECLEVEL_MEDIUM = 1;
var VD4_SECLEVEL_LOW = 2;

// Top margin of the allow box at High, Medium and Low: it keeps the box in
// place whatever the height of the level's description.
var g_allow_margin = ["57px", "26px", "42px"];

// True only while the forced-Low message is on screen: level reports that the
// host makes meanwhile are dropped.
var g_secview_showmsgbox = false;

// The level as 0, 1 or 2; -1 for any other value.
function seclevel_index(nLevel)
{
	var s = String(nLevel);

	if (s == "0")
		return VD4_SECLEVEL_HIGH;
	if (s == "1")
		return VD4_SECLEVEL_MEDIUM;
	if (s == "2")
		return VD4_SECLEVEL_LOW;
	return -1;
}

function OnLoad()
{
	var allow;

	try {
		g_secctrl.Initialize(document);
		g_secctrl.SetTitle(document.title);
		g_secctrl.CreateSlider(document.all["div_seclevel"], g_seclevel_txt);
		g_secctrl.Update();

		allow = document.all["checkbox_allow"];
		if (allow) {
			if (g_secctrl.AllowOutbound)
				allow.checked = true;
			else
				allow.checked = false;
		}

		OnLevelChange(g_secctrl.SecLevel);

		// last: no report reaches the page before its first level is shown
		g_secctrl.OnLevelChange = OnLevelChange;
	} catch (e) {
		_error("[OnLoad] " + _description(e));
	}
}

function OnUnload()
{
	try {
		g_secctrl.Uninitialize();
	} catch (e) {
		_error("[OnUnload] " + _description(e));
	}
}

// Shows one of the three level blocks and makes its label bold.
function seclevel_show(blocks, labels, n)
{
	var i;

	for (i = 0; i < 3; i++) {
		if (i == n) {
			blocks[i].style.display = "";
			labels[i].style.fontWeight = "bold";
		} else {
			blocks[i].style.display = "none";
			labels[i].style.fontWeight = "normal";
		}
	}
}

function OnLevelChange(nLevel)
{
	var blocks, labels, box, check, caption, n;

	if (g_secview_showmsgbox)
		return;

	try {
		n = seclevel_index(nLevel);

		if (g_secctrl.IsForceLow() && n != VD4_SECLEVEL_LOW) {
			// The refused level is neither shown nor reported. The flag is
			// down again before Low is written, so that a report the write
			// brings from the host is applied; it is taken down even when
			// the message fails, or the page would drop every later report.
			g_secview_showmsgbox = true;
			try {
				g_secctrl.ShowMsgBox(ALERT_FORCE_LOW, MB_OK);
			} finally {
				g_secview_showmsgbox = false;
			}
			g_secctrl.SecLevel = VD4_SECLEVEL_LOW;
			return;
		}

		blocks = [document.all["div_high"], document.all["div_medium"], document.all["div_low"]];
		if (!blocks[0] || !blocks[1] || !blocks[2])
			return;
		labels = [document.all["p_high"], document.all["p_medium"], document.all["p_low"]];
		if (!labels[0] || !labels[1] || !labels[2])
			return;
		box = document.all["div_allow"];
		check = document.all["checkbox_allow"];
		caption = document.all["span_allow"];
		if (!box || !check || !caption)
			return;

		if (n == VD4_SECLEVEL_HIGH || n == VD4_SECLEVEL_MEDIUM) {
			seclevel_show(blocks, labels, n);
			box.style.color = "#444444";
			box.style.marginTop = g_allow_margin[n];
			check.disabled = false;
			caption.style.color = "#000000";
		} else if (n == VD4_SECLEVEL_LOW) {
			seclevel_show(blocks, labels, n);
			box.style.color = "#aca899";
			box.style.marginTop = g_allow_margin[n];
			// the option keeps its value; it is only greyed
			check.disabled = true;
			caption.style.color = "#aca899";
		}

		// whatever the value: the main window ignores a level it does not know
		parent.OnLevelChange(nLevel);
	} catch (e) {
		_error("[OnLevelChange] " + _description(e));
	}
}

function SetAllowOutbound(allow)
{
	try {
		if (allow)
			g_secctrl.AllowOutbound = 1;
		else
			g_secctrl.AllowOutbound = 0;
	} catch (e) {
		_error("[SetAllowOutbound] " + _description(e));
	}
}
