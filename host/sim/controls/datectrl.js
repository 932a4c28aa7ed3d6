// The console's date picker.

import { controlRoot, el, BASE_CSS } from './common.js';

const CSS = BASE_CSS + `
input { width: 100%; height: 100%; border: 1px solid #7f9db9; font: inherit; padding: 0 2px; }
`;

function isoDate(d) {
  const p = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}`;
}

export class DateControl {
  constructor(placeholder, date) {
    const doc = placeholder.ownerDocument;
    const root = controlRoot(placeholder, CSS);
    this.input = el(doc, 'input', { type: 'date', part: 'date', required: '' });
    root.appendChild(this.input);
    this.fallback = date;
    this.input.value = isoDate(date);
  }

  // The date shown; the one it was created with while the field is cleared.
  get date() {
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(this.input.value);
    return m ? new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])) : this.fallback;
  }
}
