// What the log pages' test files share: each locale's texts and classes as the log window
// and its two dialogs must show them, opening a page against the host double, and reading
// the journal of one page.

import { openPage, hostWith } from '../lib/harness.mjs';

// Each locale's values, written out here as the pages must show them.
export const LOCALE = {
  EN_US: {
    date: 'Date :', search: 'Search', settings: 'Log Settings', settingsClass: 'btn4', searchPad: '',
    cols: ['Time', 'Function', 'Name', 'Program', 'IP Address', 'Port Number', 'Action'],
    details: 'Details', info: 'Detailed Information',
    labels: ['Time :', 'Function :', 'Action :', '- IP Address :', '- Port Number :', '- Program File :', '- Program Path :', '- Description :'],
    ok: 'OK', cancel: 'Cancel',
    options: ['Do not archive', 'Last 1 day', 'Last 1 week', 'Last 30 days'],
  },
  ES_LA: {
    date: 'Fecha :', search: 'Buscar', settings: 'Configuración de registros', settingsClass: 'btn5', searchPad: '0px',
    cols: ['Hora', 'Función', 'Nombre', 'Programa', 'Dirección IP', 'Puerto', 'Acción'],
    details: 'Detalles', info: 'Información detallada',
    labels: ['Hora :', 'Función :', 'Acción :', '- Dirección IP :', '- Número de puerto :', '- Archivo del programa :', '- Ruta del programa :', '- Descripción :'],
    ok: 'Aceptar', cancel: 'Cancelar',
    options: ['No archivar', 'Último 1 día', 'Última 1 semana', 'Últimos 30 días'],
  },
  JP_JP: {
    date: '日付 :', search: '検索', settings: 'ログ設定', settingsClass: 'btn4', searchPad: '',
    cols: ['時刻', '機能', '名前', 'プログラム', 'IPアドレス', 'ポート', '動作'],
    details: '詳細', info: '詳細情報',
    labels: ['時刻 :', '機能 :', '動作 :', '- IPアドレス :', '- ポート番号 :', '- プログラムファイル :', '- プログラムパス :', '- 説明 :'],
    ok: 'OK', cancel: 'キャンセル',
    options: ['保存しない', '過去1日', '過去1週間', '過去30日'],
  },
  KO_KR: {
    date: '날짜 :', search: '검색', settings: '로그 설정', settingsClass: 'btn4', searchPad: '',
    cols: ['시간', '기능', '이름', '프로그램', 'IP 주소', '포트', '동작'],
    details: '상세 정보', info: '세부 정보',
    labels: ['시간 :', '기능 :', '동작 :', '- IP 주소 :', '- 포트 번호 :', '- 프로그램 파일 :', '- 프로그램 경로 :', '- 설명 :'],
    ok: '확인', cancel: '취소',
    options: ['보관 안 함', '최근 1일', '최근 1주', '최근 30일'],
  },
  PT_BR: {
    date: 'Data :', search: 'Pesquisar', settings: 'Configurações de log', settingsClass: 'btn5', searchPad: '0px',
    cols: ['Hora', 'Função', 'Nome', 'Programa', 'Endereço IP', 'Porta', 'Ação'],
    details: 'Detalhes', info: 'Informações detalhadas',
    labels: ['Hora :', 'Função :', 'Ação :', '- Endereço IP :', '- Número da porta :', '- Arquivo do programa :', '- Caminho do programa :', '- Descrição :'],
    ok: 'OK', cancel: 'Cancelar',
    options: ['Não arquivar', 'Último 1 dia', 'Última 1 semana', 'Últimos 30 dias'],
  },
};

// The ids of the detail dialog's fields, in the order of its labels.
export const FIELDS = ['log_time', 'log_category', 'log_action', 'log_ipaddr', 'log_port', 'log_filename', 'log_filepath', 'log_filedesc'];

// Opens one of the log pages of `locale` against the host double built for that page.
export function openLogPage(locale, page, overrides = {}, options = {}) {
  return openPage(`${locale}/${page}`, { host: hostWith(overrides, page), ...options });
}

// Opens a page inside a small holder page of the test, so that the journal outlives the
// page's unload; `tp.child()` is the page's frame.
export async function openHeld(locale, page, overrides = {}, options = {}) {
  const holder = `${locale}/__HOLDER__.HTM`;
  const tp = await openPage(holder, {
    host: hostWith(overrides, page),
    fixtures: { [holder]: `<html><body><iframe name="frm_view" src="${page.toLowerCase()}"></iframe></body></html>` },
    ...options,
  });
  await tp.waitForFrame('frm_view', new RegExp(`${page.replace('.', '\\.')}$`, 'i'));
  return tp;
}

// The host uses (calls, reads, writes) and boxes of one page, as "obj.member" for calls,
// "get obj.member" and "set obj.member=value" for property uses, "alert: text" for boxes.
export async function uses(tp, from) {
  return (await tp.journal())
    .filter((e) => e.from === from && ['call', 'get', 'set', 'alert'].includes(e.type))
    .map((e) => {
      if (e.type === 'call') return `${e.obj}.${e.member}`;
      if (e.type === 'get') return `get ${e.obj}.${e.member}`;
      if (e.type === 'set') return `set ${e.obj}.${e.member}=${JSON.stringify(e.value)}`;
      return `alert: ${e.text}`;
    });
}

// Unloads the page held by openHeld.
export async function unloadHeld(tp) {
  await tp.eval(() => window.frames.frm_view.location.replace('about:blank'));
  await tp.waitForFrame('frm_view', /^about:blank$/);
}
