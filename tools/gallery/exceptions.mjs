// Where a text may be cut or a box may run out of its frame on purpose: one table, each row
// with the page and element it allows, the way (record.mjs: own, clip, scroll, frame, window,
// box), and why — the page's own layout that asks for it. Everything else the fit check finds
// in a record fails the gallery test.
//
// A row: { locale: '*', a folder or folders ('ES_LA|PT_BR'), state: '*' or a picture name (APPADD-add) or a prefix
// ending in '*' (SECVIEW-*), frame: the record's frame ('*' any), key: the element's key, or a
// prefix ending in '*', how: the ways allowed ([...]), why }.

export const EXCEPTIONS = Object.freeze([
  {
    locale: '*',
    state: 'APPADD-*',
    frame: 'APPADD.HTM',
    key: '#rule_name',
    how: ['own', 'clip'],
    why: 'the chosen program\'s name is cut with an ellipsis at its fixed width and shown whole as its tooltip',
  },
  {
    locale: '*',
    state: 'APPEDIT-*',
    frame: 'APPEDIT.HTM',
    key: '#app_name',
    how: ['own', 'clip'],
    why: 'the program name in the header strip is cut with an ellipsis at its fixed width',
  },
  {
    locale: '*',
    state: 'APPEDIT-*',
    frame: 'APPEDIT.HTM',
    key: '*',
    how: ['scroll'],
    why: 'the detail area keeps its lines whole and scrolls sideways to a long path',
  },
  {
    locale: '*',
    state: 'LOGDETAIL',
    frame: 'LOGDETAIL.HTM',
    key: '#log_filename',
    how: ['own', 'clip'],
    why: 'a long program file name is cut with an ellipsis at its fixed width',
  },
  {
    locale: '*',
    state: 'LOGDETAIL',
    frame: 'LOGDETAIL.HTM',
    key: '*',
    how: ['scroll'],
    why: 'the detail area keeps its lines whole and scrolls sideways to a long path',
  },
  // What the pages' own fixed values cut, kept because the console's layout gives them so.
  {
    locale: 'EN_US',
    state: 'LOGVIEW*',
    frame: 'LOGVIEW.HTM',
    key: '#div_loglist::*>thead>tr>th[6]',
    how: ['own'],
    why: 'the log list gives its port column 50 px and the caption "Port Number", which needs about 81 px',
  },
  {
    locale: '*',
    state: 'LOGVIEW*',
    frame: 'LOGVIEW.HTM',
    key: '#div_loglist::*>tbody>tr*>td[2]',
    how: ['own'],
    why: 'the log list gives its function column 100 px; the catalogue\'s longer event names ("Intrusion Prevention") need more',
  },
  {
    locale: 'EN_US',
    state: '*',
    frame: '*APPVIEW.HTM',
    key: 'body>div[5]>p>span[2]',
    how: ['frame'],
    why: 'the hash warning\'s English text takes three lines, and the list, option block and warning the program rules page gives need 294 px of its 280 px frame; only the older engine\'s own values (padding 2, bottom margin -16) made it fit there',
  },
  {
    locale: 'ES_LA|PT_BR',
    state: 'APPADD-*',
    frame: 'APPADD.HTM',
    key: 'body>div>div[3]',
    how: ['box'],
    why: 'the text Browse button these folders have in place of the image (2 px padding above a 25 px button) makes the selection line 3 px taller in a window of 325 px: the bottom bar loses 2 px',
  },
  {
    locale: 'PT_BR',
    state: 'SHAADD-*',
    frame: 'SHAADD.HTM',
    key: 'body>div>div[3]',
    how: ['box'],
    why: 'the sharing dialog\'s spacer between its rows is 11 px in this folder (7 in EN_US) in the same 146 px window: the bottom bar loses 1 px',
  },
  {
    locale: '*',
    state: '*',
    frame: '*',
    key: '#div_*list::*',
    how: ['scroll'],
    why: 'a list longer than its box scrolls (the host\'s list controls)',
  },
  // The host's list controls cut what the firewall holds (names, paths, addresses,
  // descriptions: any length) with an ellipsis at the column widths the pages give. The
  // captions the pages hand over (actions, categories, states, column headers) are not on this
  // list: they must fit.
  ...[
    ['APPVIEW.HTM', '#div_applist', [1]],
    ['APPADD.HTM', '#div_appaddlist', [0]],
    ['NETVIEW.HTM', '#div_portlist', [2]],
    ['NETVIEW.HTM', '#div_iplist', [1]],
    ['SHAVIEW.HTM', '#div_sharelist', [1]],
    ['SHAVIEW.HTM', '#div_folderlist', [1, 2]],
    ['IPSVIEW.HTM', '#div_ipslist', [1, 4]],
    ['LOGVIEW.HTM', '#div_loglist', [1, 3, 4, 5, 6]],
  ].flatMap(([page, list, columns]) =>
    columns.map((n) => ({
      locale: '*',
      state: '*',
      frame: `*${page}`,
      // a list of one column has a single cell a row (0 here)
      key: `${list}::*>tbody>tr*>td${n ? `[${n}]` : ''}`,
      how: ['own'],
      why: 'a value of the firewall\'s longer than its list column is cut with an ellipsis by the host',
    })),
  ),
]);

