// The console's message boxes. The browser's alert and confirm are modal and synchronous,
// as the console's boxes are, so a page's call returns only once the user has answered.

import {
  MB_OK, MB_OKCANCEL, MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO, MB_RETRYCANCEL,
  IDOK, IDCANCEL, IDABORT, IDRETRY, IDYES, IDNO,
} from './constants.js';

// confirm's two buttons stand for the box's first and second choice.
const QUESTIONS = {
  [MB_OKCANCEL]: [IDOK, IDCANCEL],
  [MB_ABORTRETRYIGNORE]: [IDRETRY, IDABORT],
  [MB_YESNOCANCEL]: [IDYES, IDNO],
  [MB_YESNO]: [IDYES, IDNO],
  [MB_RETRYCANCEL]: [IDRETRY, IDCANCEL],
};

export function msgBox(host, text, type) {
  const shown = text === undefined || text === null ? '' : String(text);
  const t = Number(type) & 0xf;
  const w = host.shellWindow;
  host.noteMessageBox(shown, t);
  if (t === MB_OK || !(t in QUESTIONS)) {
    w.alert(shown);
    return IDOK;
  }
  const [yes, no] = QUESTIONS[t];
  return w.confirm(shown) ? yes : no;
}
