// The page guard (js/common.js) in a real engine: a small page of the test
// includes the module's guard first, as every page does, and holds one
// element of each kind the guard tells apart. A listener on the window, which
// runs after the body's handlers, records whether each event's default action
// was cancelled, and then cancels every click itself so that a click the
// guard lets through does not navigate or open a window.

import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from '../lib/harness.mjs';

const FIXTURE = `<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">
<html><head><meta http-equiv="Content-Type" content="text/html; charset=en"><title>Kestrix</title></head>
<body>
<script type="text/javascript" src="js/common.js"></script>
<p id="para">Some ordinary page text that must not be selectable.</p>
<input type="text" id="txt" value="abcdef" size="20">
<input type="checkbox" id="chk">
<input type="radio" id="rad" name="r">
<select id="sel"><option>one</option><option>two</option></select>
<textarea id="area" rows="2" cols="20">multi line</textarea>
<a id="lnk" href="#lnk-target">a link</a>
<a id="imglnk" href="#img-target"><img id="img" src="img/btn_help.gif" width="24" height="24" style="background:#888"></a>
<a id="spanlnk" href="#span-target"><span id="span">span inside a link</span></a>
<script type="text/javascript">
window.__seen = [];
window.__marker = 'kept';
var kinds = ['keydown', 'click', 'contextmenu', 'selectstart', 'dragstart'];
for (var i = 0; i < kinds.length; i++) {
  window.addEventListener(kinds[i], function (e) {
    window.__seen.push({ type: e.type, target: e.target.id || e.target.tagName, key: e.keyCode,
      prevented: e.defaultPrevented });
    if (e.type === 'click') e.preventDefault();
  });
}
</script>
</body></html>`;

const NAME = 'EN_US/__GUARD__.HTM';

