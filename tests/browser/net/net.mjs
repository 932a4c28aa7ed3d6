// What the network rules tests share: each locale's texts and layout values, written out
// here as the pages must show them, and small readers of the host double's journal.

export const TEXT = {
  EN_US: {
    headings: ['Port Rule', 'IP Rule'],
    commands: ['Add', 'Edit', 'Delete'],
    portCols: ['Protocol', 'Port Number', 'Internet Access'],
    ipCols: ['IP Address', 'Internet Access'],
    actions: ['Allow', 'Block'],
    port: { add: 'Add Port Rule', edit: 'Edit Port Rule', label: 'Port Number :' },
    ip: { add: 'Add IP Rule', edit: 'Edit IP Rule', types: ['Single IP Address', 'IP Address Range'], start: 'Starting' },
    buttons: ['OK', 'Cancel'],
  },
  ES_LA: {
    headings: ['Regla de puerto', 'Regla de IP'],
    commands: ['Añadir', 'Editar', 'Eliminar'],
    portCols: ['Protocolo', 'Número de puerto', 'Acceso a Internet'],
    ipCols: ['Dirección IP', 'Acceso a Internet'],
    actions: ['Permitir', 'Bloquear'],
    port: { add: 'Añadir regla de puerto', edit: 'Editar regla de puerto', label: 'Número de puerto :' },
    ip: { add: 'Añadir regla de IP', edit: 'Editar regla de IP', types: ['Dirección IP única', 'Rango de direcciones IP'], start: 'inicial' },
    buttons: ['Aceptar', 'Cancelar'],
  },
  JP_JP: {
    headings: ['ポート規則', 'IP規則'],
    commands: ['追加', '修正', '削除'],
    portCols: ['プロトコル', 'ポート番号', 'インターネットアクセス'],
    ipCols: ['IPアドレス', 'インターネットアクセス'],
    actions: ['許可', '遮断'],
    port: { add: 'ポート規則の追加', edit: 'ポート規則の修正', label: 'ポート番号 :' },
    ip: { add: 'IP規則の追加', edit: 'IP規則の修正', types: ['単一IPアドレス', 'IPアドレス範囲'], start: '開始' },
    buttons: ['OK', 'キャンセル'],
  },
  KO_KR: {
    headings: ['포트 규칙', 'IP 규칙'],
    commands: ['추가', '수정', '삭제'],
    portCols: ['프로토콜', '포트 번호', '인터넷 접근'],
    ipCols: ['IP 주소', '인터넷 접근'],
    actions: ['허용', '차단'],
    port: { add: '포트 규칙 추가', edit: '포트 규칙 수정', label: '포트 번호 :' },
    ip: { add: 'IP 규칙 추가', edit: 'IP 규칙 수정', types: ['단일 IP 주소', 'IP 주소 범위'], start: '시작' },
    buttons: ['확인', '취소'],
  },
  PT_BR: {
    headings: ['Regra de porta', 'Regra de IP'],
    commands: ['Adicionar', 'Editar', 'Excluir'],
    portCols: ['Protocolo', 'Número da porta', 'Acesso à Internet'],
    ipCols: ['Endereço IP', 'Acesso à Internet'],
    actions: ['Permitir', 'Bloquear'],
    port: { add: 'Adicionar regra de porta', edit: 'Editar regra de porta', label: 'Número da porta :' },
    ip: { add: 'Adicionar regra de IP', edit: 'Editar regra de IP', types: ['Endereço IP único', 'Intervalo de endereços IP'], start: 'inicial' },
    buttons: ['OK', 'Cancelar'],
  },
};

// Layout values that differ by locale: the port dialog's protocol label cell and select;
// the IP dialog's type label cell, selects, start label cell and address placeholders.
export const LAYOUT = {
  EN_US: { protoCell: 96, portSelect: 157, typeCell: 106, ipSelect: 157, startCell: 140, ipField: 111 },
  ES_LA: { protoCell: 96, portSelect: 157, typeCell: 106, ipSelect: 157, startCell: 140, ipField: 111 },
  JP_JP: { protoCell: 86, portSelect: 177, typeCell: 86, ipSelect: 177, startCell: 100, ipField: 141 },
  KO_KR: { protoCell: 86, portSelect: 177, typeCell: 86, ipSelect: 177, startCell: 100, ipField: 141 },
  PT_BR: { protoCell: 96, portSelect: 150, typeCell: 116, ipSelect: 150, startCell: 150, ipField: 91 },
};

// The journal entries after `seq`, as short strings: "call net.OnPortAdd", "set RulePort=80".
export async function since(p, seq = 0) {
  return (await p.journal())
    .filter((e) => e.seq > seq && ['call', 'get', 'set', 'alert'].includes(e.type))
    .map((e) => {
      if (e.type === 'call') return `call ${e.obj}.${e.member}`;
      if (e.type === 'alert') return `alert ${e.text}`;
      return `${e.type} ${e.obj}.${e.member}${e.type === 'set' ? `=${JSON.stringify(e.value)}` : ''}`;
    });
}

export async function lastSeq(p) {
  const j = await p.journal();
  return j.length ? j[j.length - 1].seq : 0;
}

// The message boxes asked for after `seq`: [object, text, type].
export async function boxes(p, seq = 0) {
  return (await p.journal({ type: 'call', member: 'ShowMsgBox' }))
    .filter((e) => e.seq > seq)
    .map((e) => [e.obj, ...e.args]);
}

// A catalogue text of the page's folder, as the page has it.
export function catalogue(frame, name) {
  return frame.evaluate((n) => window[n], name);
}
