// Checks of the sources just saved, for the preview's banner (skin serve --watch runs it
// after each rebuild with the files that changed): markup that does not parse, a script
// that does not parse, and what the page lint refuses (ES3, the host contract), each as
//   FILE:LINE:COLUMN: message
// with FILE relative to the source tree. Exit 0 when clean, 1 with findings.
//
//   node host/check.mjs SRC FILE...
//
// The markup check reads a page as the browser's tokenizer would and names what it would
// swallow or drop: a quoted attribute value that runs past its tag (an unclosed quote), a
// tag that never closes, a comment that never ends, an end tag with nothing open to end, and
// elements left open at the end of the page.

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// Elements that have no end tag, and those whose end tag the parser supplies.
const VOID = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'param', 'source', 'track', 'wbr', 'frame', 'basefont', 'isindex']);
const OPTIONAL_END = new Set(['p', 'li', 'dt', 'dd', 'option', 'optgroup', 'tr', 'td', 'th', 'thead', 'tbody', 'tfoot', 'colgroup', 'html', 'head', 'body', 'rt', 'rp']);
const RAW = new Set(['script', 'style', 'textarea', 'title', 'xmp']);

function position(text, index) {
  let line = 1;
  let last = -1;
  for (let i = text.indexOf('\n'); i !== -1 && i < index; i = text.indexOf('\n', i + 1)) {
    line++;
    last = i;
  }
  return { line, column: index - last };
}

// Findings of one page's markup: [{ index, message }].
export function checkMarkup(html) {
  const out = [];
  const open = [];
  let i = 0;
  while (i < html.length) {
    const lt = html.indexOf('<', i);
    if (lt < 0) break;
    if (html.startsWith('<!--', lt)) {
      const end = html.indexOf('-->', lt + 4);
      if (end < 0) {
        out.push({ index: lt, message: 'markup: a comment that never ends (no "-->"): the rest of the page is swallowed' });
        break;
      }
      i = end + 3;
      continue;
    }
    if (html[lt + 1] === '!' || html[lt + 1] === '?') {
      const end = html.indexOf('>', lt);
      i = end < 0 ? html.length : end + 1;
      continue;
    }
    const m = /^<(\/?)([A-Za-z][A-Za-z0-9]*)/.exec(html.slice(lt, lt + 40));
    if (!m) {
      i = lt + 1;
      continue;
    }
    const closing = m[1] === '/';
    const name = m[2].toLowerCase();
    // Through the tag's attributes to its '>', as the tokenizer does: a quote runs to the
    // same quote, wherever that is.
    let j = lt + m[0].length;
    let end = -1;
    let bad = false;
    while (j < html.length) {
      const c = html[j];
      if (c === '>') {
        end = j;
        break;
      }
      if (c === '"' || c === "'") {
        const q = html.indexOf(c, j + 1);
        const value = q < 0 ? html.slice(j + 1) : html.slice(j + 1, q);
        if (q < 0 || /[<>]/.test(value) && /\n|<\/?[a-zA-Z]/.test(value)) {
          out.push({ index: j, message: `markup: the quoted value opened here in <${name}> is not closed on its tag: the markup after it is read as the value` });
          bad = true;
          end = q < 0 ? -1 : html.indexOf('>', q);
          if (end < 0) end = html.length;
          break;
        }
        j = q + 1;
        continue;
      }
      if (c === '<') {
        out.push({ index: lt, message: `markup: the tag <${closing ? '/' : ''}${name}> is not closed ("<" before its ">")` });
        bad = true;
        end = Math.max(j - 1, lt);
        break;
      }
      j++;
    }
    if (end < 0) {
      if (!bad) out.push({ index: lt, message: `markup: the tag <${closing ? '/' : ''}${name}> is not closed before the end of the page` });
      break;
    }
    i = end + 1;
    if (bad) continue;
    if (closing) {
      const at = open.map((o) => o.name).lastIndexOf(name);
      if (at < 0) {
        if (!VOID.has(name) && !OPTIONAL_END.has(name)) out.push({ index: lt, message: `markup: </${name}> ends no open <${name}>` });
        continue;
      }
      for (const o of open.splice(at)) {
        if (o.name !== name && !OPTIONAL_END.has(o.name)) out.push({ index: o.index, message: `markup: <${o.name}> is not closed before </${name}>` });
      }
      continue;
    }
    if (VOID.has(name) || html[end - 1] === '/') continue;
    if (RAW.has(name)) {
      const close = html.toLowerCase().indexOf(`</${name}`, i);
      if (close < 0) {
        out.push({ index: lt, message: `markup: <${name}> is never closed: the rest of the page is read as its text` });
        break;
      }
      i = close;
      open.push({ name, index: lt });
      continue;
    }
    open.push({ name, index: lt });
  }
  for (const o of open) {
    if (!OPTIONAL_END.has(o.name)) out.push({ index: o.index, message: `markup: <${o.name}> is not closed by the end of the page` });
  }
  return out;
}

async function lintFindings(src, rel, text) {
  let ESLint;
  try {
    ({ ESLint } = await import('eslint'));
  } catch {
    return [];
  }
  const { inlineScripts } = await import('../tests/browser/lint.mjs');
  const eslint = new ESLint({ cwd: REPO });
  const abs = path.join(REPO, rel);
  const out = [];
  const add = (msgs, lineOf, what) => {
    for (const m of msgs) {
      const kind = m.fatal ? 'script' : 'lint';
      out.push({ line: lineOf(m), column: m.column || 1, message: `${kind}: ${what ? `(${what}) ` : ''}${m.message}${m.ruleId ? ` [${m.ruleId}]` : ''}` });
    }
  };
  if (/\.js$/i.test(rel)) {
    const [r] = await eslint.lintText(text, { filePath: abs });
    add(r.messages, (m) => m.line || 1);
  } else {
    let n = 0;
    for (const s of inlineScripts(text)) {
      n++;
      const virtual = path.join(REPO, path.dirname(rel), `${path.basename(rel)}.${n}.JS`);
      const [r] = await eslint.lintText(s.code, { filePath: virtual });
      add(r.messages, (m) => (m.line ? m.line + s.line - 1 - (s.offset || 0) : s.line), s.what);
    }
  }
  void src;
  return out;
}

export async function check(src, files) {
  const found = [];
  for (const f of files) {
    const abs = path.resolve(src, f);
    const rel = path.relative(src, abs).split(path.sep).join('/');
    if (!/\.(html?|js)$/i.test(rel) || rel.startsWith('..')) continue;
    let text;
    try {
      text = fs.readFileSync(abs, 'utf8');
    } catch {
      continue; // gone: the build says what is missing
    }
    if (/\.html?$/i.test(rel)) {
      for (const p of checkMarkup(text)) found.push({ file: rel, ...position(text, p.index), message: p.message });
    }
    // Linted as the checkout's own file of that name (the lint's configuration is the
    // checkout's), whichever tree it was saved in.
    for (const p of await lintFindings(src, rel, text)) found.push({ file: rel, ...p });
  }
  return found;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [src, ...files] = process.argv.slice(2);
  if (!src) {
    console.error('usage: node host/check.mjs SRC FILE...');
    process.exit(2);
  }
  const found = await check(src, files);
  for (const p of found) console.log(`${p.file}:${p.line}:${p.column}: ${p.message.replace(/\n/g, ' ')}`);
  process.exit(found.length ? 1 : 0);
}
