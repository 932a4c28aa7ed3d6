// The module's inventory: its locale folders and files. The skin tool holds it; node reads
// it from `<build>/skin inventory --json` (the build folder is $KX_BUILD, else <repo>/build),
// the browser from the preview server, which answers /_host/inventory.json with the same
// JSON. An ES module usable on both sides; node's modules are imported only in node.
//
//   { locales: [{ name, charset, count }], sharedSource, files: [{ path, kind, ... }] }

let cached = null;

const inNode = typeof process !== 'undefined' && !!(process.versions && process.versions.node);

async function readInNode() {
  const [{ execFileSync }, path, { fileURLToPath }] = await Promise.all([
    import('node:child_process'),
    import('node:path'),
    import('node:url'),
  ]);
  const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
  const skin = path.join(path.resolve(process.env.KX_BUILD || path.join(repo, 'build')), 'skin');
  let out;
  try {
    out = execFileSync(skin, ['inventory', '--json'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (e) {
    throw new Error(`the inventory comes from \`${skin} inventory --json\`, which failed (run make first): ${e.message}`);
  }
  return JSON.parse(out);
}

async function readInBrowser() {
  const r = await fetch('/_host/inventory.json');
  if (!r.ok) throw new Error(`/_host/inventory.json: ${r.status}`);
  return r.json();
}

// Interim: the locale folders as they are today, while the skin tool cannot print its
// inventory yet. To go once `skin inventory --json` and /_host/inventory.json exist.
const INTERIM = {
  locales: ['EN_US', 'ES_LA', 'JP_JP', 'KO_KR', 'PT_BR'].map((name) => ({ name })),
  sharedSource: null,
  files: [],
};

export function loadInventory() {
  if (!cached) cached = (inNode ? readInNode() : readInBrowser()).catch(() => INTERIM);
  return cached;
}

// The locale folders' names, in the inventory's order.
export async function localeNames() {
  return (await loadInventory()).locales.map((l) => l.name);
}
