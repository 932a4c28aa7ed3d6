// Log detail dialog: every field of one event log entry, read from the page
// object. Read-only; OK and the close button end the dialog. Every value is
// written as text, never as markup. A field the host leaves empty (or out)
// leaves its element empty while its label stays.
//
// g_log_category and g_log_action come from the catalogue (string.js).

var g_logdetail = window.external;

g_logdetail.SetWindowSize(420, 374);
document.body.onload = OnLoad;
document.body.onunload = OnUnload;

// The element of the page with this id, or null.
function _field(id)
{
	return document.getElementById(id);
}

// Writes text into an element, as text.
function _show(el, text)
{
	el.innerText = text;
}

// A host text that is there and not empty.
function _hasText(v)
{
	return v !== null && v !== undefined && String(v) != "";
}

// The caption at position n of a catalogue array, or null where n names no
// entry of it.
function _caption(captions, n)
{
	var c;
	if (typeof n == "string" && n != "")
		n = Number(n);
	if (typeof n != "number" || n < 0 || n != Math.floor(n) || n >= captions.length)
		return null;
	c = captions[n];
	return c === null || c === undefined ? null : String(c);
}

function OnLoad()
{
	var el, v, c;

	g_logdetail.Initialize(document);
	g_logdetail.SetTitle(document.title);

	if ((el = _field("log_time")) != null) {
		v = g_logdetail.logTime;
		if (_hasText(v))
			_show(el, String(v));
	}
	if ((el = _field("log_category")) != null) {
		c = _caption(g_log_category, g_logdetail.logCategory);
		if (c != null)
			_show(el, c);
	}
	if ((el = _field("log_action")) != null) {
		c = _caption(g_log_action, g_logdetail.logAction);
		if (c != null)
			_show(el, c);
	}
	if ((el = _field("log_ipaddr")) != null) {
		v = g_logdetail.logIpAddr;
		if (_hasText(v))
			_show(el, String(v));
	}
	if ((el = _field("log_port")) != null) {
		v = g_logdetail.logPort;
		if (Number(v) > 0)
			_show(el, String(Number(v)));
	}
	if ((el = _field("log_filename")) != null) {
		v = g_logdetail.logFilename;
		if (_hasText(v))
			_show(el, String(v));
	}
	if ((el = _field("log_filepath")) != null) {
		v = g_logdetail.logFilepath;
		if (_hasText(v))
			_show(el, String(v));
	}
	if ((el = _field("log_filedesc")) != null) {
		v = g_logdetail.logFiledesc;
		if (_hasText(v))
			_show(el, String(v));
	}
}

function OnUnload()
{
	g_logdetail.Uninitialize();
}
