// The Chromium of a test file (each file runs in a process of its own):
// Debian's /usr/bin/chromium driven by playwright-core. Every test opens its
// own page (tab) in the file's one context and closes it when done.
//
// Under tests/browser/all.mjs, the file's worker has a Chromium already
// running (KX_BROWSER_WS): the file connects to it and takes a fresh context
// of its own (nothing of an earlier file's context carries over), which
// closeBrowser() closes. It does so only when the file gives its browser the
// environment the worker's was started with: a file that sets its own fonts
// (FONTCONFIG_FILE, as the gallery does) before its first context() gets a
// browser of its own. Run alone (node --test file), or when the worker's
// browser cannot be reached, the file launches its own Chromium on a fresh
// profile folder, on first use.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const CHROMIUM = process.env.KX_CHROMIUM || '/usr/bin/chromium';

// How long a test waits for what it expects before it fails. A wait ends as soon as the
// thing happens, so a passing run takes no longer for it; the margin is for a machine that
// runs every test step at once (`make check`: a load of several times its cores).
export const PATIENCE_MS = 60000;

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

const VIEWPORT = { width: 800, height: 600 };

let launching = null;
let profile = null;
let connected = null; // the worker's browser, when the context is one of it

async function open() {
  // Loaded on first use: a file that opens no page does not pay for it.
  const { chromium } = await import('playwright-core');
  const ws = process.env.KX_BROWSER_WS;
  const sameEnv = (process.env.FONTCONFIG_FILE || '') === (process.env.KX_BROWSER_FONTCONFIG || '');
  if (ws && sameEnv) {
    try {
      connected = await chromium.connect(ws);
      const ctx = await connected.newContext({ viewport: VIEWPORT });
      ctx.setDefaultTimeout(PATIENCE_MS);
      return ctx;
    } catch {
      // the worker's browser is gone: launch one of the file's own
      if (connected) await connected.close().catch(() => {});
      connected = null;
    }
  }
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-chromium-'));
  const ctx = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: VIEWPORT,
  });
  ctx.setDefaultTimeout(PATIENCE_MS);
  return ctx;
}

// The file's BrowserContext (made on first use).
export function context() {
  if (!launching) launching = open();
  return launching;
}

export async function closeBrowser() {
  if (launching) {
    const p = launching;
    launching = null;
    try {
      await (await p).close();
    } catch {
      // the browser may already be gone
    }
  }
  if (connected) {
    await connected.close().catch(() => {});
    connected = null;
  }
  if (profile) {
    fs.rmSync(profile, { recursive: true, force: true });
    profile = null;
  }
}
