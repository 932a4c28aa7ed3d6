// The network rules page (NETVIEW.HTM with js/netview.js) against the host double: the
// load steps in every locale, the unload, and Add with every result and failure code.
// Edit and Delete by selection, and the commands' guards: netview-select.test.mjs.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, openInParent, hostWith, fn } from '../lib/harness.mjs';
import { since, lastSeq, boxes, catalogue } from './net.mjs';

const open = (net = {}, locale = 'EN_US') => openPage(`${locale}/NETVIEW.HTM`, { host: hostWith({ netctrl: net }) });
const click = (p, handler) => p.page.click(`a[onclick^="${handler}()"]`);

describe('network rules page: load', () => {
  test('the placeholders: list boxes 100 px high across the page, one above the other, the command strips between', async () => {
    const p = await open();
    const box = (sel) => p.page.locator(sel).boundingBox();
    const port = await box('#div_portlist');
    const ip = await box('#div_iplist');
    const styles = await p.page.evaluate(() => [document.all.div_portlist.style.cssText, document.all.div_iplist.style.cssText]);
    assert.deepEqual(styles, [
      'margin-top: 3px; margin-bottom: 15px; height: 100px;',
      'margin-top: 3px; height: 100px;',
    ]);
    // Blocks of the frame's width, border included, so their right edge shows.
    const width = await p.page.evaluate(() => document.body.clientWidth);
    assert.equal(Math.round(port.x + port.width), width);
    assert.equal(Math.round(ip.x + ip.width), width);
    assert.ok(ip.y >= port.y + port.height + 15, 'the IP list stands below the port list');
    assert.equal(await p.page.locator('#div_portlist').getAttribute('class'), 'box_fw');
    const add = await box('a[onclick^="OnIpAdd()"]');
    assert.ok(add.y > port.y + port.height && add.y < ip.y, 'the IP commands stand between the lists');
    assert.deepEqual(await p.page.evaluate(() => ['scroll', 'leftmargin', 'topmargin', 'marginwidth', 'marginheight'].map((a) => document.body.getAttribute(a))), ['no', '0', '0', '0', '0']);
  });

  // [case, the member that throws, the calls of the controller that are made]
  const FAILS = [
    ['Initialize throws', 'Initialize', ['Initialize']],
    ['CreatePortList throws', 'CreatePortList', ['Initialize', 'SetTitle', 'CreatePortList']],
    ['Update throws', 'Update', ['Initialize', 'SetTitle', 'CreatePortList', 'CreateIPList', 'Update']],
  ];
  for (const [what, member, made] of FAILS) {
    test(`${what}: "[OnLoad] " and the description; the later steps are not done`, async () => {
      const p = await open({ [member]: fn({ throws: 'no list today' }) });
      assert.deepEqual(p.dialogs, [{ type: 'alert', message: '[OnLoad] no list today' }]);
      assert.deepEqual((await p.calls({ obj: 'netctrl' })).map((e) => e.member), made);
    });
  }

  test('unload: Uninitialize once, when the frame shows another page', async () => {
    const p = await openInParent('EN_US', 'NETVIEW.HTM', { host: hostWith({}) });
    await p.waitForFrame('frm_view', /netview\.htm$/i);
    const seq = await lastSeq(p);
    await p.eval(() => window.frames.frm_view.location.replace('about:blank'));
    await p.page.waitForFunction(() => window.__kx.journal.some((e) => e.type === 'unload' && e.from === 'netview.htm'));
    assert.deepEqual(await since(p, seq), ['call netctrl.Uninitialize']);
  });
});

describe('network rules page: Add', () => {
  // Add: [result, ErrorCode, catalogue key or null]. The codes are tested in this order.
  const ADDS = [
    [false, 183, 'ALERT_ALREADYEXISTS'],
    [false, 0x32a1e509, 'ALERT_OVER_MAX_RULE'],
    [false, 5, 'ALERT_ADDRULE_ERROR'],
    [false, 0, 'ALERT_ADDRULE_ERROR'],
    [true, 183, null],
    [undefined, 183, null], // only false is a failure
    [0, 183, null],
  ];
  for (const kind of ['Port', 'Ip']) {
    for (const [result, code, key] of ADDS) {
      test(`${kind} Add returning ${result} with ErrorCode ${code}: ${key || 'no message'}`, async () => {
        const p = await open({ [`On${kind}Add`]: fn({ returns: result }), ErrorCode: code });
        const seq = await lastSeq(p);
        await click(p, `On${kind}Add`);
        const shown = await boxes(p, seq);
        assert.deepEqual(shown, key ? [['netctrl', await catalogue(p.page, key), 0]] : []);
        assert.equal((await since(p, seq))[0], `call netctrl.On${kind}Add`);
      });
    }
  }
});
