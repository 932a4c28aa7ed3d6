// What the main window's test files share: each locale's values, stand-in
// tab pages, opening the main window, and reading its tabs and frame.

import { openPage, hostWith } from '../lib/harness.mjs';
import { layoutValue } from '../lib/inventory.mjs';

// Each locale's values as the main window must show them; its window size,
// frame height and tab classes (selected and not) come from the inventory's
// layout table.
export const LOCALE = {
  EN_US: {
    size: layoutValue('EN_US', 'MAIN.HTM'),
    frameHeight: layoutValue('EN_US', 'MAIN.HTM', 'frm_view', 'height'),
    on: layoutValue('EN_US', 'MAIN.HTM', 'g_menuon'),
    off: layoutValue('EN_US', 'MAIN.HTM', 'g_menuoff'),
    subStyle: true,
    block: 'en_shadetabs',
    list: 'menu en_shadetabs',
    items: ['tab01', 'tab02', 'tab02', 'tab03', 'tab04'],
    tabs: ['Program Rules', 'Network Rules', 'Sharing Rules', 'Intrusion Prevention', 'Security Level'],
    heading: 'Firewall',
    desc: 'Detect and block unauthorized access to the Internet or shared folders.',
    logs: 'Logs',
    close: 'Close',
  },
  ES_LA: {
    size: layoutValue('ES_LA', 'MAIN.HTM'),
    frameHeight: layoutValue('ES_LA', 'MAIN.HTM', 'frm_view', 'height'),
    on: layoutValue('ES_LA', 'MAIN.HTM', 'g_menuon'),
    off: layoutValue('ES_LA', 'MAIN.HTM', 'g_menuoff'),
    subStyle: true,
    block: 'shadetabs',
    list: 'menu',
    items: ['tab04', 'tab01', 'tab01', 'tab03', 'tab02'],
    tabs: ['Reglas programa', 'Reglas red', 'Compartir', 'Preven. intrusiones', 'Nivel seguridad'],
    heading: 'Firewall',
    desc: 'Detecta y bloquea el acceso no autorizado a Internet o a las carpetas compartidas.',
    logs: 'Registros',
    close: 'Cerrar',
  },
  PT_BR: {
    size: layoutValue('PT_BR', 'MAIN.HTM'),
    frameHeight: layoutValue('PT_BR', 'MAIN.HTM', 'frm_view', 'height'),
    on: layoutValue('PT_BR', 'MAIN.HTM', 'g_menuon'),
    off: layoutValue('PT_BR', 'MAIN.HTM', 'g_menuoff'),
    subStyle: true,
    block: 'shadetabs',
    list: 'menu shadetabs',
    items: ['tab05', 'tab01', 'tab03', 'tab03', 'tab02'],
    tabs: ['Programas', 'Rede', 'Compartilhamento', 'Prev. contra invasão', 'Nív. segurança'],
    heading: 'Firewall',
    desc: 'Detectar e bloquear o acesso não-autorizado à Internet ou pastas compartilhadas.',
    logs: 'Logs',
    close: 'Fechar',
  },
  JP_JP: {
    size: layoutValue('JP_JP', 'MAIN.HTM'),
    frameHeight: layoutValue('JP_JP', 'MAIN.HTM', 'frm_view', 'height'),
    on: layoutValue('JP_JP', 'MAIN.HTM', 'g_menuon'),
    off: layoutValue('JP_JP', 'MAIN.HTM', 'g_menuoff'),
    subStyle: false,
    block: 'shadetabs',
    list: 'menu shadetabs',
    items: ['tab01', 'tab02', 'tab03', 'tab03', 'tab04'],
    tabs: ['ﾌﾟﾛｸﾞﾗﾑ規則', 'ﾈｯﾄﾜｰｸ規則', '共有規則', '侵入遮断', 'ｾｷｭﾘﾃｨﾚﾍﾞﾙ'],
    heading: 'ファイアウォール設定',
    desc: '許可リストにないインターネット接続や共有フォルダアクセスを遮断します。',
    logs: 'ログ表示',
    close: '閉じる',
  },
  KO_KR: {
    size: layoutValue('KO_KR', 'MAIN.HTM'),
    frameHeight: layoutValue('KO_KR', 'MAIN.HTM', 'frm_view', 'height'),
    on: layoutValue('KO_KR', 'MAIN.HTM', 'g_menuon'),
    off: layoutValue('KO_KR', 'MAIN.HTM', 'g_menuoff'),
    subStyle: false,
    block: 'shadetabs',
    list: 'menu shadetabs',
    items: ['tab01', 'tab02', 'tab03', 'tab03', 'tab04'],
    tabs: ['프로그램 규칙', '네트워크 규칙', '공유 규칙', '침입 차단', '보안 수준'],
    heading: '방화벽 설정',
    desc: '허가하지 않은 인터넷 연결이나 공유 폴더 접근을 차단합니다.',
    logs: '로그 보기',
    close: '닫기',
  },
};

export const PAGES = ['appview.htm', 'netview.htm', 'shaview.htm', 'ipsview.htm', 'secview.htm'];

// A tab page of the test in place of the real ones, so that these tests see
// the main window alone: it includes the guard and the bootstrap, nothing else.
export const STUB = `<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">
<html><head><title>Kestrix</title></head><body>
<script type="text/javascript" src="js/common.js"></script>
<script type="text/javascript" src="js/include.js"></script>
<p>tab page</p></body></html>`;

export function stubs(locale) {
  const out = {};
  for (const p of PAGES) out[`${locale}/${p.toUpperCase()}`] = STUB;
  return out;
}

export function openMain(locale, host = {}, options = {}) {
  return openPage(`${locale}/MAIN.HTM`, { host: hostWith(host), fixtures: stubs(locale), ...options });
}

// The five tab anchors as the page sees them.
export function tabs(p) {
  return p.eval(() => {
    const all = document.all.a_menu;
    const out = [];
    for (let i = 0; i < all.length; i++) {
      const a = all[i];
      out.push({ cls: a.className, color: a.style.color, cursor: a.style.cursor, disabled: !!a.disabled });
    }
    return out;
  });
}

export const ENABLED = { color: '', cursor: '', disabled: false }; // as at the start
export const ON = { color: '', cursor: 'pointer', disabled: false }; // enabled by a level ("hand" refused here)
export const GREY = { color: 'gray', cursor: 'default', disabled: true };

export function frameFile(p) {
  const f = p.frame('frm_view');
  const u = f ? f.url() : '';
  return u === 'about:blank' ? u : u.split('/').pop().toLowerCase();
}

export function pageRequests(p, file) {
  return p.requests.filter((r) => r.path.toLowerCase().endsWith(`/${file}`)).length;
}

