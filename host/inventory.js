// The module's inventory, as the simulator reads it in the browser: the preview server
// (`skin serve --preview`) answers /_host/inventory.json with the JSON of
// `skin inventory --json` (node reads the same with tests/browser/lib/inventory.mjs):
//
//   { locales: [{ name, charset, count }], sharedSource, files: [{ path, kind, ... }] }

let cached = null;

export function loadInventory() {
  if (!cached) {
    cached = fetch('/_host/inventory.json').then((r) => {
      if (!r.ok) throw new Error(`/_host/inventory.json: ${r.status}`);
      return r.json();
    });
  }
  return cached;
}

// The locale folders' names, in the inventory's order.
export async function localeNames() {
  return (await loadInventory()).locales.map((l) => l.name);
}

// The name the browser gives a character set of the inventory (TextDecoder's label,
// document.characterSet). Text in plain ASCII declares no set the browser knows, so the
// browser's default, windows-1252, applies. Throws for a set without a browser name.
const BROWSER_NAMES = Object.freeze({
  ascii: 'windows-1252',
  'windows-1252': 'windows-1252',
  'euc-jp': 'EUC-JP',
  'euc-kr': 'EUC-KR',
  shift_jis: 'Shift_JIS',
});

export function browserCharsetName(charset) {
  const cs = String(charset || '').toLowerCase();
  if (!Object.hasOwn(BROWSER_NAMES, cs)) throw new Error(`no browser name for the character set "${cs}"`);
  return BROWSER_NAMES[cs];
}
