// Journeys through the preview with the console simulator: a sharing rule added, refused,
// edited and deleted; a folder no longer shared; the intrusion prevention list, and its tab
// gone when the console no longer offers it.

/* global ALERT_ADDRULE_ERROR, ALERT_ALREADYEXISTS, ALERT_DEL_FOLDER_SHA, ALERT_DEL_RULE, ALERT_OVER_MAX_RULE, ALERT_SELECT_DEL_FOLDER_SHA, ALERT_SHAADD_LOCALIP -- the page's own globals, named in functions that run in the page */

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { openPreview, mainReady, clickTab, windowFrame, waitFor, hostLog } from '../journeys/preview.mjs';

async function tabPage(main, n, re) {
  await clickTab(main, n);
  await waitFor(`the page of tab ${n}`, async () => {
    const f = main.childFrames()[0];
    return f && re.test(f.url()) && (await f.evaluate(() => document.readyState === 'complete').catch(() => false));
  });
  return main.childFrames()[0];
}

function rows(frame, list) {
  return frame.locator(`#${list} tr[part=row]`).allInnerTexts();
}

function cells(frame, list) {
  return rows(frame, list).then((rs) => rs.map((r) => r.split('\t').map((c) => c.trim())));
}

async function waitRows(frame, list, test, what) {
  return waitFor(what, async () => {
    const r = await cells(frame, list);
    return test(r) ? r : null;
  });
}

async function openDialog(tp) {
  const dlg = await waitFor('the sharing rule dialog', () => windowFrame(tp, 'dialog', 'shaadd.htm'));
  await waitFor('the dialog loaded', () => dlg.evaluate(() => document.readyState === 'complete').catch(() => false));
  await waitFor('the address control', () => dlg.locator('#div_ip input').count());
  return dlg;
}

async function typeAddress(dlg, ip) {
  const parts = ip.split('.');
  for (let i = 0; i < 4; i++) await dlg.locator('#div_ip input').nth(i).fill(parts[i]);
}

const ok = (dlg) => dlg.locator('.btn a').nth(0).click();
const dialogOpen = (tp) => !!windowFrame(tp, 'dialog', 'shaadd.htm');

describe('preview: sharing rules', () => {
  test('EN_US: add a rule (own address and duplicate refused), edit it, delete it', async () => {
    const tp = await openPreview('locale=EN_US&level=0');
    const main = await mainReady(tp);
    const sha = await tabPage(main, 2, /shaview\.htm$/);
    await waitRows(sha, 'div_sharelist', (r) => r.length === 2, 'the seeded rules');
    const texts = await sha.evaluate(() => ({ local: ALERT_SHAADD_LOCALIP, dup: ALERT_ALREADYEXISTS }));

    // add: this computer's address, then an address that has a rule, then a new one
    await sha.locator('a', { hasText: 'Add' }).click();
    let dlg = await openDialog(tp);
    assert.deepEqual(await dlg.evaluate(() => [document.all.title_add.style.display, document.all.rule_action.value]), ['', '1']);
    await typeAddress(dlg, '192.168.0.2');
    await ok(dlg);
    await typeAddress(dlg, '192.168.0.20');
    await ok(dlg);
    assert.deepEqual(tp.dialogs.map((d) => d.message), [texts.local, texts.dup]);
    assert.ok(dialogOpen(tp), 'the dialog stays open after a refusal');
    await typeAddress(dlg, '10.1.2.3');
    await dlg.selectOption('select[name=rule_action]', '0');
    await ok(dlg);
    await waitFor('the dialog closed', () => !dialogOpen(tp));
    let r = await waitRows(sha, 'div_sharelist', (x) => x.length === 3, 'the new rule');
    assert.deepEqual(r[2], ['10.1.2.3', 'Block']);

    // edit: Block preselected, changed to Allow; the rule is not a duplicate of itself
    await sha.locator('#div_sharelist tr[part=row]').nth(2).click();
    await sha.locator('a', { hasText: 'Edit' }).click();
    dlg = await openDialog(tp);
    assert.deepEqual(
      await dlg.evaluate(() => [document.all.title_edit.style.display, document.all.title_add.style.display, document.all.rule_action.value]),
      ['', 'none', '0'],
    );
    await dlg.selectOption('select[name=rule_action]', '1');
    await ok(dlg);
    await waitFor('the dialog closed', () => !dialogOpen(tp));
    r = await waitRows(sha, 'div_sharelist', (x) => x[2] && x[2][1] === 'Allow', 'the edited rule');
    assert.deepEqual(r.map((x) => x[0]), ['192.168.0.20', '192.168.0.66', '10.1.2.3']);

    // delete it after one question
    await sha.locator('#div_sharelist tr[part=row]').nth(2).click();
    await sha.locator('a', { hasText: 'Delete' }).click();
    r = await waitRows(sha, 'div_sharelist', (x) => x.length === 2, 'the rule deleted');
    assert.equal(tp.dialogs.length, 3);
    assert.equal(tp.dialogs[2].type, 'confirm');
    assert.deepEqual(await sha.evaluate(() => ALERT_DEL_RULE), tp.dialogs[2].message);
    assert.deepEqual(tp.errors, []);
    assert.deepEqual(await tp.eval(() => window.__kestrixHost.scriptErrors), []);
  });

  test('the rule limit: Add refused before the dialog, and a store refused with its code', async () => {
    const tp = await openPreview('locale=EN_US&level=0');
    const main = await mainReady(tp);
    const sha = await tabPage(main, 2, /shaview\.htm$/);
    await waitRows(sha, 'div_sharelist', (r) => r.length === 2, 'the seeded rules');
    const texts = await sha.evaluate(() => ({ max: ALERT_OVER_MAX_RULE, add: ALERT_ADDRULE_ERROR }));

    // the dialog opens, then the table fills before OK
    await sha.locator('a', { hasText: 'Add' }).click();
    const dlg = await openDialog(tp);
    await tp.eval(() => window.__kestrixHost.model.setOption('maxRules', 2));
    await typeAddress(dlg, '10.9.9.9');
    await ok(dlg);
    assert.deepEqual(tp.dialogs.map((d) => d.message), [`${texts.add}\n errorcode=849470729`]);
    assert.ok(dialogOpen(tp));
    await dlg.locator('.btn a').nth(1).click();
    await waitFor('the dialog closed', () => !dialogOpen(tp));

    // the table is full: the page's own message, through the network-rules controller
    await sha.locator('a', { hasText: 'Add' }).click();
    await waitFor('the message', () => tp.dialogs.length === 2);
    assert.equal(tp.dialogs[1].message, texts.max);
    assert.ok(!dialogOpen(tp));
    const box = (await hostLog(tp, { member: 'ShowMsgBox' })).map((e) => e.object);
    assert.deepEqual(box, ['shaadd', 'netctrl']);
    assert.equal((await cells(sha, 'div_sharelist')).length, 2);
  });

  test('JP_JP: stop sharing a folder; the rule selection plays no part', async () => {
    const tp = await openPreview('locale=JP_JP&level=0');
    const main = await mainReady(tp);
    const sha = await tabPage(main, 2, /shaview\.htm$/);
    await waitRows(sha, 'div_folderlist', (r) => r.length === 2, 'the shared folders');
    const link = sha.locator('a[onclick^="OnBlockFolder"]');
    await sha.locator('#div_sharelist tr[part=row]').nth(0).click();
    await link.click();
    const texts = await sha.evaluate(() => [ALERT_SELECT_DEL_FOLDER_SHA, ALERT_DEL_FOLDER_SHA]);
    assert.deepEqual(tp.dialogs.map((d) => d.message), [texts[0]]);
    await sha.locator('#div_folderlist tr[part=row]', { hasText: 'Public' }).click();
    await link.click();
    const r = await waitRows(sha, 'div_folderlist', (x) => x.length === 1, 'the folder gone');
    assert.deepEqual(r, [['Music', 'D:\\Media\\Music']]);
    assert.deepEqual(tp.dialogs.map((d) => [d.type, d.message]), [['alert', texts[0]], ['confirm', texts[1]]]);
    assert.equal((await cells(sha, 'div_sharelist')).length, 2);
  });
});

