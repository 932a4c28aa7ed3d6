// The module's inventory, as the simulator reads it in the browser: its locale folders. The
// skin tool holds it (`skin inventory --json`; node reads it with tests/browser/lib/inventory.mjs)
// and the preview server is to answer /_host/inventory.json with the same JSON:
//
//   { locales: [{ name, charset, count }], sharedSource, files: [{ path, kind, ... }] }
//
// Interim: the preview server does not answer it yet, so until it does this knows the locale
// folders as they are today; then the body becomes
//   const r = await fetch('/_host/inventory.json'); if (!r.ok) throw ...; return r.json();

let cached = null;

export function loadInventory() {
  if (!cached) {
    cached = Promise.resolve({
      locales: ['EN_US', 'ES_LA', 'JP_JP', 'KO_KR', 'PT_BR'].map((name) => ({ name })),
      sharedSource: 'SHARED',
      files: [],
    });
  }
  return cached;
}

// The locale folders' names, in the inventory's order.
export async function localeNames() {
  return (await loadInventory()).locales.map((l) => l.name);
}
