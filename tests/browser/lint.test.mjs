// The lint step of the test command (lint.mjs) fails on a fault in our own scripts. A scratch
// copy of the lint's inputs (its config and modules, the simulator, the test library) is linted
// by running lint.mjs of the copy as the test command runs it: clean as copied, then with a
// table of faults put in, each of which the report must name.

import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildDir } from './lib/server.mjs';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const COPIED = ['eslint.config.mjs', 'package.json', 'tests/lint', 'tests/browser/lint.mjs', 'tests/browser/lib', 'host'];

let scratch;

function copyTree(into) {
  for (const p of COPIED) fs.cpSync(path.join(REPO, p), path.join(into, p), { recursive: true });
  fs.symlinkSync(path.join(REPO, 'node_modules'), path.join(into, 'node_modules'));
}

// Runs the copy's lint.mjs (the inventory from this tree's build): { code, out } with standard output and error together.
function runLint(root) {
  return new Promise((resolve) => {
    execFile(process.execPath, [path.join(root, 'tests/browser/lint.mjs')], { cwd: root, env: { ...process.env, KX_BUILD: buildDir() } }, (err, stdout, stderr) => {
      resolve({ code: err ? err.code : 0, out: stdout + stderr });
    });
  });
}

describe('the lint of our scripts fails the test command on a fault', () => {
  before(() => {
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-lint-'));
    copyTree(scratch);
  });
  after(() => fs.rmSync(scratch, { recursive: true, force: true }));

  test('the copy without a fault lints clean', async () => {
    const { code, out } = await runLint(scratch);
    assert.equal(code, 0, out);
    assert.match(out, /lint of our scripts: \d+ files clean/);
  });

  // [what, file of the copy, edit, the report's line]: all put in one copy, linted once.
  const faults = [
    [
      'an unused variable in the simulator',
      'host/sim/model.js',
      (t) => `${t}\nconst kxUnusedProbe = 1;\n`,
      /'kxUnusedProbe' is assigned a value but never used\s+no-unused-vars/,
    ],
    [
      'an unused function in a simulator control',
      'host/sim/controls/listctrl.js',
      (t) => `${t}\nfunction kxUnusedHelper() {}\n`,
      /'kxUnusedHelper' is defined but never used\s+no-unused-vars/,
    ],
    [
      'a name defined nowhere in the shell page script',
      'host/live.js',
      (t) => `${t}\nexport const kxProbe = () => kxUndefinedName;\n`,
      /'kxUndefinedName' is not defined\s+no-undef/,
    ],
    [
      'an unused import in the test library',
      'tests/browser/lib/entities.mjs',
      (t) => `import fs from 'node:fs';\n${t}`,
      /'fs' is defined but never used\s+no-unused-vars/,
    ],
  ];

  test('with the faults put in, the lint fails and names each', async () => {
    for (const [, file, edit] of faults) {
      const abs = path.join(scratch, file);
      fs.writeFileSync(abs, edit(fs.readFileSync(abs, 'utf8')));
    }
    const { code, out } = await runLint(scratch);
    assert.equal(code, 1, out);
    for (const [what, file, , report] of faults) {
      // The report names the file, then the fault on a line of its own.
      const section = out.split(path.join(scratch, file))[1];
      assert.ok(section, `${what}: the report names ${file}:\n${out}`);
      assert.match(section.split(/\n\s*\n/)[0], report, what);
    }
    assert.match(out, new RegExp(`lint of our scripts: ${faults.length} file\\(s\\) with problems`));
  });
});
