// A test page that draws every window frame family, the main window's tab
// strip and every button class of a locale's style sheet, with the markup
// patterns the module's pages use. It is served under the locale's folder
// (/23/<LOCALE>/__STYLE__.HTM), so that "style/style.css" and the sheet's
// "../img/..." references resolve into the module exactly as for a page.
//
// The page is ASCII: captions outside ASCII are written as character
// references, so the page reads the same under every declared charset, and
// the charset it declares is the locale's, which decides how the sheet is
// read (the Korean font names of the KO_KR sheet, say).

import { declaredCharset, layoutValue, imageSize } from '../lib/inventory.mjs';
import { LOCALE as MAIN_WINDOW } from '../main/main.mjs';

export const STYLE_PAGE = '__STYLE__.HTM';

// Per locale: declared charset, the class string the main window's script
// gives a selected and a deselected tab (as the inventory's layout table
// holds it), the lit image of each tab, and the looks the sheet must
// produce. The tab strip's classes (container, list, the five item
// classes), the tab captions and the window's texts are the main window
// tests' table (main/main.mjs); each tab's width is its lit image's, as
// the inventory gives it.
export const LOCALE_DATA = {
  EN_US: {
    charset: declaredCharset('EN_US'),
    selected: layoutValue('EN_US', 'MAIN.HTM', 'g_menuon'),
    deselected: layoutValue('EN_US', 'MAIN.HTM', 'g_menuoff'),
    lit: ['en_tab01_on.gif', 'en_tab01_on.gif', 'en_tab01_on.gif', 'en_tab03_on.gif', 'en_tab01_on.gif'],
    subFont: true,
    bodySize: 12,
    dialogTitleSize: 12,
    logTop: 6,
    logSize: 11,
    logButton: 'btn4',
    innerEdge: 2,
    buttons: {
      btn: { normal: 'btn81_n.gif', over: 'btn81_r.gif', pressed: 'btn81_c.gif', pad: [3, 3, 3], size: 11 },
      btn3: { normal: 'btn81_n.gif', over: 'btn81_r.gif', pressed: 'btn81_c.gif', pad: [3, 3, 3], size: 11 },
      btn4: { normal: 'btn99_n.gif', over: 'btn99_r.gif', pressed: 'btn99_c.gif', pad: [3, 4, 4], size: 11 },
    },
  },
  ES_LA: {
    charset: declaredCharset('ES_LA'),
    selected: layoutValue('ES_LA', 'MAIN.HTM', 'g_menuon'),
    deselected: layoutValue('ES_LA', 'MAIN.HTM', 'g_menuoff'),
    lit: ['tab02_on.gif', 'tab01_on.gif', 'tab01_on.gif', 'tab03_on.gif', 'tab02_on.gif'],
    subFont: true,
    bodySize: 11,
    dialogTitleSize: 11,
    logTop: 6,
    logSize: 11,
    logButton: 'btn5',
    innerEdge: 3,
    buttons: {
      btn: { normal: 'btn81_n.gif', over: 'btn81_r.gif', pressed: 'btn81_c.gif', pad: [3, 3, 3], size: 11 },
      btn3: { normal: 'btn81_n.gif', over: 'btn81_r.gif', pressed: 'btn81_c.gif', pad: [3, 3, 3], size: 11 },
      btn4: { normal: 'btn99_n.gif', over: 'btn99_r.gif', pressed: 'btn99_c.gif', pad: [3, 4, 4], size: 11 },
      btn5: { normal: 'btn170_n.gif', over: 'btn170_r.gif', pressed: 'btn170_c.gif', pad: [4, 4, 4], size: 11 },
    },
  },
  JP_JP: {
    charset: declaredCharset('JP_JP'),
    selected: layoutValue('JP_JP', 'MAIN.HTM', 'g_menuon'),
    deselected: layoutValue('JP_JP', 'MAIN.HTM', 'g_menuoff'),
    lit: ['tab01_on.gif', 'tab01_on.gif', 'tab03_on.gif', 'tab03_on.gif', 'tab03_on.gif'],
    subFont: false,
    bodySize: 12,
    dialogTitleSize: 12,
    logTop: 6,
    logSize: 12,
    logButton: 'btn4',
    innerEdge: 3,
    buttons: {
      btn: { normal: 'btn81_n.gif', over: 'btn81_r.gif', pressed: 'btn81_c.gif', pad: [4, 4, 4], size: 12 },
      btn3: { normal: 'btn81_n.gif', over: 'btn81_r.gif', pressed: 'btn81_c.gif', pad: [3, 3, 3], size: 12 },
      btn4: { normal: 'btn99_n.gif', over: 'btn99_r.gif', pressed: 'btn99_c.gif', pad: [4, 4, 4], size: 12 },
    },
  },
  KO_KR: {
    charset: declaredCharset('KO_KR'),
    selected: layoutValue('KO_KR', 'MAIN.HTM', 'g_menuon'),
    deselected: layoutValue('KO_KR', 'MAIN.HTM', 'g_menuoff'),
    lit: ['tab01_on.gif', 'tab01_on.gif', 'tab03_on.gif', 'tab03_on.gif', 'tab03_on.gif'],
    subFont: false,
    bodySize: 12,
    dialogTitleSize: 12,
    logTop: 9,
    logSize: 12,
    logButton: 'btn4',
    innerEdge: 3,
    buttons: {
      btn: { normal: 'btn81_n.gif', over: 'btn81_r.gif', pressed: 'btn81_c.gif', pad: [4, 4, 4], size: 12 },
      btn3: { normal: 'btn81_n.gif', over: 'btn81_r.gif', pressed: 'btn81_c.gif', pad: [3, 3, 3], size: 12 },
      btn4: { normal: 'btn99_n.gif', over: 'btn99_r.gif', pressed: 'btn99_c.gif', pad: [4, 4, 4], size: 12 },
    },
  },
  PT_BR: {
    charset: declaredCharset('PT_BR'),
    selected: layoutValue('PT_BR', 'MAIN.HTM', 'g_menuon'),
    deselected: layoutValue('PT_BR', 'MAIN.HTM', 'g_menuoff'),
    lit: ['tab02_on.gif', 'tab01_on.gif', 'tab03_on.gif', 'tab03_on.gif', 'tab02_on.gif'],
    subFont: true,
    bodySize: 11,
    dialogTitleSize: 11,
    logTop: 7,
    logSize: 11,
    logButton: 'btn5',
    innerEdge: 3,
    buttons: {
      btn: { normal: 'btn81_n.gif', over: 'btn81_r.gif', pressed: 'btn81_c.gif', pad: [3, 3, 3], size: 11 },
      btn3: { normal: 'btn81_n.gif', over: 'btn81_r.gif', pressed: 'btn81_c.gif', pad: [3, 3, 3], size: 11 },
      btn4: { normal: 'btn99_n.gif', over: 'btn99_r.gif', pressed: 'btn99_c.gif', pad: [3, 4, 4], size: 11 },
      // no pressed face: held down, the button keeps its mouse-over face
      btn5: { normal: 'btn170_n.gif', over: 'btn170_r.gif', pressed: 'btn170_r.gif', pad: [3, 4, 4], size: 11 },
    },
  },
};