describe('page guard', () => {
  let p;
  before(async () => {
    p = await openPage(NAME, { fixtures: { [NAME]: FIXTURE }, host: false });
  });
  after(async () => {
    await p.close();
  });

  async function seen(type) {
    const all = await p.eval(() => {
      const s = window.__seen;
      window.__seen = [];
      return s;
    });
    return all.filter((e) => e.type === type);
  }

  async function focus(id) {
    await p.eval((el) => {
      if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
      if (el) document.getElementById(el).focus();
    }, id);
    await seen('any'); // clear
  }

  test('installs its five handlers on the body', async () => {
    const names = await p.eval(() => [
      document.body.oncontextmenu && document.body.oncontextmenu.name,
      document.body.onselectstart && document.body.onselectstart.name,
      document.body.onkeydown && document.body.onkeydown.name,
      document.body.onclick && document.body.onclick.name,
      document.body.ondragstart && document.body.ondragstart.name,
    ]);
    assert.deepEqual(names, [
      'common_contextmenu',
      'common_onselectstart',
      'common_onkeydown',
      'common_onclick',
      'common_ondragstart',
    ]);
  });

  // [where the focus is (null: the body), key, cancelled?]
  const KEYS = [
    [null, 'F5', true],
    [null, 'Control+F5', true],
    [null, 'Shift+F5', true],
    [null, 'Alt+F5', true],
    ['txt', 'F5', true],
    [null, 'Alt+ArrowLeft', true],
    [null, 'Alt+ArrowRight', true],
    ['txt', 'Alt+Home', true],
    [null, 'Control+n', true],
    [null, 'Control+r', true],
    [null, 'Control+Shift+N', true],
    [null, 'Control+Shift+R', true],
    ['txt', 'Control+n', true],
    [null, 'Control+p', false],
    [null, 'Control+f', false],
    ['txt', 'Control+a', false],
    [null, 'Backspace', true],
    ['lnk', 'Backspace', true],
    ['sel', 'Backspace', true],
    ['area', 'Backspace', true],
    ['txt', 'Backspace', false],
    ['chk', 'Backspace', false],
    ['rad', 'Backspace', false],
    [null, 'Enter', false],
    ['txt', 'x', false],
  ];

  for (const [where, key, cancelled] of KEYS) {
    test(`${key} on ${where || 'the body'} is ${cancelled ? 'suppressed' : 'left alone'}`, async () => {
      await focus(where);
      await p.page.keyboard.press(key);
      const downs = (await seen('keydown')).filter((e) => !['Control', 'Shift', 'Alt'].includes(e.target) && e.key >= 8);
      const last = downs[downs.length - 1];
      assert.ok(last, 'keydown reached the window');
      assert.equal(last.prevented, cancelled);
      assert.equal(await p.eval(() => window.__marker), 'kept', 'page not reloaded');
    });
  }

  test('Backspace in a text box edits the text; typing works', async () => {
    await p.eval(() => {
      const t = document.getElementById('txt');
      t.value = 'abcdef';
      t.focus();
      t.setSelectionRange(6, 6);
    });
    await p.page.keyboard.press('Backspace');
    await p.page.keyboard.type('Z');
    assert.equal(await p.eval(() => document.getElementById('txt').value), 'abcdeZ');
  });

  test('the right mouse button opens no menu, over text and over a text box', async () => {
    for (const id of ['para', 'txt', 'img']) {
      await p.page.click(`#${id}`, { button: 'right' });
      const ev = await seen('contextmenu');
      assert.equal(ev.length, 1, id);
      assert.equal(ev[0].prevented, true, id);
    }
  });

  // [element, modifiers, cancelled?]
  const CLICKS = [
    ['lnk', ['Shift'], true],
    ['img', ['Shift'], true],
    ['span', ['Shift'], false],
    ['para', ['Shift'], false],
    ['lnk', ['Control'], false],
    ['lnk', [], false],
    ['img', [], false],
  ];
  for (const [id, modifiers, cancelled] of CLICKS) {
    const what = `${modifiers.join('+') || 'plain'} click on ${id}`;
    test(`${what} is ${cancelled ? 'suppressed' : 'left alone'}`, async () => {
      await seen('any');
      const pages = p.page.context().pages().length;
      await p.page.click(`#${id}`, { modifiers });
      const ev = await seen('click');
      assert.equal(ev.length, 1);
      assert.equal(ev[0].target, id);
      assert.equal(ev[0].prevented, cancelled);
      assert.equal(p.page.context().pages().length, pages, 'no window opened');
    });
  }

  // Selection start, dispatched as the engine does when a selection begins.
  const SELECT = [
    ['txt', true],
    ['chk', true],
    ['para', false],
    ['sel', false],
    ['area', false],
    ['lnk', false],
  ];
  for (const [id, allowed] of SELECT) {
    test(`selection starting in ${id} is ${allowed ? 'allowed' : 'refused'}`, async () => {
      const prevented = await p.eval((el) => {
        const e = new Event('selectstart', { bubbles: true, cancelable: true });
        document.getElementById(el).dispatchEvent(e);
        return e.defaultPrevented;
      }, id);
      assert.equal(prevented, !allowed);
    });
  }

  test('dragging the mouse over page text selects nothing; inside a text box it selects', async () => {
    const box = async (id) => p.page.locator(`#${id}`).boundingBox();
    const drag = async (b) => {
      await p.page.mouse.move(b.x + 2, b.y + b.height / 2);
      await p.page.mouse.down();
      await p.page.mouse.move(b.x + b.width - 4, b.y + b.height / 2, { steps: 5 });
      await p.page.mouse.up();
    };
    await drag(await box('para'));
    assert.equal(await p.eval(() => String(window.getSelection())), '');
    await drag(await box('txt'));
    const sel = await p.eval(() => {
      const t = document.getElementById('txt');
      return t.selectionEnd - t.selectionStart;
    });
    assert.ok(sel > 0, 'text box selection works');
  });

  for (const id of ['img', 'lnk', 'para', 'txt']) {
    test(`drag start on ${id} is suppressed`, async () => {
      const prevented = await p.eval((el) => {
        const e = new Event('dragstart', { bubbles: true, cancelable: true });
        document.getElementById(el).dispatchEvent(e);
        return e.defaultPrevented;
      }, id);
      assert.equal(prevented, true);
    });
  }

  test('an image dragged with the mouse does not start a drag', async () => {
    const b = await p.page.locator('#img').boundingBox();
    await seen('any');
    await p.page.mouse.move(b.x + 5, b.y + 5);
    await p.page.mouse.down();
    await p.page.mouse.move(b.x + 80, b.y + 60, { steps: 8 });
    await p.page.mouse.up();
    const ev = await seen('dragstart');
    for (const e of ev) assert.equal(e.prevented, true);
  });
});
