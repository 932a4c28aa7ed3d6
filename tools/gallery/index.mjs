// The gallery's index.html: one row per page and state, one column per locale folder; a cell
// shows the picture (linked to it at full size), or says that the page is not written yet,
// that the folder has no such page, or why the picture could not be taken.

import fs from 'node:fs';

const esc = (s) =>
  String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

function cell(c) {
  const addr = `<code class="addr" title="the preview's address of this state">${esc(c.address)}</code>`;
  switch (c.status) {
    case 'ok': {
      const warn = c.problems
        ? `<ul class="problems">${c.problems.map((p) => `<li>${esc(p)}</li>`).join('')}</ul>`
        : '';
      return (
        `<td class="ok${c.problems ? ' warn' : ''}"><a href="${esc(c.file)}"><img src="${esc(c.file)}" ` +
        `width="${c.width}" height="${c.height}" loading="lazy" alt="${esc(c.file)}"></a>` +
        `<div class="meta">${c.width} x ${c.height}, ${Math.round(c.bytes / 1024)} KiB` +
        `${c.load !== undefined ? `, load ${c.load} ms` : ''}${c.boxes ? `, ${c.boxes} boxes` : ''}</div>${addr}${warn}</td>`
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

export function indexHtml(m) {
  const cells = m.rows.flatMap((r) => Object.values(r.cells));
  const count = (s) => cells.filter((c) => c.status === s).length;
  const head = m.locales.map((l) => `<th scope="col">${esc(l)}</th>`).join('');
  const rows = m.rows
    .map(
      (r) =>
        `<tr id="${esc(r.id)}"><th scope="row">${esc(r.kind === 'messages' ? 'Messages' : r.page)}${r.label ? `<div class="state">${esc(r.label)}</div>` : ''}</th>` +
        m.locales.map((l) => cell(r.cells[l])).join('') +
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
.problems { color: #8a5a00; font-size: 11px; margin: 4px 0 0; padding-left: 16px; }
</style>
</head>
<body>
<h1>Kestrix console gallery</h1>
<p>${count('ok')} pictures, ${count('missing')} pages not written yet, ${count('failed')} without a picture.
Module: <code>${esc(m.module)}</code>. Each address opens the same state in <code>skin serve --preview</code>.</p>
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