for (const [locale, d] of Object.entries(LOCALE_DATA)) {
  const m = MAIN_WINDOW[locale];
  Object.assign(d, {
    block: m.block,
    list: m.list,
    items: m.items,
    tabs: m.tabs,
    texts: { heading: m.heading, sub: m.desc, logs: m.logs, close: m.close },
    widths: d.lit.map((img) => {
      const size = imageSize(locale, `IMG/${img.toUpperCase()}`);
      if (!size) throw new Error(`${locale}: the inventory has no image IMG/${img.toUpperCase()}`);
      return size[0];
    }),
  });
}

// The images each locale's sheet names (lower case, below "../img/"): the
// frames of every width, the inner panel, message boxes, the 81-pixel
// button, the strip's base line and the table headers everywhere, then
// each locale's buttons and tab faces.
const WIDTHS = [289, 325, 349, 370, 420, 479, 500, 504];
const COMMON_IMAGES = [
  ...WIDTHS.flatMap((w) => [`top_${w}.gif`, `bg_${w}.gif`, `bt_${w}.gif`]),
  'inner_top_486.gif', 'inner_bg_486.gif', 'inner_bt_486.gif',
  'alert_bg_b.gif', 'alert_bg_s.gif',
  'btn81_n.gif', 'btn81_r.gif', 'btn81_c.gif',
  'tab_bg.gif', 'tb_th_bg.gif', 'tb_th_bg2.gif',
];
const BTN99 = ['btn99_n.gif', 'btn99_r.gif', 'btn99_c.gif'];
const CJK_TABS = ['tab01.gif', 'tab02.gif', 'tab03.gif', 'tab04.gif', 'tab01_on.gif', 'tab03_on.gif'];
export const SHEET_IMAGES = {
  EN_US: [...COMMON_IMAGES, ...BTN99, ...CJK_TABS,
    'en_tab01.gif', 'en_tab02.gif', 'en_tab03.gif', 'en_tab04.gif', 'en_tab01_on.gif', 'en_tab03_on.gif', 'en_tab04_on.gif'],
  ES_LA: [...COMMON_IMAGES, ...BTN99, 'btn170_n.gif', 'btn170_r.gif', 'btn170_c.gif',
    'tab01.gif', 'tab02.gif', 'tab03.gif', 'tab01_2.gif', 'tab02_2.gif', 'tab01_on.gif', 'tab02_on.gif', 'tab03_on.gif'],
  JP_JP: [...COMMON_IMAGES, ...BTN99, ...CJK_TABS],
  KO_KR: [...COMMON_IMAGES, ...BTN99, ...CJK_TABS],
  PT_BR: [...COMMON_IMAGES, ...BTN99, 'btn170_n.gif', 'btn170_r.gif',
    'tab01.gif', 'tab02.gif', 'tab03.gif', 'tab04.gif', 'tab05.gif', 'tab01_on.gif', 'tab02_on.gif', 'tab03_on.gif'],
};

