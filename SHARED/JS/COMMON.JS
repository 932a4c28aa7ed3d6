// Page guard, the first script of every page.
//
// The console shows its pages in an embedded browser, and they must behave
// like the windows of a desktop program: no context menu, no refresh, no new
// window, no step back in the history, no text selection outside input
// fields, no dragging, no shift-click on links. The handlers are installed on
// the body, which the events of every element reach by bubbling. The guard
// keeps no state and calls nothing of the host.
//
// The engine may also be a current one in which the key code of an event
// cannot be overwritten: there the cancel flag and the false result stop the
// key as well.

function common_contextmenu()
{
	return false;
}

function common_onselectstart()
{
	var e = window.event;

	if (e && e.srcElement && e.srcElement.tagName == "INPUT")
		return true;
	return false;
}

function common_onkeydown()
{
	var e = window.event;

	if (!e)
		return;

	// F5 with or without modifiers: refresh
	if (e.keyCode == 116) {
		try {
			e.keyCode = 0;
		} catch (x) {
			// read-only key code: the cancel below is enough
		}
		e.returnValue = false;
		return false;
	}

	// Alt with any key: history and menu keys
	if (e.altKey) {
		e.returnValue = false;
		return false;
	}

	// Ctrl+N (new window) and Ctrl+R (refresh)
	if (e.ctrlKey && (e.keyCode == 78 || e.keyCode == 82)) {
		e.returnValue = false;
		return false;
	}

	// Backspace outside an input field: step back in the history
	if (e.keyCode == 8) {
		if (e.srcElement && e.srcElement.tagName != "INPUT") {
			e.returnValue = false;
			return false;
		}
	}
}

function common_onclick()
{
	var e = window.event;
	var tag;

	if (e && e.srcElement && e.shiftKey) {
		tag = e.srcElement.tagName;
		if (tag == "A" || tag == "IMG") {
			e.returnValue = false;
			return false;
		}
	}
}

function common_ondragstart()
{
	var e = window.event;

	if (e)
		e.returnValue = false;
	return false;
}

document.body.oncontextmenu = common_contextmenu;
document.body.onselectstart = common_onselectstart;
document.body.onkeydown = common_onkeydown;
document.body.onclick = common_onclick;
document.body.ondragstart = common_ondragstart;
