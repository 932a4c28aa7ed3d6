// The Security Level page (SECVIEW.HTM with js/secview.js) against the host double, inside a
// small parent page that stands for the main window: its start and failures, and the
// presentation of every level in every locale. The forced-Low rule and the allow-outbound
// option: forcelow.test.mjs.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { fn, serve, LOCALES } from '../lib/harness.mjs';
import { open, shown, presentation, START, reports, writes } from './secview.mjs';

describe('security level page: start', () => {
  test('load: the host calls in order, then the level read is shown and reported', async () => {
    const tp = await open('EN_US', { SecLevel: 1 });
    const page = (await tp.journal()).filter((e) => e.from === 'secview.htm' && e.obj === 'secctrl');
    assert.deepEqual(page.map((e) => `${e.type} ${e.member}`), [
      'call Initialize', 'call SetTitle', 'call CreateSlider', 'call Update', 'get AllowOutbound',
      'get SecLevel', 'call IsForceLow', 'set OnLevelChange',
    ]);
    assert.deepEqual(page[0].args, ['[document secview.htm]']);
    assert.deepEqual(page[1].args, ['Kestrix']);
    assert.deepEqual(page[2].args, ['[DIV#div_seclevel]', ['High', 'Medium (Recommended)', 'Low']]);
    assert.equal(page[7].value, '[function OnLevelChange]');
    assert.deepEqual(await shown(tp), presentation('EN_US', 1));
    assert.deepEqual(await reports(tp), [1]);
    assert.deepEqual(tp.dialogs, []);
  });

  test('a failure at load is reported with the handler\'s name and leaves the callback unset', async () => {
    const tp = await open('EN_US', { CreateSlider: fn({ throws: 'no slider' }) });
    assert.deepEqual(tp.dialogs, [{ type: 'alert', message: '[OnLoad] no slider' }]);
    assert.deepEqual(await tp.callNames({ obj: 'secctrl' }), ['secctrl.Initialize', 'secctrl.SetTitle', 'secctrl.CreateSlider']);
    assert.deepEqual(await writes(tp, 'OnLevelChange'), []);
    assert.deepEqual(await shown(tp), START('EN_US'));
    assert.deepEqual(await reports(tp), []);
  });
});

describe('security level page: levels in every locale', () => {
  for (const locale of LOCALES) {
    test(`${locale}: levels 0, 1, 2 and 3 reported by the host`, async () => {
      const tp = await open(locale, { SecLevel: 2 });
      assert.deepEqual(await shown(tp), presentation(locale, 2));
      const captions = (await tp.calls({ member: 'CreateSlider' }))[0].args[1];
      const labels = await tp.child().evaluate(() =>
        [document.all.p_high.innerText, document.all.p_medium.innerText, document.all.p_low.innerText]);
      assert.equal(captions.length, 3);
      assert.equal(captions[0], labels[0]);
      assert.equal(captions[2], labels[2]);
      assert.ok(captions[1].startsWith(labels[1].trim().split(' ')[0]), `${captions[1]} / ${labels[1]}`);
      for (const level of [0, 1, 2, 0]) {
        await tp.invoke('secctrl', 'OnLevelChange', level);
        assert.deepEqual(await shown(tp), presentation(locale, level), `level ${level}`);
      }
      // An unknown level changes nothing on the page but is still reported.
      await tp.invoke('secctrl', 'OnLevelChange', 3);
      assert.deepEqual(await shown(tp), presentation(locale, 0));
      assert.deepEqual(await reports(tp), [2, 0, 1, 2, 0, 3]);
      assert.deepEqual(await writes(tp, 'SecLevel'), []);
      assert.deepEqual(tp.dialogs, []);
    });
  }

  test('every locale starts in the allow box\'s starting style while the level is unknown', async () => {
    for (const locale of LOCALES) {
      const tp = await open(locale, { SecLevel: 7 });
      try {
        assert.deepEqual(await shown(tp), START(locale), locale);
        assert.deepEqual(await reports(tp), [7]);
        assert.deepEqual(tp.errors, []);
      } finally {
        await tp.close();
      }
    }
  });

  test('layout: the level box, the slider placeholder and the allow box per locale', async () => {
    // [level box height, slider placeholder width, allow box width or null for the full width]
    const LAYOUT = {
      EN_US: [203, 46, 400], ES_LA: [203, 46, null], PT_BR: [203, 46, null], JP_JP: [245, 44, 384], KO_KR: [203, 44, null],
    };
    for (const locale of LOCALES) {
      const tp = await open(locale, { SecLevel: 0 });
      try {
        const got = await tp.child().evaluate(() => {
          const cs = (e) => getComputedStyle(e);
          const box = document.all.div_seclevel.parentNode.parentNode;
          return {
            box: parseFloat(cs(box).height),
            slider: parseFloat(cs(document.all.div_seclevel).width),
            sliderHeight: parseFloat(cs(document.all.div_seclevel).height),
            allow: parseFloat(cs(document.all.div_allow).width),
            // the introduction, a label, a description line, a warning, the option's caption
            fonts: [document.body.getElementsByTagName('div')[0], document.all.p_high, document.all.div_high.firstElementChild.firstElementChild,
              document.all.div_low.getElementsByTagName('td')[1], document.all.span_allow]
              .map((e) => `${cs(e).fontSize} ${cs(e).fontFamily}`),
            body: `${cs(document.body).fontSize} ${cs(document.body).fontFamily}`,
          };
        });
        const [height, slider, allow] = LAYOUT[locale];
        assert.equal(got.box, height, `${locale} level box`);
        assert.equal(got.slider, slider, `${locale} slider`);
        assert.equal(got.sliderHeight, 97, `${locale} slider`);
        if (allow) assert.equal(got.allow, allow, `${locale} allow box`);
        const font = ['JP_JP', 'KO_KR'].includes(locale) ? got.body : '11px Tahoma';
        assert.deepEqual(got.fonts, Array(5).fill(font), `${locale} fonts`);
      } finally {
        await tp.close();
      }
    }
  });
});

describe('security level page: a missing element', () => {
  test('one element of a group missing: the level change ends without a word to the main window', async () => {
    const srv = await serve();
    const real = await (await fetch(srv.url('EN_US/SECVIEW.HTM'))).text();
    for (const id of ['div_medium', 'p_low', 'span_allow']) {
      const page = real.replace(`id="${id}"`, 'id="gone"');
      assert.notEqual(page, real, id);
      const tp = await open('EN_US', { SecLevel: 1 }, { fixtures: { 'EN_US/SECVIEW.HTM': page } });
      try {
        await tp.invoke('secctrl', 'OnLevelChange', 2);
        assert.deepEqual(await reports(tp), [], id);
        const blocks = await tp.child().evaluate(() =>
          ['div_high', 'div_low'].map((b) => document.all[b].style.display));
        assert.deepEqual(blocks, ['none', 'none'], id);
        assert.deepEqual(tp.dialogs, [], id);
        // the callback was still installed at load
        assert.deepEqual(await writes(tp, 'OnLevelChange'), ['[function OnLevelChange]'], id);
      } finally {
        await tp.close();
      }
    }
  });
});
