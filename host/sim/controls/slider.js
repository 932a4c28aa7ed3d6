// The security level slider: three positions, High at the top and Low at the bottom. The
// user's moves are reported through onMove; set() moves it without a report.

import { controlRoot, el, BASE_CSS } from './common.js';

const CSS = BASE_CSS + `
:host { display: block; }
.slider { display: flex; height: 100%; justify-content: center; }
input { writing-mode: vertical-lr; direction: ltr; height: 100%; width: 26px; margin: 0;
  accent-color: #325991; cursor: pointer; }
input:disabled { cursor: default; }
`;

export class LevelSlider {
  constructor(placeholder, captions, onMove) {
    const doc = placeholder.ownerDocument;
    this.captions = captions;
    this.onMove = onMove;
    const root = controlRoot(placeholder, CSS);
    const box = el(doc, 'div', { class: 'slider' });
    this.input = el(doc, 'input', { type: 'range', min: '0', max: '2', step: '1', part: 'slider' });
    this.input.style.minHeight = '60px';
    box.appendChild(this.input);
    root.appendChild(box);
    this.last = null;
    this.input.addEventListener('input', () => {
      const level = Number(this.input.value);
      if (level === this.last) return;
      this.last = level;
      this._label();
      this.onMove(level);
    });
  }

  set(level) {
    if (level >= 0 && level <= 2) {
      this.input.value = String(level);
      this.last = level;
      this._label();
    }
  }

  _label() {
    const t = this.captions[this.last];
    this.input.setAttribute('aria-valuetext', t === undefined ? String(this.last) : String(t));
    this.input.title = this.input.getAttribute('aria-valuetext');
  }
}
