// The lint step of the test command, under the rules of eslint.config.mjs (tests/lint/):
//  - ES3 lint of every page script: each .JS file of the locale folders (and of the folder of
//    sources they share), each inline <script> block of each .HTM, and each event handler
//    attribute (onclick="...") of each .HTM, which also holds every use of a host object to the
//    host contract. The folders are the module inventory's (`<build>/skin inventory --json`),
//    and must be those the config finds in the tree (tests/lint/folders.mjs).
//  - the lint of every other script of ours (the simulator, the tests, the tools, the lint).
// It lints the tree it stands in (a scratch copy of a few folders lints that copy).
//
//   node tests/browser/lint.mjs        exit 0 when clean, 1 with a report

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { ESLint } from 'eslint';
import { INVENTORY } from './lib/inventory.mjs';
import { decodeEntities } from './lib/entities.mjs';
import { pageScriptFolders } from '../lint/folders.mjs';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// The source folders of page scripts: each locale's, and the shared one.
export function sourceFolders() {
  return [...INVENTORY.locales.map((l) => l.name), ...(INVENTORY.sharedSource ? [INVENTORY.sharedSource] : [])];
}

function walk(dir) {
  if (!fs.existsSync(dir)) return [];
  const out = [];
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) out.push(...walk(p));
    else out.push(p);
  }
  return out;
}

const lineAt = (text, index) => text.slice(0, index).split('\n').length;

// The scripts of a page: { line, code, what } with the line of the page at
// which the code starts.
export function inlineScripts(html) {
  const out = [];
  const scriptRe = /<script\b([^>]*)>([\s\S]*?)<\/script\s*>/gi;
  let m;
  const blocks = [];
  while ((m = scriptRe.exec(html))) {
    const attrs = m[1];
    const start = m.index + m[0].indexOf('>') + 1;
    blocks.push([m.index, m.index + m[0].length]);
    if (/\bsrc\s*=/i.test(attrs)) {
      if (m[2].trim()) out.push({ line: lineAt(html, start), code: m[2], what: 'script with src and a body' });
      continue;
    }
    const lang = /\b(?:type|language)\s*=\s*["']?([^"'\s>]+)/i.exec(attrs);
    if (lang && !/javascript|jscript|ecmascript/i.test(lang[1])) continue;
    out.push({ line: lineAt(html, start), code: m[2], what: 'inline script' });
  }
  // Event handler attributes outside script blocks.
  const tagRe = /<[a-z][^>]*>/gi;
  while ((m = tagRe.exec(html))) {
    if (blocks.some(([a, b]) => m.index >= a && m.index < b)) continue;
    const attrRe = /\s(on[a-z]+)\s*=\s*("([^"]*)"|'([^']*)')/gi;
    let a;
    while ((a = attrRe.exec(m[0]))) {
      const code = decodeEntities(a[3] ?? a[4]);
      out.push({
        line: lineAt(html, m.index + a.index),
        // A handler attribute is the body of a function.
        code: `(function () {\n${code}\n});`,
        offset: 1,
        what: `${a[1]} handler`,
      });
    }
    // javascript: addresses
    const hrefRe = /\s(href|src)\s*=\s*("\s*javascript:([^"]*)"|'\s*javascript:([^']*)')/gi;
    while ((a = hrefRe.exec(m[0]))) {
      out.push({
        line: lineAt(html, m.index + a.index),
        code: `(function () {\n${decodeEntities(a[3] ?? a[4])}\n});`,
        offset: 1,
        what: `javascript: ${a[1]}`,
      });
    }
  }
  return out;
}

// The ES3 lint of the page scripts.
export async function lintPages() {
  const eslint = new ESLint({ cwd: REPO });
  const results = [];
  let files = 0;
  let inline = 0;
  for (const loc of sourceFolders()) {
    for (const file of walk(path.join(REPO, loc)).sort()) {
      if (/\.js$/i.test(file)) {
        files++;
        results.push(...(await eslint.lintFiles([file])));
      } else if (/\.html?$/i.test(file)) {
        const html = fs.readFileSync(file, 'utf8');
        let n = 0;
        for (const s of inlineScripts(html)) {
          inline++;
          n++;
          // The page's name stays in the virtual name: the host contract's rule reads it.
          const virtual = path.join(REPO, loc, `${path.basename(file)}.${n}.JS`);
          const [r] = await eslint.lintText(s.code, { filePath: virtual });
          for (const msg of r.messages) {
            msg.line = msg.line ? msg.line + s.line - 1 - (s.offset || 0) : s.line;
            msg.message = `(${s.what}) ${msg.message}`;
          }
          r.filePath = file;
          results.push(r);
        }
      }
    }
  }
  return { results, files, inline };
}

// The folders of page scripts that the config does not lint as the inventory's, or that it lints
// though the inventory has no such folder: ['EN_US: ...'], empty when they agree. A folder of the
// inventory that is not in this tree (a scratch copy) is left out.
export function folderMismatch() {
  const inventory = sourceFolders().filter((f) => fs.existsSync(path.join(REPO, f)));
  const config = pageScriptFolders(REPO);
  return [
    ...inventory.filter((f) => !config.includes(f)).map((f) => `${f}: a folder of the inventory that the lint's config does not lint as page scripts`),
    ...config.filter((f) => !inventory.includes(f)).map((f) => `${f}: linted as page scripts, but not a folder of the inventory`),
  ];
}

// The lint of our other scripts: every .js and .mjs outside the page script folders.
export async function lintOwn() {
  const eslint = new ESLint({ cwd: REPO, ignorePatterns: pageScriptFolders(REPO).map((f) => `${f}/**`) });
  return eslint.lintFiles(['.']);
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const mismatch = folderMismatch();
  if (mismatch.length) {
    for (const m of mismatch) console.error(`lint: ${m} (tests/lint/folders.mjs)`);
    process.exit(1);
  }
  const [{ results, files, inline }, own] = await Promise.all([lintPages(), lintOwn()]);
  const eslint = new ESLint({ cwd: REPO });
  const formatter = await eslint.loadFormatter('stylish');
  const badOf = (rs) => rs.filter((r) => r.errorCount || r.warningCount || r.messages.length);
  const bad = badOf(results);
  const badOwn = badOf(own);
  if (bad.length) {
    process.stdout.write(await formatter.format(bad));
    console.error(`ES3 lint: ${bad.length} file(s) with problems`);
  } else {
    console.log(`ES3 lint: ${files} scripts and ${inline} inline scripts/handlers clean`);
  }
  if (badOwn.length) {
    process.stdout.write(await formatter.format(badOwn));
    console.error(`lint of our scripts: ${badOwn.length} file(s) with problems`);
  } else {
    console.log(`lint of our scripts: ${own.length} files clean`);
  }
  if (bad.length || badOwn.length) process.exit(1);
}
