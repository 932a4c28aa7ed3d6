// One Chromium per test file (each file runs in a process of its own):
// Debian's /usr/bin/chromium driven by playwright-core on a fresh profile
// folder, launched on first use. Every test opens its own page (tab) in this
// one context and closes it when done.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const CHROMIUM = process.env.KX_CHROMIUM || '/usr/bin/chromium';

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

let launching = null;
let profile = null;

// The shared BrowserContext (launched on first use).
export function context() {
  if (!launching) {
    profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kx-chromium-'));
    launching = chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM,
      headless: true,
      args: CHROMIUM_ARGS,
      viewport: { width: 800, height: 600 },
    });
  }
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
  if (profile) {
    fs.rmSync(profile, { recursive: true, force: true });
    profile = null;
  }
}
