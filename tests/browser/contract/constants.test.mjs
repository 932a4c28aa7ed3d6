// The values the console and the pages exchange are kept once for the simulator, in
// host/sim/constants.js, and the module's catalogues define the same values for the pages
// (the verify rule of the catalogues holds each to the layout of the skin tool). Every number
// that a catalogue source defines (the message box types and results, the error codes) is the
// simulator's constant of the same name, and each message box constant of the simulator is
// one a catalogue defines.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';
import { INVENTORY } from '../lib/inventory.mjs';
import * as constants from '../../../host/sim/constants.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

// The source of a catalogue of a locale: the locale's own copy, or the shared one.
function sourceOf(locale, file) {
  const own = path.join(REPO, locale, file);
  return fs.existsSync(own) ? own : path.join(REPO, INVENTORY.sharedSource, file);
}

// The numbers a catalogue source defines: { MB_OK: 0, ... }.
function numbersOf(file) {
  const sandbox = vm.createContext({});
  vm.runInContext(fs.readFileSync(file, 'utf8'), sandbox, { filename: file });
  return Object.fromEntries(Object.entries(sandbox).filter(([, v]) => typeof v === 'number'));
}

const CATALOGUES = INVENTORY.files
  .filter((f) => f.catalogue)
  .flatMap((f) => Object.keys(f.in).map((locale) => sourceOf(locale, f.path)));

test('every number of every catalogue is the simulator constant of that name', () => {
  assert.ok(CATALOGUES.length > 0, 'the inventory names no catalogue');
  for (const file of CATALOGUES) {
    const numbers = numbersOf(file);
    assert.ok(Object.keys(numbers).length > 0, `${file}: no numbers`);
    for (const [name, value] of Object.entries(numbers)) {
      assert.equal(constants[name], value, `${path.relative(REPO, file)}: ${name}`);
    }
  }
});

test('every message box constant of the simulator is defined by the catalogues', () => {
  const defined = new Set(CATALOGUES.flatMap((file) => Object.keys(numbersOf(file))));
  const boxes = Object.keys(constants).filter((n) => /^(MB_[A-Z]+|ID[A-Z]+)$/.test(n) && typeof constants[n] === 'number');
  assert.ok(boxes.includes('MB_YESNO') && boxes.includes('IDNO'), boxes.join());
  assert.deepEqual(boxes.filter((n) => !defined.has(n)), []);
});

test('the call log names every message box result', () => {
  const results = Object.keys(constants).filter((n) => /^ID[A-Z]+$/.test(n));
  assert.deepEqual(
    Object.fromEntries(results.map((n) => [constants[n], n])),
    constants.MSGBOX_RESULT_NAMES,
  );
});
