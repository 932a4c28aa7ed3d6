// The layout-and-text record of a console window: every visible element that shows text, a
// control, an image or has an id, in every frame of the window (the host's drawn controls
// included), with its text, its box relative to the window and whether its content fits.
// Kept beside the picture baselines as one readable text file per state; the gallery test
// compares records line by line (a changed text, a box moved or resized by more than
// BOX_TOLERANCE px) and checks that no text is cut or spills (fitFindings, with the table of
// deliberate exceptions in exceptions.mjs).
//
//   const rec = await takeRecord(windowHandle)   // in the shell page, after the state settled
//   formatRecord(rec, title) -> text;  parseRecord(text) -> rec
//   diffRecords(before, after) -> ['APPADD.HTM #btn_ok: text "Close" -> "Clsoe"', ...]
//
// A line of a record:
//   APPADD.HTM #rule_name @118,245 160x15 "Internet Explorer" !cut:right:12:#rule_name
// frame (the page's file name; a frame inside it joined with '>'; 'shell' for what the shell
// draws around a page), the element's key (its id, or the path from the nearest element with an
// id), its border box, its text (JSON), and each way its text does not fit:
// !<how>:<side>:<px>:<by> with how 'own' (wider or taller than its own box), 'clip' (cut by a
// clipping ancestor), 'scroll' (beyond a scrolling ancestor's view), 'frame' (outside the
// frame's view), 'window' (outside the window), or 'box' (a box that draws a border, a
// background image or is an image, running out of its frame or the window and cut there); by
// the key of the box it runs out of.

// Boxes may move or change size by this many pixels without a difference being reported.
export const BOX_TOLERANCE = 1;
// Text may run this far past a box before it counts as not fitting (antialiasing, rounding).
export const FIT_TOLERANCE = 1;

