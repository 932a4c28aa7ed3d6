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
