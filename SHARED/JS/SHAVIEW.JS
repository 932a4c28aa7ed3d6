// Sharing rules page: the sharing rule list (add, edit, delete) and the list
// of shared folders (disable sharing). The bootstrap fetches the controllers
// and calls OnLoad and OnUnload. Some questions and the add failures are
// shown through the network-rules controller.

function OnLoad()
{
	try {
		g_shactrl.Initialize(document);
		g_shactrl.SetTitle(document.title);
		g_shactrl.ShaAddPage = g_shaadd_page;
		g_shactrl.CreateShareList(document.all["div_sharelist"], g_sharelist_cols, g_sharelist_widths);
		g_shactrl.CreateFolderList(document.all["div_folderlist"], g_folderlist_cols, g_folderlist_widths);
		g_shactrl.Update(g_sharelist_actions);
	} catch (e) {
		_error("[OnLoad] " + _description(e));
	}
}

function OnUnload()
{
	try {
		g_shactrl.Uninitialize();
	} catch (e) {
		_error("[OnUnload] " + _description(e));
	}
}

function OnAdd()
{
	try {
		// false is a failed add; a cancelled dialog answers otherwise and shows nothing
		if (g_shactrl.OnShareAdd() === false) {
			if (g_shactrl.ErrorCode == VD_ERROR_OVER_MAX_RULE)
				g_netctrl.ShowMsgBox(ALERT_OVER_MAX_RULE, MB_OK);
			else
				g_netctrl.ShowMsgBox(ALERT_ADDRULE_ERROR, MB_OK);
		}
	} catch (e) {
		_error("[OnAdd] " + _description(e));
	}
}

function OnEdit()
{
	var n;

	try {
		n = g_shactrl.GetSelectedRuleCount();
		if (n <= 0) {
			g_shactrl.ShowMsgBox(ALERT_SELECT_EDIT_SHA, 0);
			return;
		}
		if (n > 1) {
			g_shactrl.ShowMsgBox(ALERT_EDITRULE_SELECT_ERROR, MB_OK);
			return;
		}
		g_shactrl.OnShareEdit();
	} catch (e) {
		_error("[OnEdit] " + _description(e));
	}
}

// Deletes every selected rule at once, after one question.
function OnDel()
{
	var n;

	try {
		n = g_shactrl.GetSelectedRuleCount();
		if (n <= 0) {
			g_shactrl.ShowMsgBox(ALERT_SELECT_DEL_SHA, 0);
			return;
		}
		if (g_netctrl.ShowMsgBox(ALERT_DEL_RULE, MB_YESNO) != IDYES)
			return;
		g_shactrl.OnShareDel();
	} catch (e) {
		_error("[OnDel] " + _description(e));
	}
}

// Stops sharing the selected folders; the rule list's selection plays no part.
function OnBlockFolder()
{
	var n;

	try {
		n = g_shactrl.GetSelectedFolderCount();
		if (n <= 0) {
			g_shactrl.ShowMsgBox(ALERT_SELECT_DEL_FOLDER_SHA, 0);
			return;
		}
		if (g_netctrl.ShowMsgBox(ALERT_DEL_FOLDER_SHA, MB_YESNO) != IDYES)
			return;
		g_shactrl.OnBlockFolder();
	} catch (e) {
		_error("[OnBlockFolder] " + _description(e));
	}
}
