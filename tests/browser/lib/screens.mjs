import fs from 'node:fs';
import path from 'node:path';
import { buildDir } from './server.mjs';

// Folder for screenshots: <build>/screenshots (created on first use).
export function screenshotDir() {
  const d = path.join(buildDir(), 'screenshots');
  fs.mkdirSync(d, { recursive: true });
  return d;
}
