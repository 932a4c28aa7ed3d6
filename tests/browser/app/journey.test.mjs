// Program rules in the preview (the console simulator): a user adds a program rule from the
// installed programs and sees it in the list, changes it to Block, deletes two rules at once,
// picks a program through Browse, and meets the rule limit and a duplicate program.

/* global g_rule_name_sel -- the page's own globals, named in functions that run in the page */

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { openPreview, mainReady, windowFrame, waitFor, callNames, hostLog, PATIENCE_MS } from '../journeys/preview.mjs';

// The program rules page in the main window's frame, once its list is filled.
async function appView(tp) {
  const main = await mainReady(tp);
  const inner = await waitFor('the program rules page', () => {
    const f = main.childFrames()[0];
    return f && /\/appview\.htm$/i.test(f.url()) ? f : null;
  });
  await inner.locator('#div_applist tr[data-key]').first().waitFor({ timeout: PATIENCE_MS });
  return inner;
}

// The rows of a list control in a placeholder: [[cell, ...], ...].
function rows(frame, placeholder) {
  return frame.locator(`#${placeholder} tr[data-key]`).evaluateAll((trs) =>
    trs.map((tr) => Array.from(tr.cells, (td) => td.textContent)),
  );
}

function row(frame, placeholder, name) {
  return frame.locator(`#${placeholder} tr[data-key]`, { hasText: name }).first();
}

async function dialog(tp, page) {
  const f = await waitFor(page, () => windowFrame(tp, 'dialog', page));
  await f.waitForLoadState('load');
  await waitFor(`${page} loaded`, () => f.evaluate(() => document.readyState === 'complete').catch(() => false));
  return f;
}

const gone = (tp, page) => waitFor(`${page} closed`, () => !windowFrame(tp, 'dialog', page));

describe('preview: program rules', () => {
  test('add a rule from the installed programs, edit it to Block, delete two', async () => {
    const tp = await openPreview('locale=EN_US&level=0');
    const view = await appView(tp);
    const before = await rows(view, 'div_applist');
    assert.equal(before.some(([n]) => n === 'Mozilla Firefox'), false);

    // Add: choose Mozilla Firefox in the list, Allow, OK
    await view.click('a[onclick^="OnAdd()"]');
    const add = await dialog(tp, 'appadd.htm');
    await row(add, 'div_appaddlist', 'Mozilla Firefox').click();
    assert.equal(await add.evaluate(() => document.all.rule_name.innerText), 'Mozilla Firefox');
    await add.click('.w420_bt a[onclick^="OnOk()"]');
    await gone(tp, 'appadd.htm');
    await waitFor('the new rule', async () => (await rows(view, 'div_applist')).length === before.length + 1);
    assert.deepEqual((await rows(view, 'div_applist')).find(([n]) => n === 'Mozilla Firefox'), ['Mozilla Firefox', 'Allow']);

    // Edit: the one selected rule, to Block
    await row(view, 'div_applist', 'Mozilla Firefox').click();
    await view.click('a[onclick^="OnEdit()"]');
    const edit = await dialog(tp, 'appedit.htm');
    assert.deepEqual(
      await edit.evaluate(() => ['app_name', 'app_file', 'app_version', 'app_company'].map((id) => document.all[id].innerText)),
      ['Mozilla Firefox', 'firefox.exe', '3.6.13', 'Mozilla Corporation'],
    );
    assert.equal(await edit.evaluate(() => document.all.rule_action.value), '0');
    await edit.selectOption('select[name=rule_action]', '1');
    await edit.click('.w420_bt a[onclick^="OnOk()"]');
    await gone(tp, 'appedit.htm');
    await waitFor('Block in the list', async () =>
      (await rows(view, 'div_applist')).some(([n, a]) => n === 'Mozilla Firefox' && a === 'Block'));

    // Delete two: one question, both gone
    await row(view, 'div_applist', 'Internet Explorer').click();
    await row(view, 'div_applist', 'Mozilla Firefox').click({ modifiers: ['Control'] });
    await view.click('a[onclick^="OnDel()"]');
    await waitFor('two rules deleted', async () => (await rows(view, 'div_applist')).length === before.length - 1);
    const left = (await rows(view, 'div_applist')).map(([n]) => n);
    assert.equal(left.includes('Internet Explorer') || left.includes('Mozilla Firefox'), false);
    assert.deepEqual(tp.dialogs.map((d) => [d.type, d.message]), [
      ['confirm', 'Are you sure you want to delete the selected rule?'],
    ]);

    const names = await callNames(tp);
    for (const n of ['appctrl.OnAdd', 'appadd.CheckValidAppName', 'appadd.OnOk', 'appctrl.OnEdit', 'appedit.OnOk', 'appctrl.OnDel']) {
      assert.ok(names.includes(n), `${n} in the call log`);
    }
    const written = await hostLog(tp, { object: 'appedit', member: 'RuleAction', how: 'set' });
    assert.deepEqual(written.map((e) => e.args), [['1']]); // the call log keeps arguments as text
    assert.deepEqual(tp.errors, []);
    assert.deepEqual(await tp.eval(() => window.__kestrixHost.scriptErrors), []);
  });

  test('Browse picks a program file; a program with a rule is refused and the dialog stays', async () => {
    const tp = await openPreview('locale=EN_US&level=0', {
      onDialog: (d) => (d.type === 'prompt' ? 'C:\\Tools\\netcat.exe' : true),
    });
    const view = await appView(tp);
    await view.click('a[onclick^="OnAdd()"]');
    const add = await dialog(tp, 'appadd.htm');
    // a program that has a rule already
    await row(add, 'div_appaddlist', 'Internet Explorer').click();
    await add.click('.w420_bt a[onclick^="OnOk()"]');
    await waitFor('the refusal', () => tp.dialogs.length === 1);
    assert.deepEqual(tp.dialogs[0], { type: 'alert', message: 'The same rule already exists.' });
    assert.ok(windowFrame(tp, 'dialog', 'appadd.htm'), 'the dialog stays open');
    assert.equal(await add.evaluate(() => g_rule_name_sel), 'Internet Explorer');

    // Browse: the console's chooser reports the picked file's program
    await add.click('a[onclick^="g_appadd.OnFind()"]');
    await waitFor('the chooser', () => tp.dialogs.length === 2);
    assert.equal(tp.dialogs[1].type, 'prompt');
    assert.equal(await add.evaluate(() => document.all.rule_name.innerText), 'netcat');
    await add.click('.w420_bt a[onclick^="OnOk()"]');
    await gone(tp, 'appadd.htm');
    await waitFor('netcat in the list', async () => (await rows(view, 'div_applist')).some(([n]) => n === 'netcat'));
  });

  test('at the rule limit Add is refused with the network-rules controller\'s message', async () => {
    const tp = await openPreview('locale=EN_US&level=0');
    const view = await appView(tp);
    await tp.eval(() => {
      const m = window.__kestrixHost.model;
      m.setOption('maxRules', m.apps.length);
    });
    await view.click('a[onclick^="OnAdd()"]');
    await waitFor('the message', () => tp.dialogs.length === 1);
    assert.deepEqual(tp.dialogs[0], { type: 'alert', message: 'The maximum number of rules has been exceeded.' });
    assert.equal(windowFrame(tp, 'dialog', 'appadd.htm'), undefined);
    const boxes = (await hostLog(tp, { member: 'ShowMsgBox' })).map((e) => e.object);
    assert.deepEqual(boxes, ['netctrl']);
  });
});
