// The security level slider: three positions, High at the top and Low at the bottom. The
// user's moves are reported through onMove; set() moves it without a report.

import { controlRoot, el, BASE_CSS } from './common.js';

const CSS = BASE_CSS + `
:host { display: block; }
.slider { position: relative; display: flex; height: 100%; justify-content: center; }
input { -webkit-appearance: none; appearance: none; writing-mode: vertical-lr; direction: ltr;
  height: 100%; width: 24px; margin: 0; background: transparent; cursor: pointer; }
input::-webkit-slider-runnable-track { width: 4px; background: #e4e9ef; border: 1px solid #8a9bb0;
  border-radius: 2px; }
input::-webkit-slider-thumb { -webkit-appearance: none; appearance: none; width: 22px; height: 11px;
  margin-left: -10px; border: 1px solid #325991; border-radius: 2px;
  background: linear-gradient(#ffffff, #d5dfeb); }
input:focus-visible { outline: 1px dotted #000; }
.ticks { position: absolute; top: 5px; bottom: 5px; left: calc(50% - 20px); width: 6px;
  display: flex; flex-direction: column; justify-content: space-between; pointer-events: none; }
.ticks i { display: block; height: 1px; background: #8a9bb0; }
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
    const ticks = el(doc, 'div', { class: 'ticks' });
    for (let i = 0; i < 3; i++) ticks.appendChild(el(doc, 'i'));
    box.append(ticks, this.input);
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
