// Message catalogue: Japanese.
// Shared constants and every text the pages show in a message box.
// Stored in EUC-JP in the module; loaded by the pages that show messages.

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
var g_log_category = ["ファイアウォール開始", "ファイアウォール終了", "プログラム規則", "ネットワーク規則", "共有規則", "侵入遮断", "リアルタイム検知"];
var g_log_action = ["遮断", "許可", "検知", "削除", "削除失敗"];

// common
var ALERT_ERROR_FWINIT = "ファイアウォールプログラムの初期化に失敗しました。";
var ALERT_ALREADYEXISTS = "同一の規則があります。";
var ALERT_ADDRULE_ERROR = "ファイアウォール規則追加に失敗しました。";
var ALERT_EDITRULE_ERROR = "ファイアウォール規則修正に失敗しました。";
var ALERT_DELRULE_ERROR = "ファイアウォールの規則削除に失敗しました。";
var ALERT_DEL_RULE = "選択した規則を削除しますか？";
var ALERT_OVER_MAX_RULE = "許可される最大規則数を超過しました。";
var ALERT_EDITRULE_SELECT_ERROR = "項目を 1 つ選択してください。";

// netview.htm
var ALERT_SELECT_EDIT_PORT = "修正するポート規則を選択してください。";
var ALERT_SELECT_DEL_PORT = "削除するポート規則を選択してください。";
var ALERT_SELECT_EDIT_IP = "修正する IP 規則を選択してください。";
var ALERT_SELECT_DEL_IP = "削除する IP 規則を選択してください。";

// netaddip.htm
var ALERT_IP_NULL = "IP アドレスを入力してください。";
var ALERT_IP_INVALID = "正しくない IP アドレスです。";
var ALERT_IPSTART_NULL = "開始 IP アドレスを入力してください。";
var ALERT_IPSTART_INVALID = "開始 IP アドレスを誤って入力しました。";
var ALERT_IPEND_NULL = "終了 IP アドレスを 入力してください。";
var ALERT_IPEND_INVALID = "終了 IP アドレスを誤って入力しました。";
var ALERT_IP_BIG_START = "開始 IP アドレスは終了 IP アドレスより小さくなくてはいけません。";

// netaddport.htm
var ALERT_PORT = "ポート番号を入力してください。";
var ALERT_PORT_INVALID = "有効ではないポート番号です。入力できるポート範囲は 1 から 65534 までです。";
var ALERT_PROTOCOL = "プロトコルを選択してください。";

// appview.htm
var ALERT_SELECT_EDIT_APP = "修正するプログラム規則を選択してください。";
var ALERT_SELECT_DEL_APP = "削除するプログラム規則を選択してください。";

// appadd.htm
var ALERT_APPADD_NULL = "プログラム規則に追加するプログラムを選択してください。";
var ALERT_APPADD_FAIL = "プログラム規則を追加できません。";

// shaview.htm
var ALERT_SELECT_EDIT_SHA = "修正する共有規則を選択してください。";
var ALERT_SELECT_DEL_SHA = "削除する共有規則を選択してください。";
var ALERT_SELECT_DEL_FOLDER_SHA = "解除する共有フォルダを選択してください。";
var ALERT_DEL_FOLDER_SHA = "選択した共有フォルダを解除しますか？";

// shaadd.htm
var ALERT_SHAADD_LOCALIP = "このパソコンの IP アドレスは追加できません。";

// secview.htm
var ALERT_FORCE_LOW = "システム環境とのコンフリクト防止のため、KRX のセキュリティレベルを [低] に自動変更します。";
