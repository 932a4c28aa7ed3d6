// The console's IP address input: four fields of up to three digits and the dots between
// them, in the width of its placeholder. "." or a third digit moves to the next field.
// Each field is at least three digits wide and the dots take no more room than their glyph,
// so that a full address ("255.255.255.255") shows whole in the narrowest placeholder a page
// gives (91 px in the PT_BR IP rule dialog); a wider placeholder shares its room among the
// four fields.

import { controlRoot, el, BASE_CSS } from './common.js';

const CSS = BASE_CSS + `
.ip { display: flex; align-items: center; width: 100%; border: 1px solid #7f9db9;
  background: #fff; height: 18px; padding: 0 1px; }
.ip.disabled { background: #ebebe4; }
input { flex: 1 1 3ch; min-width: 3ch; width: 3ch; border: 0; text-align: center; font: inherit; padding: 0;
  outline: none; background: transparent; }
span { flex: none; padding: 0; }
`;

export class IpControl {
  constructor(placeholder, value = '') {
    const doc = placeholder.ownerDocument;
    const root = controlRoot(placeholder, CSS);
    this.box = el(doc, 'div', { class: 'ip', part: 'ip' });
    this.fields = [];
    for (let i = 0; i < 4; i++) {
      if (i) this.box.appendChild(el(doc, 'span', {}, '.'));
      const f = el(doc, 'input', { type: 'text', maxlength: '3', part: 'octet', 'aria-label': `octet ${i + 1}` });
      f.addEventListener('input', () => {
        f.value = f.value.replace(/[^0-9]/g, '');
        if (f.value.length === 3 && i < 3) this.fields[i + 1].focus();
      });
      f.addEventListener('keydown', (e) => {
        if (e.key === '.' && i < 3) {
          e.preventDefault();
          this.fields[i + 1].focus();
          this.fields[i + 1].select();
        }
      });
      this.fields.push(f);
      this.box.appendChild(f);
    }
    root.appendChild(this.box);
    this.value = value;
  }

  // "" when every field is empty; otherwise the four fields joined with dots as typed.
  get value() {
    const parts = this.fields.map((f) => f.value);
    return parts.every((p) => p === '') ? '' : parts.join('.');
  }

  set value(v) {
    const parts = String(v || '').split('.');
    this.fields.forEach((f, i) => {
      f.value = parts[i] || '';
    });
  }

  set disabled(d) {
    this.fields.forEach((f) => {
      f.disabled = !!d;
    });
    this.box.classList.toggle('disabled', !!d);
  }
}