// Runs in the shell page: the record of the console window `win` (the .hostwin element, or a
// block the gallery made). Same-origin frames are entered through their documents.
function collect(win, [FIT, sizes]) {
  const origin = win.getBoundingClientRect();
  const items = [];
  const SKIP = new Set(['SCRIPT', 'STYLE', 'HEAD', 'META', 'LINK', 'TITLE', 'NOSCRIPT', 'BR', 'OPTION', 'OPTGROUP']);
  const round = (v) => Math.round(v);

  const pageName = (doc) => {
    try {
      const p = decodeURIComponent(doc.location.pathname);
      const m = /^\/23\/[^/]+\/(.*)$/.exec(p);
      return m ? m[1].toUpperCase() : 'shell';
    } catch {
      return '?';
    }
  };

  // The key of an element: '#id' (with [n] when several share the id), else the path of tag
  // names from the nearest ancestor with an id (or the body), each with its place among
  // siblings of the same tag where there are several.
  const keyOf = (el) => {
    const parts = [];
    for (let cur = el; cur; ) {
      const doc = cur.ownerDocument;
      const root = cur.getRootNode();
      if (cur.id) {
        const same = root.querySelectorAll(`[id="${CSS.escape(cur.id)}"]`);
        let id = `#${cur.id}`;
        if (same.length > 1) id += `[${[...same].indexOf(cur) + 1}]`;
        parts.unshift(id);
        break;
      }
      if (cur === doc.body || cur === doc.documentElement) {
        parts.unshift(cur.tagName.toLowerCase());
        break;
      }
      let tag = cur.tagName.toLowerCase();
      const up = cur.parentElement || (root !== doc ? root : null);
      const sibs = up ? [...up.children].filter((c) => c.tagName === cur.tagName) : [];
      if (sibs.length > 1) tag += `[${sibs.indexOf(cur) + 1}]`;
      parts.unshift(tag);
      // a control the host drew inside a placeholder (its shadow tree): on from the placeholder
      if (cur.parentElement) cur = cur.parentElement;
      else if (root !== doc && root.host) {
        parts.unshift('::');
        cur = root.host;
      } else cur = null;
    }
    return parts.join('>').replace(/>::>/g, '::');
  };

  const visible = (el, cs) => cs.display !== 'none' && cs.visibility !== 'hidden' && cs.visibility !== 'collapse';

  // The text an element shows of its own (its text nodes, not its children's), with blanks
  // folded as the browser shows them.
  const ownText = (el) => {
    let t = '';
    for (const n of el.childNodes) if (n.nodeType === 3) t += n.nodeValue;
    return t.replace(/[\s\u00a0]+/g, ' ').trim();
  };

  // The rectangle the element's own text takes (its text nodes), or null.
  const ownTextRect = (el) => {
    let r = null;
    for (const n of el.childNodes) {
      if (n.nodeType !== 3 || !n.nodeValue.replace(/[\s\u00a0]+/g, '')) continue;
      const range = el.ownerDocument.createRange();
      range.selectNodeContents(n);
      for (const q of range.getClientRects()) {
        if (q.width === 0 && q.height === 0) continue;
        r = r
          ? { left: Math.min(r.left, q.left), top: Math.min(r.top, q.top), right: Math.max(r.right, q.right), bottom: Math.max(r.bottom, q.bottom) }
          : { left: q.left, top: q.top, right: q.right, bottom: q.bottom };
      }
    }
    return r;
  };

  const canvas = document.createElement('canvas').getContext('2d');
  const textWidth = (text, cs) => {
    canvas.font = `${cs.fontStyle} ${cs.fontWeight} ${cs.fontSize} ${cs.fontFamily}`;
    return canvas.measureText(text).width;
  };

  // The padding box of an element (inside its borders), in its document's viewport.
  const paddingBox = (el, cs) => {
    const b = el.getBoundingClientRect();
    const bl = parseFloat(cs.borderLeftWidth) || 0;
    const bt = parseFloat(cs.borderTopWidth) || 0;
    const br = parseFloat(cs.borderRightWidth) || 0;
    const bb = parseFloat(cs.borderBottomWidth) || 0;
    return { left: b.left + bl, top: b.top + bt, right: b.right - br, bottom: b.bottom - bb };
  };

  // How far `r` runs past `box` on each side, beyond the tolerance: [{ side, px }].
  const past = (r, box, tol) => {
    const out = [];
    const d = { left: box.left - r.left, top: box.top - r.top, right: r.right - box.right, bottom: r.bottom - box.bottom };
    for (const side of ['left', 'top', 'right', 'bottom']) if (d[side] > tol) out.push({ side, px: Math.round(d[side]) });
    return out;
  };

  // Walks a document: `ox, oy` its viewport's place in the shell page; `frame` its name;
  // `clips`: the boxes of the frames around it ({ key, box } in shell coordinates).
  const walk = (doc, ox, oy, frame, outer) => {
    const view = doc.documentElement;
    const vw = doc.defaultView.innerWidth;
    const vh = doc.defaultView.innerHeight;
    const frameBox = { left: ox, top: oy, right: ox + vw, bottom: oy + vh };
    const toShell = (r) => ({ left: r.left + ox, top: r.top + oy, right: r.right + ox, bottom: r.bottom + oy });
    const visit = (el, clips) => {
      if (SKIP.has(el.tagName)) return;
      const cs = doc.defaultView.getComputedStyle(el);
      if (cs.display === 'none') return;
      const b = el.getBoundingClientRect();
      const shown = visible(el, cs) && b.width > 0 && b.height > 0 && parseFloat(cs.opacity) > 0;
      const tag = el.tagName;
      let text = null;
      let textRect = null;
      let own = null;
      if (shown) {
        if (tag === 'INPUT') {
          const type = (el.type || 'text').toLowerCase();
          if (type === 'checkbox' || type === 'radio') text = el.checked ? '[x]' : '[ ]';
          else if (type === 'hidden') text = null;
          else if (type === 'image') text = `img:${(el.getAttribute('src') || '').split('/').pop()}`;
          else {
            text = el.value;
            const pb = paddingBox(el, cs);
            const inner = pb.right - pb.left - (parseFloat(cs.paddingLeft) || 0) - (parseFloat(cs.paddingRight) || 0);
            const w = /^(button|submit|reset)$/.test(type) ? textWidth(el.value, cs) : Math.max(textWidth(el.value, cs), el.scrollWidth - (parseFloat(cs.paddingLeft) || 0) - (parseFloat(cs.paddingRight) || 0));
            if (w - inner > 1) own = [{ side: 'right', px: Math.round(w - inner) }];
          }
        } else if (tag === 'SELECT') {
          const o = el.options[el.selectedIndex];
          text = o ? o.text : '';
          const pb = paddingBox(el, cs);
          // the drop-down arrow takes about a line's height on the right
          const inner = pb.right - pb.left - (parseFloat(cs.paddingLeft) || 0) - (parseFloat(cs.paddingRight) || 0) - 16;
          const w = textWidth(text, cs);
          if (w - inner > 1) own = [{ side: 'right', px: Math.round(w - inner) }];
        } else if (tag === 'TEXTAREA') {
          text = el.value;
        } else if (tag === 'IMG') {
          text = `img:${(el.getAttribute('src') || '').split('/').pop()}`;
        } else if (tag === 'IFRAME' || tag === 'FRAME') {
          text = null;
        } else {
          const t = ownText(el);
          if (t) {
            text = t;
            textRect = ownTextRect(el);
          }
        }
      }
      const scrolls = cs.overflowX === 'auto' || cs.overflowX === 'scroll' || cs.overflowY === 'auto' || cs.overflowY === 'scroll';
      const clipsX = cs.overflowX !== 'visible';
      const clipsY = cs.overflowY !== 'visible';
      if (shown && (text !== null || el.id || tag === 'IFRAME' || tag === 'FRAME' || tag === 'IMG' || cs.backgroundImage !== 'none')) {
        const item = {
          frame,
          key: keyOf(el),
          box: [round(b.left + ox - origin.left), round(b.top + oy - origin.top), round(b.width), round(b.height)],
          text,
          fit: [],
        };
        if (scrolls && (el.scrollHeight > el.clientHeight + 1 || el.scrollWidth > el.clientWidth + 1)) item.scrolling = true;
        if (own) for (const p of own) item.fit.push({ how: 'own', ...p, by: item.key });
        if (textRect) {
          // The text is followed outwards: its own box, each clipping ancestor (innermost
          // first), its frame, the frames around it, the window. Each finding is of the part
          // still shown there, so that a text cut by its own box is not reported again by the
          // frame it would have run out of, and a row scrolled out of a list's view not at all
          // by the frame.
          let r = toShell(textRect);
          const steps = [];
          if (cs.display !== 'inline') steps.push(['own', toShell(paddingBox(el, cs)), item.key, true, true, clipsX || clipsY]);
          for (let i = clips.length - 1; i >= 0; i--) {
            const c = clips[i];
            steps.push([c.scroll ? 'scroll' : 'clip', toShell(c.box), c.key, c.x, c.y, true]);
          }
          steps.push(['frame', frameBox, frame, true, true, true]);
          for (let i = outer.length - 1; i >= 0; i--) steps.push(['frame', outer[i].box, outer[i].key, true, true, true]);
          steps.push(['window', origin, 'window', true, true, true]);
          for (const [how, box, by, x, y, cuts] of steps) {
            for (const p of past(r, box, FIT)) {
              if ((p.side === 'left' || p.side === 'right') && !x) continue;
              if ((p.side === 'top' || p.side === 'bottom') && !y) continue;
              item.fit.push({ how, ...p, by });
            }
            if (!cuts) continue;
            r = {
              left: x ? Math.max(r.left, box.left) : r.left,
              right: x ? Math.min(r.right, box.right) : r.right,
              top: y ? Math.max(r.top, box.top) : r.top,
              bottom: y ? Math.min(r.bottom, box.bottom) : r.bottom,
            };
            if (r.right - r.left < 1 || r.bottom - r.top < 1) break;
          }
        }
        // a box that draws a border or a face (a list, a button's image, a picture) running out
        // of its frame or the window is cut there
        const drawn =
          tag === 'IMG' ||
          cs.backgroundImage !== 'none' ||
          ['Left', 'Top', 'Right', 'Bottom'].some((s) => parseFloat(cs[`border${s}Width`]) > 0 && cs[`border${s}Style`] !== 'none');
        if (drawn) {
          const r = toShell(b);
          // a background image that does not repeat paints only its own size of the box
          if (tag !== 'IMG' && cs.backgroundImage !== 'none' && !['Left', 'Top', 'Right', 'Bottom'].some((s) => parseFloat(cs[`border${s}Width`]) > 0)) {
            const url = /url\("?([^")]+)"?\)/.exec(cs.backgroundImage);
            const img = url ? sizes[url[1]] : null;
            if (img) {
              const rep = cs.backgroundRepeat;
              const [px, py] = cs.backgroundPosition.split(' ').map((v) => (v.endsWith('px') ? parseFloat(v) : 0));
              if (!/repeat-x|^repeat$|repeat repeat/.test(rep)) r.right = Math.min(r.right, r.left + px + img.naturalWidth);
              if (!/repeat-y|^repeat$|repeat repeat/.test(rep)) r.bottom = Math.min(r.bottom, r.top + py + img.naturalHeight);
            }
          }
          for (const [box, by] of [[frameBox, frame], ...outer.map((c) => [c.box, c.key]), [origin, 'window']]) {
            for (const p of past(r, box, 0.5)) item.fit.push({ how: 'box', ...p, by });
          }
        }
        if (!textRect && own && (tag === 'INPUT' || tag === 'SELECT')) {
          // a control itself running out of a clipping ancestor, its frame or the window
          const r = toShell(b);
          for (const c of clips) {
            for (const p of past(r, toShell(c.box), 1)) {
              if ((p.side === 'left' || p.side === 'right') && !c.x) continue;
              if ((p.side === 'top' || p.side === 'bottom') && !c.y) continue;
              item.fit.push({ how: c.scroll ? 'scroll' : 'clip', ...p, by: c.key });
            }
          }
        }
        // one finding per way and side: the worst
        const worst = new Map();
        for (const f of item.fit) {
          const k = `${f.how}:${f.side}`;
          if (!worst.has(k) || worst.get(k).px < f.px) worst.set(k, f);
        }
        item.fit = [...worst.values()];
        items.push(item);
      }
      let inner = clips;
      if (shown && (clipsX || clipsY) && el !== doc.body && el !== view) {
        inner = [...clips, { key: keyOf(el), box: paddingBox(el, cs), x: clipsX, y: clipsY, scroll: scrolls, doc }];
      }
      if (el.shadowRoot) for (const c of el.shadowRoot.children) visit(c, inner);
      for (const c of el.children) visit(c, inner);
      if ((tag === 'IFRAME' || tag === 'FRAME') && shown) {
        let sub = null;
        try {
          sub = el.contentDocument;
        } catch {
          sub = null;
        }
        if (sub && sub.documentElement) {
          const pb = paddingBox(el, cs);
          const pl = parseFloat(cs.paddingLeft) || 0;
          const pt = parseFloat(cs.paddingTop) || 0;
          const name = pageName(sub);
          const fkey = frame === 'shell' ? name : `${frame}>${name}`;
          walk(sub, pb.left + ox + pl, pb.top + oy + pt, fkey, [...outer, { key: frame, box: frameBox }]);
        }
      }
    };
    // elements outside any frame's body (the frames of the shell) start at the root
    visit(doc === win.ownerDocument ? win : doc.body || view, []);
  };
  walk(win.ownerDocument, 0, 0, 'shell', []);
  return {
    width: Math.round(origin.width),
    height: Math.round(origin.height),
    items,
  };
}

