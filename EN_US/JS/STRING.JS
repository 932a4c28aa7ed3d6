// Message catalogue: English (United States).
// Shared constants and every text the pages show in a message box.
// Stored in ASCII in the module; loaded by the pages that show messages.

// Message box types (the values of the Windows message box styles)
var MB_OK = 00000000;
var MB_OKCANCEL = 00000001;
var MB_ABORTRETRYIGNORE = 00000002;
var MB_YESNOCANCEL = 00000003;
var MB_YESNO = 00000004;
var MB_RETRYCANCEL = 00000005;

// Message box results (what ShowMsgBox returns)
var IDOK = 1;
var IDCANCEL = 2;
var IDABORT = 3;
var IDRETRY = 4;
var IDIGNORE = 5;
var IDYES = 6;
var IDNO = 7;

// Error codes read from ErrorCode after a failed host call
var ERROR_ALREADY_EXISTS = 183;
var VD_ERROR_SHAREADD_LOCALIP = 0x32A1E508;
var VD_ERROR_OVER_MAX_RULE = 0x32A1E509;

// logview.htm
var g_log_category = ["Enable Firewall", "Disable Firewall", "Program Rules", "Network Rules", "Sharing Rules", "Intrusion Prevention", "Real-time Detection"];
var g_log_action = ["Blocked", "Allowed", "Detected", "Deleted", "Deletion failed"];

// common
var ALERT_ERROR_FWINIT = "An error occurred while initializing the firewall program.";
var ALERT_ALREADYEXISTS = "The same rule already exists.";
var ALERT_ADDRULE_ERROR = "An error occurred while adding the firewall rule.";
var ALERT_EDITRULE_ERROR = "An error occurred while editing the firewall rule.";
var ALERT_DELRULE_ERROR = "An error occurred while deleting the firewall rule.";
var ALERT_DEL_RULE = "Are you sure you want to delete the selected rule?";
var ALERT_OVER_MAX_RULE = "The maximum number of rules has been exceeded.";
var ALERT_EDITRULE_SELECT_ERROR = "More than one rule has been selected. Select only one rule.";

// netview.htm
var ALERT_SELECT_EDIT_PORT = "Select a port rule to edit.";
var ALERT_SELECT_DEL_PORT = "Select a port rule to delete.";
var ALERT_SELECT_EDIT_IP = "Select an IP rule to edit.";
var ALERT_SELECT_DEL_IP = "Select an IP rule to delete.";

// netaddip.htm
var ALERT_IP_NULL = "Enter an IP address.";
var ALERT_IP_INVALID = "Invalid IP address.";
var ALERT_IPSTART_NULL = "Enter the starting IP address.";
var ALERT_IPSTART_INVALID = "Invalid starting IP address.";
var ALERT_IPEND_NULL = "Enter the ending IP address.";
var ALERT_IPEND_INVALID = "Invalid ending IP address.";
var ALERT_IP_BIG_START = "The starting IP address must be smaller than the ending IP address.";

// netaddport.htm
var ALERT_PORT = "Enter a port number.";
var ALERT_PORT_INVALID = "Invalid port number. Please enter a number between 1 and 65534.";
var ALERT_PROTOCOL = "Select a protocol.";

// appview.htm
var ALERT_SELECT_EDIT_APP = "Select a program rule to edit.";
var ALERT_SELECT_DEL_APP = "Select a program to delete.";

// appadd.htm
var ALERT_APPADD_NULL = "Select a program to add to the program rule.";
var ALERT_APPADD_FAIL = "Unable to add the program rule.";

// shaview.htm
var ALERT_SELECT_EDIT_SHA = "Select a sharing rule to edit.";
var ALERT_SELECT_DEL_SHA = "Select a sharing rule to delete.";
var ALERT_SELECT_DEL_FOLDER_SHA = "Select a shared folder to disable sharing.";
var ALERT_DEL_FOLDER_SHA = "Are you sure you want to disable sharing?";

// shaadd.htm
var ALERT_SHAADD_LOCALIP = "You cannot add your IP address to the sharing rule list.";

// secview.htm
var ALERT_FORCE_LOW = "To prevent a conflict with your system environment, the security level will be automatically changed to Low.";
