// Values the console and the pages exchange: message box types and results, error codes,
// security levels, rule actions and protocol / address kinds.

export const MB_OK = 0;
export const MB_OKCANCEL = 1;
export const MB_ABORTRETRYIGNORE = 2;
export const MB_YESNOCANCEL = 3;
export const MB_YESNO = 4;
export const MB_RETRYCANCEL = 5;

export const IDOK = 1;
export const IDCANCEL = 2;
export const IDABORT = 3;
export const IDRETRY = 4;
export const IDIGNORE = 5;
export const IDYES = 6;
export const IDNO = 7;

export const ERROR_ACCESS_DENIED = 5;
export const ERROR_INVALID_PARAMETER = 87;
export const ERROR_ALREADY_EXISTS = 183;
export const VD_ERROR_SHAREADD_LOCALIP = 0x32a1e508;
export const VD_ERROR_OVER_MAX_RULE = 0x32a1e509;
// Code of the add program rule dialog: a rule for the chosen program exists already.
export const ERROR_APPADD_ALREADYEXISTS = 0x32843001;

export const SECLEVEL_HIGH = 0;
export const SECLEVEL_MEDIUM = 1;
export const SECLEVEL_LOW = 2;
export const SECLEVEL_NAMES = ['High', 'Medium', 'Low'];

// Program rules store Allow as 0; port, IP and sharing rules store Allow (pass) as 1.
export const APP_ALLOW = 0;
export const APP_BLOCK = 1;
export const IPRULE_BLOCK = 0;
export const IPRULE_PASS = 1;

export const PROTOCOL_TCP = 1;
export const PROTOCOL_UDP = 2;

export const ADDR_SINGLE = 2;
export const ADDR_RANGE = 3;

// The error codes the pages know, by name (the fault panel offers them).
export const ERROR_CODES = Object.freeze({
  ERROR_ACCESS_DENIED,
  ERROR_INVALID_PARAMETER,
  ERROR_ALREADY_EXISTS,
  VD_ERROR_SHAREADD_LOCALIP,
  VD_ERROR_OVER_MAX_RULE,
  ERROR_APPADD_ALREADYEXISTS,
});

// An ErrorCode as typed: a name of ERROR_CODES, a decimal number or 0x and hexadecimal
// digits (a name followed by its number, as the panel lists them, is the name). Returns the
// number, or null for anything else.
export function errorCodeOf(text) {
  const t = String(text ?? '').trim();
  const name = /^([A-Z_][A-Z0-9_]*)\b/i.exec(t);
  if (name && Object.hasOwn(ERROR_CODES, name[1].toUpperCase())) return ERROR_CODES[name[1].toUpperCase()];
  if (/^0x[0-9a-f]{1,8}$/i.test(t)) return parseInt(t, 16);
  if (/^\d{1,10}$/.test(t) && Number(t) <= 0xffffffff) return Number(t);
  return null;
}

// Result names for the call log and the control panel.
export const MSGBOX_RESULT_NAMES = {
  1: 'IDOK', 2: 'IDCANCEL', 3: 'IDABORT', 4: 'IDRETRY', 5: 'IDIGNORE', 6: 'IDYES', 7: 'IDNO',
};