// The record of the window (an ElementHandle in the shell page).
export async function takeRecord(windowHandle) {
  const sizes = await windowHandle.evaluate(imageSizes);
  return windowHandle.evaluate(collect, [FIT_TOLERANCE, sizes]);
}

// The sizes of the background images of every frame of the window: { url: { naturalWidth,
// naturalHeight } } (a box painted by one that does not repeat is only that big).
async function imageSizes(win) {
  const urls = new Set();
  const walk = (doc) => {
    for (const el of doc.querySelectorAll('*')) {
      const m = /url\("?([^")]+)"?\)/.exec(doc.defaultView.getComputedStyle(el).backgroundImage);
      if (m) urls.add(m[1]);
      if (el.tagName === 'IFRAME' || el.tagName === 'FRAME') {
        try {
          if (el.contentDocument) walk(el.contentDocument);
        } catch {
          // another origin: nothing of it is recorded
        }
      }
    }
  };
  walk(win.ownerDocument);
  const out = {};
  await Promise.all(
    [...urls].map(async (u) => {
      const img = new Image();
      img.src = u;
      try {
        await img.decode();
        out[u] = { naturalWidth: img.naturalWidth, naturalHeight: img.naturalHeight };
      } catch {
        // not an image that loads: the whole box counts
      }
    }),
  );
  return out;
}

