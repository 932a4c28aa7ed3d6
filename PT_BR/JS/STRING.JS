// Message catalogue: Portuguese (Brazil).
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
var g_log_category = ["Ativar Firewall", "Desativar Firewall", "Regras de programas", "Regras de rede", "Regras de compartilhamento", "Prevenção contra invasão", "Detecção em tempo real"];
var g_log_action = ["Bloqueado", "Permitido", "Detectado", "Excluído", "Falha na exclusão"];

// common
var ALERT_ERROR_FWINIT = "Ocorreu um erro ao inicializar o programa de firewall.";
var ALERT_ALREADYEXISTS = "A mesma regra já existe.";
var ALERT_ADDRULE_ERROR = "Ocorreu um erro ao adicionar a regra de firewall";
var ALERT_EDITRULE_ERROR = "Ocorreu um erro ao editar a regra de firewall.";
var ALERT_DELRULE_ERROR = "Ocorreu um erro ao excluir a regra de firewall.";
var ALERT_DEL_RULE = "Tem certeza de que deseja excluir a regra selecionada?";
var ALERT_OVER_MAX_RULE = "O número máximo de regras foi excedido. ";
var ALERT_EDITRULE_SELECT_ERROR = "Mais de uma regra foi selecionada. Selecione apenas uma regra.";

// netview.htm
var ALERT_SELECT_EDIT_PORT = "Selecione uma regra de porta para editar.";
var ALERT_SELECT_DEL_PORT = "Selecione uma regra de porta para excluir.";
var ALERT_SELECT_EDIT_IP = "Selecione uma regra de IP para editar.";
var ALERT_SELECT_DEL_IP = "Selecione uma regra de IP para excluir.";

// netaddip.htm
var ALERT_IP_NULL = "Insira um endereço IP.";
var ALERT_IP_INVALID = "Endereço IP inválido.";
var ALERT_IPSTART_NULL = "Insira o endereço IP inicial.";
var ALERT_IPSTART_INVALID = "Endereço IP inicial inválido.";
var ALERT_IPEND_NULL = "Insira o endereço IP final.";
var ALERT_IPEND_INVALID = "Endereço IP final inválido.";
var ALERT_IP_BIG_START = "O endereço IP inicial deve ser menor que o endereço IP final.";

// netaddport.htm
var ALERT_PORT = "Insira um número de porta.";
var ALERT_PORT_INVALID = "Número da porta inválido. Insira um número entre 1 e 65534.";
var ALERT_PROTOCOL = "Selecione um protocolo.";

// appview.htm
var ALERT_SELECT_EDIT_APP = "Selecione uma regra de programa para editar.";
var ALERT_SELECT_DEL_APP = "Selecione um programa para excluir.";

// appadd.htm
var ALERT_APPADD_NULL = "Selecione um programa para adicionar à regra de programa.";
var ALERT_APPADD_FAIL = "Não é possível adicionar a regra de programa.";

// shaview.htm
var ALERT_SELECT_EDIT_SHA = "Selecione uma regra de compartilhamento para editar.";
var ALERT_SELECT_DEL_SHA = "Selecione uma regra de compartilhamento para excluir.";
var ALERT_SELECT_DEL_FOLDER_SHA = "Selecione uma pasta compartilhada para desativar o compartilhamento.";
var ALERT_DEL_FOLDER_SHA = "Tem certeza de que deseja desativar o compartilhamento?";

// shaadd.htm
var ALERT_SHAADD_LOCALIP = "Você não pode adicionar seu endereço IP à lista de regras de compartilhamento..";

// secview.htm
var ALERT_FORCE_LOW = "Para evitar conflito com o ambiente do seu sistema, o nível de segurança será automaticamente alterado para Baixo.";
