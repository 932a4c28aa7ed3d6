// What the Security Level page's tests share: the page inside a small parent page with the
// host double, what the page shows of a level, and the page in the preview's main window.

import { openInParent, hostWith } from '../lib/harness.mjs';
import { tabs, waitFor } from '../journeys/preview.mjs';

// Top margin of the allow box, per locale: before a level is shown, and at High, Medium, Low.
export const MARGIN = {
  EN_US: { start: 42, level: [57, 26, 42] },
  ES_LA: { start: 32, level: [57, 11, 42] },
  PT_BR: { start: 32, level: [57, 26, 42] },
  JP_JP: { start: 0, level: [18, 18, 34] },
  KO_KR: { start: 0, level: [18, 18, 34] },
};

export const BLOCKS = ['div_high', 'div_medium', 'div_low'];
export const LABELS = ['p_high', 'p_medium', 'p_low'];
const GREY = 'rgb(172, 168, 153)';
const DARK = 'rgb(68, 68, 68)';
const BLACK = 'rgb(0, 0, 0)';

export function open(locale, sec = {}, options = {}) {
  return openInParent(locale, 'SECVIEW.HTM', { host: hostWith({ secctrl: sec }), ...options });
}

// What the page shows: which description, which label bold, and the allow box's style.
export function shown(tp) {
  return tp.child().evaluate(([blocks, labels]) => {
    const all = document.all;
    const box = getComputedStyle(all.div_allow);
    return {
      block: blocks.filter((id) => getComputedStyle(all[id]).display !== 'none'),
      bold: labels.filter((id) => Number(getComputedStyle(all[id]).fontWeight) >= 700),
      boxColor: box.color,
      margin: parseFloat(box.marginTop),
      disabled: all.checkbox_allow.disabled,
      checked: all.checkbox_allow.checked,
      caption: getComputedStyle(all.span_allow).color,
    };
  }, [BLOCKS, LABELS]);
}

export function presentation(locale, level) {
  return {
    block: [BLOCKS[level]],
    bold: [LABELS[level]],
    boxColor: level === 2 ? GREY : DARK,
    margin: MARGIN[locale].level[level],
    disabled: level === 2,
    checked: false,
    caption: level === 2 ? GREY : BLACK,
  };
}

export const START = (locale) => ({
  block: [], bold: [], boxColor: GREY, margin: MARGIN[locale].start, disabled: false, checked: false, caption: GREY,
});

export async function reports(tp) {
  return (await tp.journal({ type: 'parent' })).map((e) => e.args[0]);
}

export async function writes(tp, member) {
  return (await tp.journal({ type: 'set', obj: 'secctrl', member })).map((e) => e.value);
}

// --- in the preview ---------------------------------------------------------------------------

export const enabled = async (main) => (await tabs(main)).map((t) => !t.disabled);
export const ALL = [true, true, true, true, true];
export const LOW = [false, false, false, false, true];

// The Security Level page in the main window's frame, once its slider is there.
export async function secPage(main) {
  await waitFor('secview.htm', () => /\/secview\.htm$/.test(main.childFrames()[0].url()));
  const inner = main.childFrames()[0];
  await waitFor('the slider', () => inner.locator('#div_seclevel input[type=range]').count());
  return inner;
}

export function shownBlock(inner) {
  return inner.evaluate(() =>
    ['div_high', 'div_medium', 'div_low'].filter((id) => document.all[id].style.display !== 'none'));
}
