// Message catalogue: Spanish (Latin America).
// Shared constants and every text the pages show in a message box.
// Stored in windows-1252 in the module; loaded by the pages that show messages.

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
var g_log_category = ["Activar Firewall", "Desactivar Firewall", "Reglas del programa", "NReglas de la red", "Reglas para compartir", "Prevención de intrusiones", "Detección en tiempo real"];
var g_log_action = ["Bloqueado", "Permitido", "Detectado", "Eliminado", "Error al eliminar"];

// common
var ALERT_ERROR_FWINIT = "Se produjo un error al inicializar el firewall.";
var ALERT_ALREADYEXISTS = "Esa regla ya existe.";
var ALERT_ADDRULE_ERROR = "Se produjo un error al añadir la regla del firewall.";
var ALERT_EDITRULE_ERROR = "Se produjo un error al editar la regla del firewall.";
var ALERT_DELRULE_ERROR = "Se produjo un error al eliminar la regla del firewall.";
var ALERT_DEL_RULE = "¿Está seguro(a) de que desea eliminar la regla seleccionada?";
var ALERT_OVER_MAX_RULE = "Se ha excedido la cantidad máxima de reglas. ";
var ALERT_EDITRULE_SELECT_ERROR = "Se ha seleccionado más de una regla. Seleccione sólo una regla.";

// netview.htm
var ALERT_SELECT_EDIT_PORT = "Seleccione una regla de puerto para editar.";
var ALERT_SELECT_DEL_PORT = "Seleccione una regla de puerto para eliminar.";
var ALERT_SELECT_EDIT_IP = "Seleccione una regla de IP para editar.";
var ALERT_SELECT_DEL_IP = "Seleccione una regla de IP para eliminar.";

// netaddip.htm
var ALERT_IP_NULL = "Ingrese una dirección IP.";
var ALERT_IP_INVALID = "Dirección IP no válida.";
var ALERT_IPSTART_NULL = "Ingrese la dirección IP inicial.";
var ALERT_IPSTART_INVALID = "Dirección IP inicial no válida..";
var ALERT_IPEND_NULL = "Ingrese la dirección IP final.";
var ALERT_IPEND_INVALID = "Dirección IP final no válida.";
var ALERT_IP_BIG_START = "La dirección IP inicial debe ser inferior a la dirección IP final.";

// netaddport.htm
var ALERT_PORT = "Ingrese un número de puerto.";
var ALERT_PORT_INVALID = "Número de puerto no válido. Ingrese un número entre 1 y 65534.";
var ALERT_PROTOCOL = "Seleccione un protocolo.";

// appview.htm
var ALERT_SELECT_EDIT_APP = "Seleccione una regla de programa para editar.";
var ALERT_SELECT_DEL_APP = "Seleccione un programa para eliminar.";

// appadd.htm
var ALERT_APPADD_NULL = "Seleccione un programa para añadir a la regla de programa.";
var ALERT_APPADD_FAIL = "No se puede añadir la regla de programa.";

// shaview.htm
var ALERT_SELECT_EDIT_SHA = "Seleccione una regla de compartir para editar.";
var ALERT_SELECT_DEL_SHA = "Seleccione una regla de compartir para eliminar.";
var ALERT_SELECT_DEL_FOLDER_SHA = "Seleccione una carpeta compartida para desactivar la opción de compartir.";
var ALERT_DEL_FOLDER_SHA = "¿Está seguro(a) de que desea desactivar la opción de compartir?";

// shaadd.htm
var ALERT_SHAADD_LOCALIP = "No puede añadir su dirección IP a la lista de reglas de compartir.";

// secview.htm
var ALERT_FORCE_LOW = "Para evitar conflictos con el entorno del sistema, el nivel de seguridad automáticamente cambia a Bajo.";