function formatFit(f) {
  return `!${f.how}:${f.side}:${f.px}:${f.by}`;
}

// A record as text: a header, then a line per element in document order.
export function formatRecord(rec, title = '') {
  const lines = [`# ${title ? `${title}: ` : ''}layout-and-text record (tools/gallery/record.mjs)`, `# window ${rec.width} x ${rec.height}`];
  for (const it of rec.items) {
    let line = `${it.frame} ${it.key} @${it.box[0]},${it.box[1]} ${it.box[2]}x${it.box[3]}`;
    if (it.text !== null && it.text !== undefined) line += ` ${JSON.stringify(it.text)}`;
    if (it.scrolling) line += ' ~scrolls';
    for (const f of it.fit) line += ` ${formatFit(f)}`;
    lines.push(line);
  }
  return `${lines.join('\n')}\n`;
}

const LINE = /^(\S+) (\S+) @(-?\d+),(-?\d+) (\d+)x(\d+)((?: "(?:[^"\\]|\\.)*")?)((?: ~scrolls)?)((?: !\S+)*)$/;

export function parseRecord(text) {
  const rec = { width: 0, height: 0, items: [] };
  for (const line of String(text).split('\n')) {
    if (!line) continue;
    const w = /^# window (\d+) x (\d+)$/.exec(line);
    if (w) {
      rec.width = Number(w[1]);
      rec.height = Number(w[2]);
      continue;
    }
    if (line.startsWith('#')) continue;
    const m = LINE.exec(line);
    if (!m) throw new Error(`not a line of a record: ${line}`);
    const fit = m[9]
      .trim()
      .split(' ')
      .filter(Boolean)
      .map((s) => {
        const [how, side, px, ...by] = s.slice(1).split(':');
        return { how, side, px: Number(px), by: by.join(':') };
      });
    rec.items.push({
      frame: m[1],
      key: m[2],
      box: [Number(m[3]), Number(m[4]), Number(m[5]), Number(m[6])],
      text: m[7] ? JSON.parse(m[7].trim()) : null,
      scrolling: !!m[8],
      fit,
    });
  }
  return rec;
}

