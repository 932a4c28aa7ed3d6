// What a page's source (UTF-8 in the repository) declares, to hold the decoded page to it:
// a page whose folder's character set went wrong reads differently in the browser.

import fs from 'node:fs';
import path from 'node:path';
import { REPO } from '../lib/harness.mjs';

function source(locale, page) {
  return fs.readFileSync(path.join(REPO, locale, page), 'utf8');
}

// The array literal of `var name = [...]` in an inline script of the page.
export function sourceArray(locale, page, name) {
  const m = new RegExp(`var ${name} = (\\[[^\\]]*\\]);`).exec(source(locale, page));
  if (!m) throw new Error(`${locale}/${page}: no ${name}`);
  return JSON.parse(m[1]);
}

// The text of the element with `id` (no markup inside it).
export function sourceText(locale, page, id) {
  const m = new RegExp(`id="${id}"[^>]*>([^<]*)<`).exec(source(locale, page));
  if (!m) throw new Error(`${locale}/${page}: no element ${id}`);
  return m[1];
}
