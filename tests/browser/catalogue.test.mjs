// The message catalogue of every locale, as the browser reads it from the
// module: js/string.js is added to a page of that locale (MAIN.HTM, which
// declares the locale's character set), so the bytes the staging step wrote
// are decoded by Chromium exactly as a page that includes the catalogue
// decodes them. Every variable is compared with the UTF-8 source evaluated
// in Node, which is the independent side: a character lost or mangled by
// transcoding, or a catalogue read in the wrong set, shows up as a mismatch.

import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { openPage, LOCALES, REPO } from './lib/harness.mjs';
import { INVENTORY, browserCharset } from './lib/inventory.mjs';

// Every variable of a UTF-8 catalogue source, in definition order.
function sourceCatalogue(name) {
  const text = fs.readFileSync(path.join(REPO, name), 'utf8');
  const sandbox = vm.createContext({});
  vm.runInContext(text, sandbox, { filename: name });
  const out = {};
  for (const k of Object.keys(sandbox)) out[k] = JSON.parse(JSON.stringify(sandbox[k]));
  return out;
}

// Every catalogue source of the inventory: 'EN_US/JS/STRING.JS', ...
const CATALOGUES = INVENTORY.files
  .filter((f) => f.catalogue)
  .flatMap((f) => Object.keys(f.in).map((l) => `${l}/${f.path}`))
  .sort();

// A few texts written out here, so that a wrong source is caught too: the
// characters that transcoding can lose, the odd spacing and the doubled dots.
const SPOT = {
  EN_US: {
    ALERT_FORCE_LOW:
      'To prevent a conflict with your system environment, the security level will be automatically changed to Low.',
    g_log_action: ['Blocked', 'Allowed', 'Detected', 'Deleted', 'Deletion failed'],
  },
  ES_LA: {
    ALERT_DEL_RULE: '¿Está seguro(a) de que desea eliminar la regla seleccionada?',
    ALERT_OVER_MAX_RULE: 'Se ha excedido la cantidad máxima de reglas. ',
    ALERT_IPSTART_INVALID: 'Dirección IP inicial no válida..',
    ALERT_EDITRULE_SELECT_ERROR: 'Se ha seleccionado más de una regla. Seleccione sólo una regla.',
  },
  PT_BR: {
    ALERT_SHAADD_LOCALIP:
      'Você não pode adicionar seu endereço IP à lista de regras de compartilhamento..',
    ALERT_ADDRULE_ERROR: 'Ocorreu um erro ao adicionar a regra de firewall',
    g_log_category: [
      'Ativar Firewall',
      'Desativar Firewall',
      'Regras de programas',
      'Regras de rede',
      'Regras de compartilhamento',
      'Prevenção contra invasão',
      'Detecção em tempo real',
    ],
  },
  JP_JP: {
    ALERT_DEL_RULE: '選択した規則を削除しますか？',
    ALERT_FORCE_LOW:
      'システム環境とのコンフリクト防止のため、KRX のセキュリティレベルを [低] に自動変更します。',
    ALERT_IPEND_NULL: '終了 IP アドレスを 入力してください。',
  },
  KO_KR: {
    ALERT_FORCE_LOW: 'PC 환경과의 충돌 예방을 위해 KRX의 보안 수준을 낮음으로 자동 변경합니다.',
    g_log_action: ['차단', '허용', '탐지', '삭제', '삭제 실패'],
  },
};

// Adds a script element for `src` (relative to the page) and waits for it.
async function loadScript(tp, src) {
  await tp.eval(
    (s) =>
      new Promise((resolve, reject) => {
        const el = document.createElement('script');
        el.src = s;
        el.onload = () => resolve();
        el.onerror = () => reject(new Error(`cannot load ${s}`));
        document.getElementsByTagName('head')[0].appendChild(el);
      }),
    src,
  );
}

// The page's values of the names, decoded by the browser.
function readGlobals(tp, names) {
  return tp.eval((ns) => {
    const out = {};
    for (const n of ns) out[n] = window[n];
    return out;
  }, names);
}

