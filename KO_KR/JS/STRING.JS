// Message catalogue: Korean.
// Shared constants and every text the pages show in a message box.
// Stored in EUC-KR in the module; loaded by the pages that show messages.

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
var g_log_category = ["방화벽 시작", "방화벽 종료", "프로그램 규칙", "네트워크 규칙", "공유 규칙", "침입 차단", "실시간 탐지"];
var g_log_action = ["차단", "허용", "탐지", "삭제", "삭제 실패"];

// common
var ALERT_ERROR_FWINIT = "방화벽 프로그램 초기화 오류입니다.";
var ALERT_ALREADYEXISTS = "동일한 규칙이 있습니다.";
var ALERT_ADDRULE_ERROR = "방화벽 규칙 추가 오류입니다.";
var ALERT_EDITRULE_ERROR = "방화벽 규칙 수정 오류입니다.";
var ALERT_DELRULE_ERROR = "방화벽 규칙 삭제 오류입니다.";
var ALERT_DEL_RULE = "선택한 규칙을 삭제하겠습니까?";
var ALERT_OVER_MAX_RULE = "허용된 최대 규칙 개수를 넘었습니다.";
var ALERT_EDITRULE_SELECT_ERROR = "하나의 항목을 선택하십시오.";

// netview.htm
var ALERT_SELECT_EDIT_PORT = "수정할 포트 규칙을 선택하십시오.";
var ALERT_SELECT_DEL_PORT = "삭제할 포트 규칙을 선택하십시오.";
var ALERT_SELECT_EDIT_IP = "수정할 IP 규칙을 선택하십시오.";
var ALERT_SELECT_DEL_IP = "삭제할 IP 규칙을 선택하십시오.";

// netaddip.htm
var ALERT_IP_NULL = "IP 주소를 입력하십시오.";
var ALERT_IP_INVALID = "잘못된 IP 주소입니다.";
var ALERT_IPSTART_NULL = "시작 IP 주소를 입력하십시오.";
var ALERT_IPSTART_INVALID = "시작 IP 주소를 잘못 입력했습니다.";
var ALERT_IPEND_NULL = "종료 IP 주소를 입력하십시오.";
var ALERT_IPEND_INVALID = "종료 IP 주소를 잘못 입력했습니다.";
var ALERT_IP_BIG_START = "시작 IP 주소는 종료 IP 주소 보다 작아야 합니다.";

// netaddport.htm
var ALERT_PORT = "포트 번호를 입력하십시오.";
var ALERT_PORT_INVALID = "유효하지 않은 포트 번호입니다. 입력할 수 있는 포트 범위는 1부터 65534까지 입니다.";
var ALERT_PROTOCOL = "프로토콜을 선택하십시오.";

// appview.htm
var ALERT_SELECT_EDIT_APP = "수정할 프로그램 규칙을 선택하십시오.";
var ALERT_SELECT_DEL_APP = "삭제할 프로그램 규칙을 선택하십시오.";

// appadd.htm
var ALERT_APPADD_NULL = "프로그램 규칙에 추가할 프로그램을 선택하십시오.";
var ALERT_APPADD_FAIL = "프로그램 규칙을 추가할 수 없습니다.";

// shaview.htm
var ALERT_SELECT_EDIT_SHA = "수정할 공유 규칙을 선택하십시오.";
var ALERT_SELECT_DEL_SHA = "삭제할 공유 규칙을 선택하십시오.";
var ALERT_SELECT_DEL_FOLDER_SHA = "해제할 공유 폴더를 선택하십시오.";
var ALERT_DEL_FOLDER_SHA = "선택한 공유 폴더를 해제하겠습니까?";

// shaadd.htm
var ALERT_SHAADD_LOCALIP = "내 컴퓨터의 IP 주소는 추가할 수 없습니다.";

// secview.htm
var ALERT_FORCE_LOW = "PC 환경과의 충돌 예방을 위해 KRX의 보안 수준을 낮음으로 자동 변경합니다.";
