// The harness fails a test whose page got an answer of 400 or more or raised
// an uncaught script error (in any frame) that the test did not declare, and
// one that declared a failure that never came. The cases are tests of their
// own (fixtures/checks.mjs), run here by a runner of their own so that their
// failures can be read rather than fail this run.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

test('the harness fails undeclared 404s, 500s and script errors, and declarations that nothing meets', () => {
  const env = { ...process.env };
  delete env.NODE_TEST_CONTEXT; // a runner of its own, not a worker of this one
  const run = spawnSync(
    process.execPath,
    ['--test', '--test-reporter=tap', path.join(here, 'fixtures', 'checks.mjs')],
    { env, encoding: 'utf8', timeout: 120000 },
  );
  const out = run.stdout;
  // "ok 1 - name" / "not ok 2 - name", with the yaml block of each below it
  const results = {};
  const blocks = out.split(/^(?=\s*(?:not )?ok \d+ - )/m);
  for (const b of blocks) {
    const m = /^\s*(not )?ok \d+ - (.*)$/m.exec(b);
    if (m && /^(fails|passes): /.test(m[2])) results[m[2]] = { ok: !m[1], text: b };
  }
  const names = Object.keys(results);
  assert.equal(names.length, 8, `the runner reported:\n${out}\n${run.stderr}`);
  for (const n of names) assert.equal(results[n].ok, n.startsWith('passes: '), `${n}\n${results[n].text}`);
  const says = (n, re) => assert.match(results[n].text, re, n);
  says('fails: a missing image', /unexpected answer 404 to \/23\/EN_US\/img\/__missing__\.gif/);
  says('fails: an image the test expects to be missing loads', /expected a failed request matching \/btn_close.*; none came/);
  says('fails: a script error in an inner frame', /unexpected script error: .*undefinedFunction/);
  says('fails: an expected script error that never comes', /expected a script error matching \/boom\/; none came/);
  says('fails: a server failure', /unexpected answer 500 to \/23\/EN_US\/js\/__failing__\.js/);
  assert.notEqual(run.status, 0, 'the runner exits with failure');
});