// Loads `src` into a page of `locale` and returns its variables' values.
async function catalogueInPage(locale, page, src, names, options = {}) {
  const tp = await openPage(`${locale}/${page}`, options);
  try {
    const before = tp.errors.length;
    await loadScript(tp, src);
    return {
      charset: await tp.eval(() => document.characterSet),
      values: await readGlobals(tp, names),
      errors: tp.errors.slice(before), // errors of the page itself are not the catalogue's
    };
  } finally {
    await tp.close();
  }
}

const NAMES = Object.keys(sourceCatalogue('EN_US/JS/STRING.JS'));

describe('message catalogue decoded in the browser', () => {
  test('every catalogue source defines the same 50 names', () => {
    assert.equal(NAMES.length, 50);
    // the page catalogue of every folder and the two JP_JP variants at least
    for (const l of LOCALES) assert.ok(CATALOGUES.includes(`${l}/JS/STRING.JS`), l);
    assert.ok(CATALOGUES.includes('JP_JP/JS/STRING_EUC.JS') && CATALOGUES.includes('JP_JP/JS/STRING_JIS.JS'));
    for (const name of CATALOGUES) {
      assert.deepEqual(Object.keys(sourceCatalogue(name)), NAMES, name);
    }
  });

  for (const locale of LOCALES) {
    test(`${locale}: js/string.js through MAIN.HTM equals its source`, async () => {
      const expected = sourceCatalogue(`${locale}/JS/STRING.JS`);
      for (const [k, v] of Object.entries(SPOT[locale])) {
        assert.deepEqual(expected[k], v, `${locale} source: ${k}`);
      }
      const got = await catalogueInPage(locale, 'MAIN.HTM', 'js/string.js', NAMES);
      // EN_US declares "en", which names no set: the browser's default applies
      assert.equal(got.charset, browserCharset(locale));
      assert.deepEqual(got.errors, []);
      for (const n of NAMES) assert.deepEqual(got.values[n], expected[n], `${locale} ${n}`);
      // the codes the pages compare with, as numbers
      assert.equal(got.values.MB_YESNO, 4);
      assert.equal(got.values.IDYES, 6);
      assert.equal(got.values.VD_ERROR_OVER_MAX_RULE, 0x32a1e509);
      assert.equal(got.values.g_log_category.length, 7);
      assert.equal(got.values.g_log_action.length, 5);
    });
  }

  test('JP_JP: STRING_JIS.JS read as Shift_JIS equals STRING_EUC.JS read as EUC-JP', async () => {
    const expected = sourceCatalogue('JP_JP/JS/STRING_EUC.JS');
    const euc = await catalogueInPage('JP_JP', 'MAIN.HTM', 'js/string_euc.js', NAMES);
    assert.equal(euc.charset, 'EUC-JP');
    // A page of the test in the JP_JP folder that declares Shift_JIS, so the
    // script is read in that set as a page declaring it would read it.
    const sjisPage = `<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">
<html><head><meta http-equiv="Content-Type" content="text/html; charset=shift_jis">
<title>Kestrix</title></head><body></body></html>`;
    const jis = await catalogueInPage('JP_JP', '__SJIS__.HTM', 'js/string_jis.js', NAMES, {
      host: false,
      fixtures: { 'JP_JP/__SJIS__.HTM': sjisPage },
    });
    assert.equal(jis.charset, 'Shift_JIS');
    assert.deepEqual(euc.errors, []);
    assert.deepEqual(jis.errors, []);
    for (const n of NAMES) {
      assert.deepEqual(jis.values[n], euc.values[n], `JP_JP variants differ in ${n}`);
      assert.deepEqual(euc.values[n], expected[n], `STRING_EUC.JS ${n}`);
    }
    // The variants are not the page catalogue: three messages differ.
    const main = sourceCatalogue('JP_JP/JS/STRING.JS');
    const differ = NAMES.filter(
      (n) => JSON.stringify(main[n]) !== JSON.stringify(euc.values[n]),
    );
    assert.deepEqual(differ, ['ALERT_IP_INVALID', 'ALERT_PORT_INVALID', 'ALERT_FORCE_LOW']);
  });
});
