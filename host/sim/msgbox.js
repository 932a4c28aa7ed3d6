// The console's message boxes. The browser's alert and confirm are modal and synchronous,
// as the console's boxes are, so a page's call returns only once the user has answered.
// While the browser's box is up, the shell also draws the box in the console's look over
// the window in front, with the rest of the desktop dimmed (showModal), and the call log
// keeps a drawing of it with the button pressed.

import {
  MB_OK, MB_OKCANCEL, MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO, MB_RETRYCANCEL,
  IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO,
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
  const box = host.noteMessageBox(shown, t);
  const modal = box ? showModal(host, box) : null;
  let answer;
  try {
    if (t === MB_OK || !(t in QUESTIONS)) {
      w.alert(shown);
      answer = IDOK;
    } else {
      const [yes, no] = QUESTIONS[t];
      answer = w.confirm(shown) ? yes : no;
    }
  } finally {
    if (modal) modal.remove();
  }
  if (box && host.messageBoxAnswered) host.messageBoxAnswered(box, answer);
  return answer;
}

// The buttons of each box type, left to right, by their result codes.
export const BUTTONS = {
  [MB_OK]: [IDOK],
  [MB_OKCANCEL]: [IDOK, IDCANCEL],
  [MB_ABORTRETRYIGNORE]: [IDABORT, IDRETRY, IDIGNORE],
  [MB_YESNOCANCEL]: [IDYES, IDNO, IDCANCEL],
  [MB_YESNO]: [IDYES, IDNO],
  [MB_RETRYCANCEL]: [IDRETRY, IDCANCEL],
};

// Button captions as the system of each language writes them; English for any other.
const CAPTIONS = {
  en: { [IDOK]: 'OK', [IDCANCEL]: 'Cancel', [IDABORT]: 'Abort', [IDRETRY]: 'Retry', [IDIGNORE]: 'Ignore', [IDYES]: 'Yes', [IDNO]: 'No' },
  es: { [IDOK]: 'Aceptar', [IDCANCEL]: 'Cancelar', [IDABORT]: 'Anular', [IDRETRY]: 'Reintentar', [IDIGNORE]: 'Omitir', [IDYES]: 'S\u00ed', [IDNO]: 'No' },
  pt: { [IDOK]: 'OK', [IDCANCEL]: 'Cancelar', [IDABORT]: 'Anular', [IDRETRY]: 'Repetir', [IDIGNORE]: 'Ignorar', [IDYES]: 'Sim', [IDNO]: 'N\u00e3o' },
  ja: { [IDOK]: 'OK', [IDCANCEL]: '\u30ad\u30e3\u30f3\u30bb\u30eb', [IDABORT]: '\u4e2d\u6b62(A)', [IDRETRY]: '\u518d\u8a66\u884c(R)', [IDIGNORE]: '\u7121\u8996(I)', [IDYES]: '\u306f\u3044(Y)', [IDNO]: '\u3044\u3044\u3048(N)' },
  ko: { [IDOK]: '\ud655\uc778', [IDCANCEL]: '\ucde8\uc18c', [IDABORT]: '\uc911\ub2e8(A)', [IDRETRY]: '\ub2e4\uc2dc \uc2dc\ub3c4(R)', [IDIGNORE]: '\ubb34\uc2dc(I)', [IDYES]: '\uc608(Y)', [IDNO]: '\uc544\ub2c8\uc694(N)' },
};
const LANGUAGE = { ES: 'es', PT: 'pt', JP: 'ja', KO: 'ko' };

export function buttonCaption(locale, id) {
  const lang = LANGUAGE[String(locale || '').slice(0, 2).toUpperCase()] || 'en';
  return CAPTIONS[lang][id] || CAPTIONS.en[id] || String(id);
}

// A message box drawn as the console shows it: caption, the text (line breaks kept), the
// buttons of its type; `answer` marks the button pressed. The text goes in as text, never
// as markup. box: { title, text, type, locale, answer }.
export function drawMessageBox(doc, box) {
  const el = doc.createElement('div');
  el.className = 'msgbox';
  el.setAttribute('role', 'img');
  el.setAttribute('aria-label', `message box: ${box.text}`);
  const bar = doc.createElement('div');
  bar.className = 'msgbox-bar';
  const caption = doc.createElement('span');
  caption.textContent = box.title || 'Kestrix';
  const close = doc.createElement('span');
  close.className = 'msgbox-close';
  close.textContent = '\u00d7';
  bar.append(caption, close);
  const body = doc.createElement('div');
  body.className = 'msgbox-body';
  // The pages ask for no icon (no MB_ICON... bits), so the box shows none.
  const text = doc.createElement('div');
  text.className = 'msgbox-text';
  text.textContent = box.text;
  body.append(text);
  const buttons = doc.createElement('div');
  buttons.className = 'msgbox-buttons';
  for (const id of BUTTONS[box.type] || BUTTONS[MB_OK]) {
    const b = doc.createElement('span');
    b.className = 'msgbox-button' + (box.answer === id ? ' pressed' : '');
    b.dataset.result = String(id);
    b.textContent = buttonCaption(box.locale, id);
    buttons.appendChild(b);
  }
  el.append(bar, body, buttons);
  return el;
}

// Draws `box` as the console's modal box over the window in front (centred on it, above
// every window, the desktop under a veil) until remove() is called. Where it stood is kept
// on the box (`shownOver`: the window's id and both rectangles) for those who check it.
export function showModal(host, box) {
  const layer = host.windows && host.windows.layer;
  if (!layer || !layer.ownerDocument) return null;
  const doc = layer.ownerDocument;
  const veil = doc.createElement('div');
  veil.className = 'msgbox-modal';
  veil.style.zIndex = String(host.windows.z + 1000);
  const el = drawMessageBox(doc, box);
  el.setAttribute('role', 'alertdialog');
  veil.appendChild(el);
  layer.appendChild(veil);
  const top = host.windows.top();
  const room = layer.getBoundingClientRect();
  const r = el.getBoundingClientRect();
  let x = (room.width - r.width) / 2;
  let y = (room.height - r.height) / 3;
  if (top) {
    x = top.x + (top.width - r.width) / 2;
    y = top.y + ((top.height || 0) - r.height) / 2;
  }
  x = Math.max(0, Math.min(x, room.width - r.width));
  y = Math.max(0, Math.min(y, room.height - r.height));
  el.style.left = `${Math.round(x)}px`;
  el.style.top = `${Math.round(y)}px`;
  const drawn = el.getBoundingClientRect();
  box.shownOver = {
    window: top ? top.id : null,
    box: { x: drawn.left, y: drawn.top, width: drawn.width, height: drawn.height },
    windowBox: top ? (() => {
      const b = top.el.getBoundingClientRect();
      return { x: b.left, y: b.top, width: b.width, height: b.height };
    })() : null,
    z: Number(veil.style.zIndex),
  };
  return { el: veil, remove: () => veil.remove() };
}
