// The two network rule dialogs (NETADDPORT.HTM, NETADDIP.HTM) against the host double: the
// Cancel button and the close image each call OnCancel and nothing else.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, hostWith } from '../lib/harness.mjs';
import { since, lastSeq } from './net.mjs';

const DIALOGS = [['NETADDPORT.HTM', 'netaddport'], ['NETADDIP.HTM', 'netaddip']];
const WAYS = [['the Cancel button', '.btn a[onclick*="OnCancel"]'], ['the close image', 'img[src="img/btn_close.gif"]']];

for (const [page, kind] of DIALOGS) {
  for (const [what, selector] of WAYS) {
    test(`${page}: ${what} calls OnCancel and nothing else`, async () => {
      const p = await openPage(`EN_US/${page}`, { host: hostWith({}, kind) });
      const seq = await lastSeq(p);
      await p.page.click(selector);
      assert.deepEqual(await since(p, seq), ['call external.OnCancel']);
    });
  }
}