// Text as ASCII HTML: markup characters escaped, the rest as character references.
export function ncr(s) {
  let out = '';
  for (const ch of s) {
    const c = ch.codePointAt(0);
    if (ch === '&') out += '&amp;';
    else if (ch === '<') out += '&lt;';
    else if (ch === '>') out += '&gt;';
    else if (c < 0x80) out += ch;
    else out += `&#${c};`;
  }
  return out;
}

const closeOnly = '<div class="close"><a href="#"><img src="img/btn_close.gif" border="0"></a></div>';

function buttonBar(captions, cls = 'btn') {
  return `<div class="${cls}"><ul>${captions.map((c) => `<li><a href="#">${ncr(c)}</a></li>`).join('')}</ul></div>`;
}

// A dialog-like frame: title bar, a body of the given height and a bottom
// bar (with a button bar when the family's bottom image carries one).
function frame(width, { title, height, buttons = true, body = '' }) {
  return `<div class="w${width}" id="w${width}">
<div class="w${width}_top titlebar"><div class="title">${ncr(title)}</div>${closeOnly}</div>
<div class="w${width}_contents" style="height:${height}px;">${body}</div>
<div class="w${width}_bt">${buttons ? buttonBar(['OK', 'Cancel']) : ''}</div>
</div>`;
}

function sampleBody(width) {
  return `<div class="box_blue" style="width:${Math.max(120, width - 120)}px;">box_blue: a framed box of the dialog's content</div>
<table style="margin-top:8px" cellpadding="0" cellspacing="0"><tr><td style="width:100px;padding-top:3px">Action :</td>
<td><select style="border:1px solid #7f9db9;height:19px;width:120px"><option>Allow</option><option>Block</option></select></td></tr></table>`;
}

// A page holding one dialog frame alone, to be shown in a window of the
// frame's size (the size a dialog of that width asks for): the contents take
// what the title bar and the button bar of the family leave of the height.
export const DIALOG_PAGE = '__DIALOG__.HTM';
// What a frame of each family takes of the height besides its contents:
// the title bar, the button bar and the contents' padding.
const FRAME_BARS = { 420: 78, 325: 75 };
export function dialogPage(locale, [width, windowHeight]) {
  const d = LOCALE_DATA[locale];
  const height = windowHeight - FRAME_BARS[width];
  return `<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=${d.charset}">
<title>Kestrix</title>
<link rel="stylesheet" type="text/css" href="style/style.css">
</head>
<body scroll="no">
${frame(width, { title: `w${width} dialog`, height, body: sampleBody(width) })}
</body>
</html>`;
}

