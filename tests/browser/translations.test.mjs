// Translated pages keep no English by accident. For every page of every
// locale folder other than EN_US, the displayed texts are read from the UTF-8
// source (text nodes, the title/alt/value attributes, and the caption
// strings of the inline scripts) and compared with the texts of the same
// page in EN_US. A text that reads the same as its English counterpart is a
// fault unless it is one of the few kept in English on purpose (KEPT below).
// No browser: the sources are read as files.
//
//   node tests/browser/translations.test.mjs --dump [PAGE]   prints the texts
//   of every page side by side, EN_US first, for a translator's review.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { REPO } from './lib/server.mjs';
import { LOCALES, files } from './lib/inventory.mjs';
import { decodeEntities } from './lib/entities.mjs';

const ENGLISH = 'EN_US';

// Texts that read the same as the English in a translation, each with the
// locales that keep it (all when `in` is missing) and the reason. Compared
// after normalising (see `key`).
export const KEPT = [
  { text: 'Kestrix', why: 'the product name, the document title of every page' },
  { text: 'TCP', why: 'protocol name' },
  { text: 'UDP', why: 'protocol name' },
  { text: 'OK', in: ['JP_JP', 'PT_BR'], why: 'the usual caption of the confirming button in both languages' },
  { text: 'Firewall', in: ['ES_LA', 'PT_BR'], why: 'the main window heading, given as "Firewall" for both' },
  { text: 'Logs', in: ['PT_BR'], why: 'the main window log link, given as "Logs"' },
  { text: 'Virus', in: ['ES_LA'], why: 'the Spanish word is spelt the same' },
  { text: 'Spyware', in: ['ES_LA', 'PT_BR'], why: 'the loanword both languages use for it' },
  { text: 'Worm', in: ['PT_BR'], why: 'the loanword Portuguese uses for it, as in the page description ("worms")' },
  { text: 'Status', in: ['PT_BR'], why: 'the Portuguese word for a status column' },
];

function kept(locale, text) {
  return KEPT.some((k) => key(k.text) === key(text) && (!k.in || k.in.includes(locale)));
}

// Whitespace collapsed, the label's trailing colon and the case dropped:
// "Port Number : " and "port number" are the same text.
export function key(text) {
  return text
    .replace(/\s+/g, ' ')
    .replace(/\s*:\s*$/, '')
    .trim()
    .toLowerCase();
}

// String literals of an inline script that a reader sees: captions and
// labels, not page names, style values or element ids.
function scriptCaptions(code) {
  const out = [];
  const body = code.replace(/\/\/[^\n]*/g, '').replace(/\/\*[\s\S]*?\*\//g, '');
  for (const m of body.matchAll(/"((?:[^"\\\n]|\\.)*)"|'((?:[^'\\\n]|\\.)*)'/g)) {
    const s = (m[1] ?? m[2]).replace(/\\(.)/g, '$1');
    if (/\.(htm|gif|js|css)$/i.test(s)) continue;
    // eslint-disable-next-line no-control-regex -- the whole ASCII range, NUL included
    if (!/[^\x00-\x7f]|[A-Za-z]{2}/.test(s)) continue;
    out.push(s);
  }
  return out;
}

const ATTRS = /\b(title|alt|value)\s*=\s*("([^"]*)"|'([^']*)')/gi;

