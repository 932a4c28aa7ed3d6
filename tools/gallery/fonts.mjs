// The faces the console's pages name, for the Chromium of the gallery (and of the page-load
// benchmark) only: a fontconfig file that takes the system's configuration, adds Wine's
// Tahoma (Debian's fonts-wine keeps it outside fontconfig's folders) and maps the Windows
// faces the style sheets name onto the closest ones Debian carries. The pages themselves
// are not changed; Chromium reads the file named by FONTCONFIG_FILE when it starts.
//
//   import { fontEnv } from './fonts.mjs';
//   const env = fontEnv(dir);     // writes dir/fonts.conf; { FONTCONFIG_FILE }
//   checkFonts(env)               // what Tahoma and the other faces resolve to, or throws

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

// Folders of faces fontconfig does not search by itself.
export const FONT_DIRS = ['/usr/share/wine/fonts'];

// A face a style sheet names -> the faces to draw it with, best first. Tahoma is Wine's
// own (same metrics as the Windows face); IPA P Gothic has MS P Gothic's metrics; the
// Korean pages' Gulim and Dotum have no metric twin in Debian, Nanum Gothic stands in.
export const ALIASES = Object.freeze({
  Tahoma: ['Tahoma'],
  'MS P Gothic': ['IPAPGothic'],
  'MS PGothic': ['IPAPGothic'],
  'ＭＳ Ｐゴシック': ['IPAPGothic'],
  'MS Gothic': ['IPAGothic'],
  굴림: ['NanumGothic'],
  Gulim: ['NanumGothic'],
  돋움: ['NanumGothic'],
  Dotum: ['NanumGothic'],
  돋움체: ['NanumGothicCoding'],
  DotumChe: ['NanumGothicCoding'],
  dutum: ['NanumGothic'],
});

const esc = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

export function fontConfig(cacheDir) {
  const lines = [
    '<?xml version="1.0"?>',
    '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">',
    '<fontconfig>',
    `  <cachedir>${esc(cacheDir)}</cachedir>`,
    '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>',
    ...FONT_DIRS.map((d) => `  <dir>${esc(d)}</dir>`),
  ];
  for (const [name, faces] of Object.entries(ALIASES)) {
    if (faces.length === 1 && faces[0] === name) continue;
    lines.push(
      `  <alias binding="same"><family>${esc(name)}</family><prefer>` +
        faces.map((f) => `<family>${esc(f)}</family>`).join('') +
        '</prefer></alias>',
    );
  }
  lines.push('</fontconfig>', '');
  return lines.join('\n');
}

// Writes dir/fonts.conf (its cache in dir/fontcache) and returns the environment that makes
// a Chromium started with it use the file.
export function fontEnv(dir) {
  dir = path.resolve(dir); // fontconfig reads FONTCONFIG_FILE as given: it must be absolute
  fs.mkdirSync(path.join(dir, 'fontcache'), { recursive: true });
  const file = path.join(dir, 'fonts.conf');
  const text = fontConfig(path.join(dir, 'fontcache'));
  if (!fs.existsSync(file) || fs.readFileSync(file, 'utf8') !== text) {
    // several runs may start at once: each writes its own file and renames it into place
    const tmp = `${file}.${process.pid}`;
    fs.writeFileSync(tmp, text);
    fs.renameSync(tmp, file);
  }
  return { FONTCONFIG_FILE: file };
}

// What each face of ALIASES resolves to under `env` (fc-match): { face: 'file: family' }.
// Throws when Tahoma is not Wine's (fonts-wine is missing).
export function checkFonts(env) {
  const names = Object.keys(ALIASES);
  let lines;
  try {
    // one shell for all the look-ups: a process each costs more than the look-up
    lines = execFileSync(
      'sh',
      ['-c', 'for f do fc-match --format="%{file}: %{family[0]}\\n" "$f" || exit 1; done', 'sh', ...names],
      { env: { ...process.env, ...env }, encoding: 'utf8' },
    ).split('\n');
  } catch (e) {
    throw new Error(`fc-match: ${e.message} (apt-get install fontconfig)`);
  }
  const out = Object.fromEntries(names.map((n, i) => [n, lines[i] || '']));
  if (!/\/tahoma\.ttf:/i.test(out.Tahoma)) {
    throw new Error(`Tahoma resolves to ${out.Tahoma}: install fonts-wine (bash scripts/install-deps.sh gallery)`);
  }
  return out;
}