export function stylePage(locale) {
  const d = LOCALE_DATA[locale];
  const tabs = d.items
    .map((cls, n) => `<li class="${cls}"${n === 3 ? ' id="menu_ips"' : ''}><a id="a_menu" href="#"\n>${ncr(d.tabs[n])}</a></li\n>`)
    .join('');
  const sub = d.subFont
    ? `<div class="main_title_sub" style="font-family:Tahoma;font-size:11px">${ncr(d.texts.sub)}</div>`
    : `<div class="main_title_sub">${ncr(d.texts.sub)}</div>`;
  const main = `<div class="w504" id="w504">
<div class="w504_top titlebar"><div class="title">Kestrix</div><div class="close"><a href="#"><img src="img/btn_help.gif" hspace="1" border="0"></a>&nbsp; <a href="#"><img src="img/btn_mini.gif" hspace="1" border="0"></a>&nbsp; <a href="#"><img src="img/btn_close.gif" border="0"></a></div></div>
<div class="w504_contents" style="height:395px;">
<div class="top_title2"><div class="img2"><img src="img/img_fw.gif"></div><div class="text"><div class="main_title">${ncr(d.texts.heading)}</div>${sub}</div></div>
<div class="${d.block}" id="strip"><ul class="${d.list}"
>${tabs}</ul></div>
<div class="inner_w486_contents" id="inner" style="height:287px;padding:14px 36px 0 27px;"><div id="frm_view" style="width:432px;height:280px;background:#ffffff"></div></div>
<div class="inner_w486_bt" id="inner_bt"></div>
</div>
<div class="w504_bt"><div class="logView" id="logView"><a href="#">${ncr(d.texts.logs)}</a></div>${buttonBar([d.texts.close])}</div>
</div>`;

  const buttonRows = Object.keys(d.buttons)
    .map((cls) => `<div class="row" id="row_${cls}" style="height:30px;padding:4px 6px;background:#e8e8e8">
<div class="${cls}" id="${cls}"><ul><li><a href="#" id="a_${cls}">${cls === 'btn' ? 'OK' : cls}</a></li></ul></div></div>`)
    .join('\n');

  const extras = `<div id="extras" style="width:504px;padding:6px;">
<div class="alertb" style="float:left"><div class="title">alertb</div><div class="close"><img src="img/btn_close.gif"></div><div class="txt">A large message box.</div></div>
<div class="alerts" style="float:left;margin-left:8px"><div class="title">alerts</div><div class="close"><img src="img/btn_close.gif"></div><div class="txt">A small message box.</div></div>
<div style="clear:both;height:8px;font-size:1px"></div>
<div class="box_fw" style="width:240px;height:40px">box_fw: list placeholder</div>
<div class="box_gray" style="width:222px;margin-top:6px">box_gray</div>
<table class="tb_fw" style="margin-top:6px"><tr><th class="first">tb_fw first</th><th>header</th></tr><tr><td>cell</td><td>cell</td></tr></table>
<div style="margin-top:6px"><span class="txtlink_03"><a href="#">txtlink_03</a></span> <span class="txtlink_01"><a href="#">txtlink_01</a></span> <span class="txtlink_02"><a href="#">txtlink_02</a></span> <span class="em_blue">em_blue</span> <span class="disable">disable</span></div>
<div class="top_title" style="width:420px;background:#f5f5f5"><div class="img"><img src="img/img_fw.gif"></div><div class="text"><div class="main_title">top_title</div></div></div>
<div class="w486"><div class="inner_w486_top"></div><div class="inner_w486_contents" style="height:30px">inner_w486_top above</div><div class="inner_w486_bt"></div></div>
</div>`;

  return `<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=${d.charset}">
<title>Kestrix</title>
<link rel="stylesheet" type="text/css" href="style/style.css">
</head>
<body>
<table cellpadding="0" cellspacing="0"><tr><td valign="top" style="padding:10px">
${main}
</td><td valign="top" style="padding:10px">
${frame(420, { title: 'w420 dialog', height: 247, body: sampleBody(420) })}
<div style="height:10px;font-size:1px"></div>
${frame(325, { title: 'w325 dialog', height: 99, body: sampleBody(325) })}
</td></tr></table>
<div id="unused" style="padding:10px;width:1100px">
<table cellpadding="0" cellspacing="0"><tr>
<td valign="top" style="padding-right:10px">${frame(500, { title: 'w500', height: 80, body: sampleBody(500) })}</td>
<td valign="top">${frame(370, { title: 'w370', height: 80, body: sampleBody(370) })}</td>
</tr><tr>
<td valign="top" style="padding:10px 10px 0 0">${frame(479, { title: 'w479', height: 60, buttons: false, body: 'w479 body' })}</td>
<td valign="top" style="padding-top:10px">${frame(349, { title: 'w349', height: 60, buttons: false, body: 'w349 body' })}
<div style="height:10px;font-size:1px"></div>${frame(289, { title: 'w289', height: 60, buttons: false, body: 'w289 body' })}</td>
</tr></table>
</div>
<div id="buttons" style="width:200px;margin:10px">
${buttonRows}
</div>
${extras}
<a href="#" id="plainlink">plain link</a>
</body>
</html>`;
}
