// Program rules page: the program list of the program-rules controller, its
// Add, Edit and Delete commands, and the file hash option. The page's
// configuration (dialog pages, column captions and widths, action captions)
// is declared inside the list placeholder.

function OnLoad()
{
	var hash;

	try {
		g_appctrl.Initialize(document);
		g_appctrl.SetTitle(document.title);
		g_appctrl.AppAddPage = g_appadd_page;
		g_appctrl.AppEditPage = g_appedit_page;
		g_appctrl.CreateAppList(document.all["div_applist"], g_applist_cols, g_applist_widths);
		g_appctrl.Update(g_applist_rules);

		// any non-zero value is on; the box starts unticked
		hash = g_appctrl.FileHashOption;
		if (hash != null && hash != 0)
			document.all["chk_hash"].checked = true;
	} catch (e) {
		_error("[OnLoad] " + _description(e));
	}
}

function OnUnload()
{
	try {
		g_appctrl.Uninitialize();
	} catch (e) {
		_error("[OnUnload] " + _description(e));
	}
}

function OnAdd()
{
	try {
		if (g_appctrl.OnAdd() !== false)
			return;

		// the network-rules controller shows the two messages of a failed add
		if (g_appctrl.ErrorCode == VD_ERROR_OVER_MAX_RULE)
			g_netctrl.ShowMsgBox(ALERT_OVER_MAX_RULE, MB_OK);
		else
			g_netctrl.ShowMsgBox(ALERT_ADDRULE_ERROR, MB_OK);
	} catch (e) {
		_error("[OnAdd] " + _description(e));
	}
}

function OnEdit()
{
	var count;

	try {
		count = g_appctrl.SelectedCount;
		if (count <= 0) {
			g_appctrl.ShowMsgBox(ALERT_SELECT_EDIT_APP, MB_OK);
			return;
		}
		if (count > 1) {
			g_appctrl.ShowMsgBox(ALERT_EDITRULE_SELECT_ERROR, MB_OK);
			return;
		}
		g_appctrl.OnEdit();
	} catch (e) {
		_error("[OnEdit] " + _description(e));
	}
}

function OnDel()
{
	try {
		if (g_appctrl.SelectedCount <= 0) {
			g_appctrl.ShowMsgBox(ALERT_SELECT_DEL_APP, MB_OK);
			return;
		}
		// one question for every selected rule
		if (g_appctrl.ShowMsgBox(ALERT_DEL_RULE, MB_YESNO) == IDYES)
			g_appctrl.OnDel();
	} catch (e) {
		_error("[OnDel] " + _description(e));
	}
}

// The check box's click: it already shows its new state.
function OnFileHash(obj)
{
	try {
		if (obj.checked)
			g_appctrl.FileHashOption = 1;
		else
			g_appctrl.FileHashOption = 0;
	} catch (e) {
		_error("[OnFileHash] " + _description(e));
	}
}
