// What the console's controls share: checks of what a page hands over, and the shadow root
// in which a control is built inside the page's placeholder, so that the page's style sheet
// and the control's do not meet (as with the console's native controls).

import { hostError } from '../hostobject.js';

export function placeholderArg(el, member) {
  if (!el || typeof el !== 'object' || el.nodeType !== 1) {
    throw hostError(`${member}: the placeholder element is missing`);
  }
  return el;
}

export function arrayArg(a, member, what) {
  if (!Array.isArray(a)) throw hostError(`${member}: ${what} must be an array`);
  return a;
}

export function columnsArg(captions, widths, member) {
  arrayArg(captions, member, 'the column captions');
  arrayArg(widths, member, 'the column widths');
  if (captions.length !== widths.length || captions.length === 0) {
    throw hostError(`${member}: ${captions.length} column captions for ${widths.length} widths`);
  }
  return captions.map((c, i) => ({ caption: String(c), width: Math.max(0, Number(widths[i]) | 0) }));
}

// A clean shadow root in the placeholder, with the control's style sheet.
export function controlRoot(placeholder, css) {
  const root = placeholder.shadowRoot || placeholder.attachShadow({ mode: 'open' });
  root.replaceChildren();
  const style = placeholder.ownerDocument.createElement('style');
  style.textContent = css;
  root.appendChild(style);
  return root;
}

export function el(doc, tag, attrs = {}, text) {
  const e = doc.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) {
    if (k === 'class') e.className = v;
    else if (k === 'style') e.style.cssText = v;
    else e.setAttribute(k, v);
  }
  if (text !== undefined) e.textContent = text;
  return e;
}

// A control draws its text in the font of the page around it (its face and size, which each
// locale's style sheet sets), as the console's controls take the font of the window they sit
// in; the line height is the control's own.
export const BASE_CSS = `
:host { display: block; font-family: inherit; font-size: inherit; font-weight: normal; line-height: normal;
  color: #000; }
* { box-sizing: border-box; }
table, input, select, button { font: inherit; color: inherit; }
`;