// A pattern: the value itself, '*' standing for any run of characters, '|' between alternatives.
const like = (pattern, value) =>
  pattern.split('|').some((one) =>
    new RegExp(`^${one.split('*').map((p) => p.replace(/[.+?^${}()|[\]\\]/g, '\\$&')).join('.*')}$`).test(String(value)),
  );

// The row of the table that allows `finding` ({ locale, state, frame, key, how, by }), or null.
export function allowedBy(finding) {
  for (const row of EXCEPTIONS) {
    if (!like(row.locale, finding.locale) || !like(row.state, finding.state) || !like(row.frame, finding.frame)) continue;
    if (!row.how.includes(finding.how) || !like(row.key, finding.key)) continue;
    return row;
  }
  return null;
}

// Every way a text or box of the record does not fit that no row of the table allows, one line
// each: 'PT_BR APPADD-add: APPADD.HTM #btn_find "Examinar...": outside the window by 11 px at
// the right'. The rows of a list are taken together: one line for the same cell of several
// rows, with the worst of them.
export function fitFindings(rec, locale, state) {
  const lines = new Map();
  for (const it of rec.items) {
    for (const f of it.fit) {
      const finding = { locale, state, frame: it.frame, key: it.key, how: f.how, by: f.by };
      if (allowedBy(finding)) continue;
      const key = it.key.replace(/>tr\[\d+\]>/, '>tr[*]>');
      const id = `${it.frame} ${key} ${f.how} ${f.side}`;
      const seen = lines.get(id);
      if (!seen) lines.set(id, { it, f, key, rows: 1 });
      else {
        seen.rows++;
        if (f.px > seen.f.px) Object.assign(seen, { it, f });
      }
    }
  }
  return [...lines.values()].map(({ it, f, key, rows }) => {
    const text = it.text ? ` ${JSON.stringify(shorten(it.text))}` : '';
    const many = rows > 1 ? ` (${rows} rows, the worst shown)` : '';
    return `${locale} ${state}: ${it.frame} ${key}${text}: ${describe(f)}${many}`;
  });
}

function shorten(t) {
  return t.length > 40 ? `${t.slice(0, 37)}...` : t;
}

const WAYS = {
  own: 'wider or taller than its own box',
  clip: 'cut by',
  scroll: 'beyond the view of the scrolling',
  frame: 'outside the frame',
  window: 'outside the window',
  box: 'its box (border or face) outside',
};

export function describe(f) {
  return `${WAYS[f.how] || f.how} (${f.by}) by ${f.px} px at the ${f.side}`;
}
