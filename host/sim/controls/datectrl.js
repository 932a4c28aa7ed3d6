// The console's date picker: the date written as the system of the console's language
// writes a short date; the arrow keys move it by a day.

import { controlRoot, el, BASE_CSS } from './common.js';

const CSS = BASE_CSS + `
input { width: 100%; height: 100%; border: 1px solid #7f9db9; font: inherit; padding: 0 2px; }
`;

// Short date orders by language: the order of the parts and the separator.
const FORMATS = {
  EN: { order: ['m', 'd', 'y'], sep: '/' },
  ES: { order: ['d', 'm', 'y'], sep: '/' },
  PT: { order: ['d', 'm', 'y'], sep: '/' },
  JP: { order: ['y', 'm', 'd'], sep: '/' },
  KO: { order: ['y', 'm', 'd'], sep: '-' },
};

function formatOf(locale) {
  return FORMATS[String(locale || '').slice(0, 2).toUpperCase()] || FORMATS.EN;
}

// `d` written in the locale's short date ('06/15/2009', '15/06/2009', '2009/06/15').
export function formatDate(d, locale) {
  const f = formatOf(locale);
  const p = (n) => String(n).padStart(2, '0');
  const part = { y: String(d.getFullYear()), m: p(d.getMonth() + 1), d: p(d.getDate()) };
  return f.order.map((k) => part[k]).join(f.sep);
}

// The day a text in the locale's short date (or as YYYY-MM-DD) names, or null.
export function parseDate(text, locale) {
  let f = formatOf(locale);
  if (/^\s*\d{4}-\d{1,2}-\d{1,2}\s*$/.test(String(text || ''))) f = { order: ['y', 'm', 'd'] };
  const parts = String(text || '').trim().split(/[/.-]/);
  if (parts.length !== 3 || !parts.every((x) => /^\d{1,4}$/.test(x))) return null;
  const v = {};
  f.order.forEach((k, i) => {
    v[k] = Number(parts[i]);
  });
  const d = new Date(v.y, v.m - 1, v.d);
  return d.getFullYear() === v.y && d.getMonth() === v.m - 1 && d.getDate() === v.d ? d : null;
}

export class DateControl {
  // locale: the console's locale folder ('JP_JP'), which says how the date is written.
  constructor(placeholder, date, locale = 'EN_US') {
    const doc = placeholder.ownerDocument;
    const root = controlRoot(placeholder, CSS);
    this.locale = locale;
    this.input = el(doc, 'input', { part: 'date', required: '', spellcheck: 'false', autocomplete: 'off' });
    root.appendChild(this.input);
    this.fallback = date;
    this._show(date);
    this.input.addEventListener('keydown', (e) => {
      if (e.key !== 'ArrowUp' && e.key !== 'ArrowDown') return;
      e.preventDefault();
      const d = this.date;
      this._show(new Date(d.getFullYear(), d.getMonth(), d.getDate() + (e.key === 'ArrowUp' ? 1 : -1)));
    });
    // a date typed in another way is written back as the locale writes it, once it names a day
    this.input.addEventListener('change', () => {
      const d = parseDate(this.input.value, this.locale);
      if (d) this._show(d);
    });
  }

  _show(d) {
    this.input.value = formatDate(d, this.locale);
  }

  // The date shown; the one it was created with while the field names no day.
  get date() {
    return parseDate(this.input.value, this.locale) || this.fallback;
  }
}
