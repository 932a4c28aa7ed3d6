// Starts `skin serve` on the built module, once per mode for each test file
// (each file runs in a process of its own).
//
// The build folder is $KX_BUILD (tests/browser/run.sh sets it), else
// <repo>/build. The server binds 127.0.0.1 on a free port and prints the
// address it serves as "http://127.0.0.1:PORT/" in its first line.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PATIENCE_MS } from './browser.mjs';

export const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

export function buildDir() {
  return path.resolve(process.env.KX_BUILD || path.join(REPO, 'build'));
}

const servers = new Map(); // 'plain' | 'preview' -> Promise<Server>
const children = new Set();

// serve({ preview }) -> { base, preview, url(name), stop() }
//   base        "http://127.0.0.1:PORT"
//   url(name)   address of a resource: url('EN_US/MAIN.HTM') -> base + '/23/EN_US/MAIN.HTM'
export function serve({ preview = false } = {}) {
  const key = preview ? 'preview' : 'plain';
  if (!servers.has(key)) servers.set(key, start(preview));
  return servers.get(key);
}

function start(preview) {
  const build = buildDir();
  const skin = path.join(build, 'skin');
  const module = path.join(build, 'VDSkin.dll');
  for (const f of [skin, module]) {
    if (!fs.existsSync(f)) throw new Error(`${f} is missing: run \`make\` first`);
  }
  const args = ['serve', module, '--port', '0'];
  if (preview) args.push('--preview');
  const child = spawn(skin, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  children.add(child);
  child.on('exit', () => children.delete(child));
  let stderr = '';
  child.stderr.on('data', (d) => {
    stderr += d;
  });

  return new Promise((resolve, reject) => {
    let out = '';
    let done = false;
    const fail = (why) => {
      if (done) return;
      done = true;
      child.kill();
      reject(new Error(`skin ${args.join(' ')}: ${why}\n${stderr}`));
    };
    const timer = setTimeout(() => fail(`no address printed within ${PATIENCE_MS / 1000} s`), PATIENCE_MS);
    child.on('exit', (code) => fail(`exited with ${code}`));
    child.on('error', (e) => fail(e.message));
    child.stdout.on('data', (d) => {
      if (done) return;
      out += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (!m) return;
      done = true;
      clearTimeout(timer);
      child.stdout.resume();
      const base = `http://127.0.0.1:${m[1]}`;
      resolve({
        base,
        preview,
        pid: child.pid,
        url: (name) => `${base}/23/${name}`,
        stop: () => {
          if (child.exitCode === null) child.kill();
        },
      });
    });
  });
}

export async function stopServers() {
  for (const p of servers.values()) {
    try {
      (await p).stop();
    } catch {
      // a server that never started has nothing to stop
    }
  }
  servers.clear();
}

// A server left running by a crashed run must not outlive the process.
process.on('exit', () => {
  for (const child of children) child.kill();
});
