// A preview with live reload over a copy of the locale sources, so that a test (or the
// benchmark) can edit them: the locale folders and SHARED copied into a scratch folder, the
// module built there by the repository's build script, and `skin serve --preview --watch`
// serving it. Every build the server runs prints one line on its standard error
// ("rebuilt", "built", "the build failed"), counted in `builds`.
//
// `leaveOut` names source files (e.g. 'EN_US/APPVIEW.HTM') not copied: the tree is then not
// the whole inventory, and its builds are verified with every rule but those that hold a
// tree to the inventory: its list of files, its references and what they reach.

import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { buildDir, REPO } from '../lib/server.mjs';
import { INVENTORY } from '../lib/inventory.mjs';
import { PATIENCE_MS } from '../lib/browser.mjs';

const BUILD_LINE = /^skin serve: (rebuilt|built|the build failed)/;

const PARTIAL_TREE_SKIPS = new Set(['inventory', 'references', 'reachable']);

export async function startWatching({ quietMs, leaveOut = [] } = {}) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-live-'));
  const src = path.join(tmp, 'src');
  const build = path.join(tmp, 'build');
  for (const dir of [...INVENTORY.locales.map((l) => l.name), INVENTORY.sharedSource]) {
    const from = path.join(REPO, dir);
    if (fs.existsSync(from)) fs.cpSync(from, path.join(src, dir), { recursive: true });
  }
  for (const rel of leaveOut) fs.rmSync(path.join(src, rel));
  const skin = path.join(buildDir(), 'skin');
  const env = { ...process.env, SKIN: skin };
  if (leaveOut.length) {
    env.VERIFY_RULES = execFileSync(skin, ['verify', '--list'], { encoding: 'utf8' })
      .split('\n')
      .map((l) => l.split(/\s+/)[0])
      .filter((id) => id && !PARTIAL_TREE_SKIPS.has(id))
      .join(' ');
  }
  execFileSync('bash', [path.join(REPO, 'scripts', 'build-module.sh'), build, src], {
    env,
    stdio: ['ignore', 'pipe', 'pipe'],
  });

  const module = path.join(build, 'VDSkin.dll');
  const args = ['serve', module, '--port', '0', '--preview', '--watch', '--src', src];
  if (quietMs) args.push('--watch-quiet', String(quietMs));
  args.push('--host-dir', path.join(REPO, 'host'));
  const child = spawn(skin, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let saves = 0;
  const server = {
    src,
    base: null,
    builds: 0,
    stderr: '',
    file: (rel) => path.join(src, rel),
    // Saves a source whole, as an editor that writes a new file and renames it over the old
    // one does: the watcher never sees it half written (a plain write empties the file
    // first, and on a loaded machine a build can start between the two). The new file is
    // written beside the watched tree, not in it.
    save(file, text) {
      const next = path.join(tmp, `saving-${saves++}`);
      fs.writeFileSync(next, text);
      fs.renameSync(next, file);
    },
    // Saves, and waits for the build of that save to end (call it when no build is
    // running or waiting): a test that puts a file back leaves no build behind it for the
    // next test to take for its own.
    async saveAndBuild(file, text) {
      const n = this.builds;
      this.save(file, text);
      await this.buildsDone(n + 1);
    },
    // Resolves once `n` builds in all have ended.
    async buildsDone(n, timeout = 60000) {
      const end = Date.now() + timeout;
      while (this.builds < n) {
        if (Date.now() > end) throw new Error(`${this.builds} of ${n} builds ended:\n${this.stderr}`);
        await new Promise((r) => setTimeout(r, 20));
      }
    },
    async status() {
      const r = await fetch(`${this.base}/_host/status.json`);
      return r.json();
    },
    async stop() {
      if (child.exitCode === null) {
        const gone = new Promise((r) => child.once('exit', r));
        child.kill();
        await gone;
      }
      fs.rmSync(tmp, { recursive: true, force: true });
    },
  };
  let partLine = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (d) => {
    server.stderr += d;
    partLine += d;
    const lines = partLine.split('\n');
    partLine = lines.pop();
    for (const l of lines) if (BUILD_LINE.test(l)) server.builds++;
  });
  await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`no address within ${PATIENCE_MS / 1000} s\n${server.stderr}`)), PATIENCE_MS);
    child.on('exit', (code) => reject(new Error(`skin serve exited with ${code}\n${server.stderr}`)));
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m && !server.base) {
        server.base = `http://127.0.0.1:${m[1]}`;
        clearTimeout(timer);
        resolve();
      }
    });
  });
  // The build it runs on start.
  await server.buildsDone(1);
  return server;
}

// Waits until fn() gives something true.
export async function until(what, fn, timeout = 60000) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// The frame of the console's main window on a shell page.
export function mainFrame(page) {
  return page.frames().find((f) => /\/23\/[A-Z_]+\/MAIN\.HTM$/i.test(new URL(f.url(), 'http://x').pathname));
}