describe('preview: intrusion prevention', () => {
  test('the list with the page captions, a category without one shown as an empty cell; the tab goes with OptUseIps', async () => {
    const tp = await openPreview('locale=EN_US&level=0&ips=1');
    let main = await mainReady(tp);
    const ips = await tabPage(main, 3, /ipsview\.htm$/);
    const r = await waitRows(ips, 'div_ipslist', (x) => x.length >= 7, 'the intrusion prevention rules');
    const byName = Object.fromEntries(r.map((x) => [x[0], x.slice(1, 3)]));
    assert.deepEqual(byName.Blaster, ['Enabled', 'Worm']);
    assert.deepEqual(byName.Sasser, ['Disabled', 'Worm']);
    assert.deepEqual(byName.Probe, ['Disabled', 'Unknown']);
    assert.deepEqual(byName['Nimda.E'], ['Enabled', 'Worm']);
    // every rule of the console's own list has a category the page names
    assert.ok(r.every((x) => x[2] !== ''), JSON.stringify(r));
    // a category newer than the page's captions (6 and on) is left empty, never a bare number
    await tp.page.evaluate(() => {
      const m = window.__kestrixHost.model;
      m.add('ipsRules', { name: 'Future.A', enabled: true, category: 9, description: 'A category newer than the page' });
      m.add('ipsRules', { name: 'Future.B', enabled: false, category: 6, description: 'Just past the last caption' });
    });
    const more = await waitRows(ips, 'div_ipslist', (x) => x.length === r.length + 2, 'the two new rules');
    const after = Object.fromEntries(more.map((x) => [x[0], x.slice(1, 3)]));
    assert.deepEqual([after['Future.A'], after['Future.B']], [['Enabled', ''], ['Disabled', '']]);
    assert.deepEqual(tp.dialogs, []);

    await tp.page.locator('#opt-ips').uncheck();
    await waitFor('the console reopened', async () => {
      const m = windowFrame(tp, 'main');
      return m && m !== main && (await m.evaluate(() => document.readyState === 'complete').catch(() => false));
    });
    main = windowFrame(tp, 'main');
    assert.equal(await main.evaluate(() => document.all.menu_ips.style.display), 'none');
    assert.deepEqual(tp.errors, []);
  });
});