// The displayed texts of a page source, in document order.
export function pageTexts(html) {
  const out = [];
  const push = (t) => {
    const s = decodeEntities(t).replace(/\s+/g, ' ').trim();
    if (s && /[^\s\d.,:;()\-|/]/.test(s)) out.push(s);
  };
  const src = html.replace(/<!--[\s\S]*?-->/g, '');
  const re = /<![^>]*>|<script\b[^>]*>([\s\S]*?)<\/script\s*>|<style\b[^>]*>[\s\S]*?<\/style\s*>|<title\b[^>]*>([\s\S]*?)<\/title\s*>|<([a-z][a-z0-9]*)\b((?:"[^"]*"|'[^']*'|[^'">])*)>|<\/[^>]*>|([^<]+)/gi;
  for (const m of src.matchAll(re)) {
    if (m[1] !== undefined) {
      for (const s of scriptCaptions(m[1])) push(s);
    } else if (m[2] !== undefined) {
      push(m[2]);
    } else if (m[3] !== undefined) {
      const tag = m[3].toLowerCase();
      for (const a of m[4].matchAll(ATTRS)) {
        const name = a[1].toLowerCase();
        // a value is displayed only on a button-like input
        if (name === 'value' && !(tag === 'input' && /type\s*=\s*["']?(button|submit|reset)/i.test(m[4]))) continue;
        push(a[3] ?? a[4]);
      }
    } else if (m[5] !== undefined) {
      push(m[5]);
    }
  }
  return out;
}

function read(locale, page) {
  return fs.readFileSync(path.join(REPO, locale, page), 'utf8');
}

// Page paths of EN_US ('APPADD.HTM', ...): the pages every folder has.
const PAGES = files(ENGLISH, { kind: 'page' }).map((f) => f.path);
const OTHERS = LOCALES.filter((l) => l !== ENGLISH);

// Every text of `locale`'s page that reads as one of the English page's
// texts and is not kept on purpose.
export function untranslated(locale, englishHtml, localHtml) {
  const english = new Set(pageTexts(englishHtml).map(key));
  return pageTexts(localHtml).filter((t) => english.has(key(t)) && !kept(locale, t));
}

if (process.argv.includes('--dump')) {
  const only = process.argv[process.argv.indexOf('--dump') + 1];
  for (const page of PAGES) {
    if (only && !page.includes(only.toUpperCase())) continue;
    console.log(`=== ${page}`);
    const cols = LOCALES.map((l) => pageTexts(read(l, page)));
    const n = Math.max(...cols.map((c) => c.length));
    for (let i = 0; i < n; i++) console.log(LOCALES.map((l, j) => `${l.slice(0, 2)}| ${cols[j][i] ?? '-'}`).join('\n') + '\n');
  }
}

describe('translated page texts', () => {
  test('the extraction finds labels, attributes and script captions, and skips code', () => {
    const html = `<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">
      <html><head><title>Kestrix</title><script>var g_page = "appadd.htm"; var g_img = 'img/x.gif';</script></head>
      <body><!-- a comment --><div title="Tip">Port&nbsp;Number : </div>
      <img src="img/a.gif" alt="Picture"><input type="button" value="Press"><input type="text" value="typed">
      <select><option value="1">Allow</option></select>
      <script type="text/javascript">
      var g_page = "netaddport.htm"; // "comment"
      var g_cols = ["Protocol", 'Port Number'];
      var g_widths = [115, 115];
      </script></body></html>`;
    assert.deepEqual(pageTexts(html), ['Kestrix', 'Tip', 'Port Number :', 'Picture', 'Press', 'Allow', 'Protocol', 'Port Number']);
  });

  test('a text left in English is found, one kept on purpose is not', () => {
    const en = '<div>Port Number : </div><div>Protocol</div><div>TCP</div><div>Kestrix</div><a>OK</a>';
    const cases = [
      ['ES_LA', '<div>Número de puerto : </div><div>Protocolo</div><div>TCP</div><div>Kestrix</div><a>Aceptar</a>', []],
      ['ES_LA', '<div>Port number:</div><div>Protocolo</div><div>TCP</div>', ['Port number:']],
      ['ES_LA', '<div>Número de puerto : </div><div>Protocol</div>', ['Protocol']],
      // kept in one language is not kept in another
      ['PT_BR', '<a>OK</a>', []],
      ['ES_LA', '<a>OK</a>', ['OK']],
    ];
    for (const [locale, local, found] of cases) assert.deepEqual(untranslated(locale, en, local), found, `${locale}: ${local}`);
  });

  for (const locale of OTHERS) {
    test(`${locale}: every page text differs from its English one unless kept on purpose`, () => {
      const faults = [];
      for (const page of PAGES) {
        for (const t of untranslated(locale, read(ENGLISH, page), read(locale, page))) faults.push(`${page}: "${t}"`);
      }
      assert.deepEqual(faults, []);
    });
  }
});

// One word for each rule command in a locale: the Add, Edit and Delete links of the three tab
// pages that carry them read the same, and every add or edit dialog's title uses the word of
// its command ("Edit" on a tab and "Modify" in the dialog it opens would be two names for one
// action).
const COMMAND_PAGES = ['APPVIEW.HTM', 'NETVIEW.HTM', 'SHAVIEW.HTM'];
const TITLES = {
  add: [['APPADD.HTM', 'title'], ['NETADDPORT.HTM', 'title_add'], ['NETADDIP.HTM', 'title_add'], ['SHAADD.HTM', 'title_add']],
  edit: [['APPEDIT.HTM', 'title'], ['NETADDPORT.HTM', 'title_edit'], ['NETADDIP.HTM', 'title_edit'], ['SHAADD.HTM', 'title_edit']],
};

// The caption after each command icon of a page, in document order: {add: [...], edit: [...], del: [...]}.
export function commandWords(html) {
  const out = { add: [], edit: [], del: [] };
  for (const m of html.matchAll(/icon_(add|edit|del)\.gif"[^>]*>([^<]*)/g)) out[m[1]].push(decodeEntities(m[2]).trim());
  return out;
}

// The text of the title element: by id, or the first element of class "title".
export function titleText(html, which) {
  const re = which === 'title' ? /class="title"[^>]*>([^<]*)</ : new RegExp(`id="${which}"[^>]*>([^<]*)<`);
  const m = re.exec(html);
  return m ? decodeEntities(m[1]).replace(/\s+/g, ' ').trim() : null;
}

// Every place where the locale names a command otherwise than its first tab page does.
export function commandFaults(read) {
  const faults = [];
  const words = COMMAND_PAGES.map((p) => [p, commandWords(read(p))]);
  const [, first] = words[0];
  for (const cmd of ['add', 'edit', 'del']) {
    const word = first[cmd][0];
    for (const [page, w] of words) {
      // the sharing page's second Delete icon is the "Disable Sharing" strip, another command
      const own = page === 'SHAVIEW.HTM' && cmd === 'del' ? w[cmd].slice(0, 1) : w[cmd];
      for (const x of own) if (x !== word) faults.push(`${page}: ${cmd} "${x}", ${COMMAND_PAGES[0]} "${word}"`);
    }
    for (const [page, which] of TITLES[cmd] || []) {
      const t = titleText(read(page), which);
      if (t === null || !t.includes(word)) faults.push(`${page} ${which}: "${t}" lacks "${word}"`);
    }
  }
  return faults;
}

describe('one word per command', () => {
  test('a second word for Edit is found on the tab page and in the dialog title', () => {
    const pages = {
      'APPVIEW.HTM': '<a><img src="img/icon_add.gif"> 追加</a><a><img src="img/icon_edit.gif" border="0"> 修正</a><a><img src="img/icon_del.gif"> 削除</a>',
      'NETVIEW.HTM': '<img src="img/icon_add.gif"> 追加<img src="img/icon_edit.gif"> 編集<img src="img/icon_del.gif"> 削除',
      'SHAVIEW.HTM': '<img src="img/icon_add.gif"> 追加<img src="img/icon_edit.gif"> 修正<img src="img/icon_del.gif"> 削除<img src="img/icon_del.gif"> 共有解除',
      'APPADD.HTM': '<div class="title">プログラム規則の追加</div>',
      'APPEDIT.HTM': '<div class="title">プログラム規則の修正</div>',
      'NETADDPORT.HTM': '<div id="title_add">ポート規則の追加</div><div id="title_edit" style="display:none;">ポート規則の編集</div>',
      'NETADDIP.HTM': '<div id="title_add">IP規則の追加</div><div id="title_edit">IP規則の修正</div>',
      'SHAADD.HTM': '<span id="title_add">共有規則の追加</span><span id="title_edit"\n\tstyle="display:none;">共有規則の修正</span>',
    };
    assert.deepEqual(commandFaults((p) => pages[p]), [
      'NETVIEW.HTM: edit "編集", APPVIEW.HTM "修正"',
      'NETADDPORT.HTM title_edit: "ポート規則の編集" lacks "修正"',
    ]);
  });

  for (const locale of LOCALES) {
    test(`${locale}: Add, Edit and Delete read the same on every tab page and in the dialog titles`, () => {
      assert.deepEqual(commandFaults((page) => read(locale, page)), []);
    });
  }
});