const where = (it) => `${it.frame} ${it.key}`;
const boxText = (b) => `${b[0]},${b[1]} ${b[2]}x${b[3]}`;
const shown = (t) => (t === null || t === undefined ? '(no text)' : JSON.stringify(t));

// The differences between two records of the same state, one line each: an element gone or
// new, a text changed, a box moved or resized by more than `tolerance` px, the window's size.
export function diffRecords(before, after, tolerance = BOX_TOLERANCE) {
  const out = [];
  if (before.width !== after.width || before.height !== after.height) {
    out.push(`window: ${before.width} x ${before.height} -> ${after.width} x ${after.height}`);
  }
  const index = (rec) => {
    const m = new Map();
    for (const it of rec.items) {
      let k = where(it);
      // the same key twice in a frame (elements without id in the same place): number them
      for (let n = 2; m.has(k); n++) k = `${where(it)} (${n})`;
      m.set(k, it);
    }
    return m;
  };
  const a = index(before);
  const b = index(after);
  for (const [k, it] of a) {
    const now = b.get(k);
    if (!now) {
      out.push(`${k}: gone (was ${shown(it.text)} at ${boxText(it.box)})`);
      continue;
    }
    if (it.text !== now.text) out.push(`${k}: text ${shown(it.text)} -> ${shown(now.text)}`);
    const moved = it.box.some((v, i) => Math.abs(v - now.box[i]) > tolerance);
    if (moved) out.push(`${k}: box ${boxText(it.box)} -> ${boxText(now.box)}`);
  }
  for (const [k, it] of b) if (!a.has(k)) out.push(`${k}: new ${shown(it.text)} at ${boxText(it.box)}`);
  return out;
}
