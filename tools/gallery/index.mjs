// The gallery's index.html: one row per page and state, one column per locale folder; a cell
// shows the picture (linked to it at full size), or says that the page is not written yet,
// that the folder has no such page, or why the picture could not be taken. A state that
// differs from its baseline shows baseline and picture one over the other with a slider
// between them, and the lines of its record that differ; a text that does not fit is listed.
// Every state's address opens it in the preview (`make preview`, PREVIEW_PORT).

import fs from 'node:fs';

const esc = (s) =>
  String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

const list = (cls, title, lines) =>
  lines && lines.length ? `<div class="${cls}"><b>${esc(title)}</b><ul>${lines.map((p) => `<li>${esc(p)}</li>`).join('')}</ul></div>` : '';

function cell(c, preview) {
  const addr =
    `<a class="addr" href="${esc(preview + c.address)}" title="this state in the preview (make preview)">` +
    `${esc(c.address)}</a>`;
  switch (c.status) {
    case 'ok': {
      const differs = !!(c.picture || c.recordDiff);
      const base = c.file.replace(/\.png$/, '-baseline.png');
      const picture =
        c.picture && c.picture !== 'no baseline picture'
          ? `<div class="swipe" style="width:${c.width}px;height:${c.height}px"><img src="${esc(base)}" width="${c.width}" height="${c.height}" alt="baseline">` +
            `<div class="over" style="width:50%"><img src="${esc(c.file)}" width="${c.width}" height="${c.height}" alt="now"></div></div>` +
            '<input type="range" min="0" max="100" value="50" class="slider" title="left: now, right: baseline" ' +
            'oninput="this.previousElementSibling.lastElementChild.style.width=this.value+\'%\'">' +
            `<div class="meta">left of the line: now; right: the baseline. <a href="${esc(c.file.replace(/\.png$/, '-diff.png'))}">blocks that differ</a></div>`
          : `<a href="${esc(c.file)}"><img src="${esc(c.file)}" width="${c.width}" height="${c.height}" loading="lazy" alt="${esc(c.file)}"></a>`;
      return (
        `<td class="ok${c.problems || c.fit ? ' warn' : ''}${differs ? ' differs' : ''}">${picture}` +
        `<div class="meta">${c.width} x ${c.height}, ${Math.round(c.bytes / 1024)} KiB` +
        `${c.load !== undefined ? `, load ${c.load} ms` : ''}${c.boxes ? `, ${c.boxes} boxes` : ''}, ` +
        `<a href="${esc(c.record)}">record</a></div>${addr}` +
        list('problems', 'problems', c.problems) +
        list('diff', c.picture ? `picture: ${c.picture}` : 'record differs', c.recordDiff || (c.picture ? [] : null)) +
        list('fit', 'does not fit', c.fit) +
        '</td>'
      );
    }
    case 'missing':
      return `<td class="missing"><div class="mark">not written yet</div>${addr}</td>`;
    case 'absent':
      return '<td class="absent"><div class="mark">not in this folder</div></td>';
    default:
      return `<td class="failed"><div class="mark">no picture</div><div class="error">${esc(c.error || c.status)}</div>${addr}</td>`;
  }
}

// The preview's address: `make preview` serves it on PREVIEW_PORT.
export function previewBase() {
  return `http://127.0.0.1:${Number(process.env.PREVIEW_PORT) || 8023}`;
}

export function indexHtml(m) {
  const preview = previewBase();
  const cells = m.rows.flatMap((r) => Object.values(r.cells));
  const count = (s) => cells.filter((c) => c.status === s).length;
  const head = m.locales.map((l) => `<th scope="col">${esc(l)}</th>`).join('');
  const rows = m.rows
    .map(
      (r) =>
        `<tr id="${esc(r.id)}"><th scope="row">${esc(r.kind === 'messages' ? 'Messages' : r.page)}${r.label ? `<div class="state">${esc(r.label)}</div>` : ''}</th>` +
        m.locales.map((l) => cell(r.cells[l], preview)).join('') +
        '</tr>',
    )
    .join('\n');
  return `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Kestrix console gallery</title>
<style>
body { font: 13px/1.4 system-ui, sans-serif; margin: 16px; color: #222; }
table { border-collapse: collapse; }
th, td { border: 1px solid #ccc; padding: 6px; vertical-align: top; text-align: left; }
thead th { position: sticky; top: 0; background: #eef2f7; z-index: 1; }
tbody th { background: #f6f8fa; white-space: nowrap; }
.state { font-weight: normal; color: #555; }
td img { display: block; max-width: 520px; height: auto; }
.meta, .addr { color: #666; font-size: 11px; }
.addr { display: block; word-break: break-all; max-width: 520px; }
.mark { font-weight: bold; padding: 18px 12px; text-align: center; }
td.missing { background: repeating-linear-gradient(45deg, #f4f4f4, #f4f4f4 8px, #e9e9e9 8px, #e9e9e9 16px); color: #777; }
td.absent { background: #fafafa; color: #aaa; }
td.failed { background: #fde8e8; color: #8a1010; }
td.warn { background: #fff6dc; }
.problems, .diff, .fit { font-size: 11px; margin: 4px 0 0; max-width: 520px; }
.problems { color: #8a5a00; } .diff { color: #8a1010; } .fit { color: #6a00a0; }
.problems ul, .diff ul, .fit ul { margin: 2px 0; padding-left: 16px; word-break: break-all; }
td.differs { background: #fdeeee; }
.swipe { position: relative; overflow: hidden; }
.swipe img { display: block; max-width: none; }
.swipe .over { position: absolute; left: 0; top: 0; height: 100%; overflow: hidden; border-right: 2px solid #e00; }
.slider { width: 100%; max-width: 520px; }
</style>
</head>
<body>
<h1>Kestrix console gallery</h1>
<p>${count('ok')} states pictured, ${cells.filter((c) => c.picture || c.recordDiff).length} differ from their baselines,
${cells.filter((c) => c.fit).length} with texts that do not fit, ${count('missing')} pages not written yet, ${count('failed')} without a picture.
Module: <code>${esc(m.module)}</code>. Each address opens the same state in the preview (<code>make preview</code>).</p>
${(m.stale || []).length ? `<p class="diff">Baselines of states no longer pictured: ${m.stale.map(esc).join(', ')}</p>` : ''}
<table>
<thead><tr><th scope="col">Page</th>${head}</tr></thead>
<tbody>
${rows}
</tbody>
</table>
</body>
</html>
`;
}

export function writeIndex(file, manifest) {
  fs.writeFileSync(file, indexHtml(manifest));
}
