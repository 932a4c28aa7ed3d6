// Lint of the page scripts: every script of the five locale folders and every
// inline script and event handler of their pages (tests/browser/lint.mjs
// extracts those). The pages run in the embedded browser's old engine: ES3
// syntax only, and none of the names that the old engine lacks, although a
// current browser would run them. The rule kestrix/host-members holds every use of a
// host object to the host contract (host/contract.js).

import { loadInventory } from './host/inventory.js';
import { OBJECTS, objectsNamed, pagesOfScript, memberOf, readable, writable, callable, describeMember } from './host/contract.js';

// The folders of page scripts: the locales of the module's inventory and the folder of the
// sources they share.
const inventory = await loadInventory();
const FOLDERS = [...inventory.locales.map((l) => l.name), ...(inventory.sharedSource ? [inventory.sharedSource] : [])];

const missing = (why) => `not in the embedded browser's engine: ${why}`;

// Properties that the old engine's objects do not have, on whatever object.
const restrictedProperties = [
  ['addEventListener', 'use the handler properties (onclick = ...)'],
  ['removeEventListener', 'use the handler properties (onclick = null)'],
  ['textContent', 'use innerText'],
  ['querySelector', 'use document.all[...] or getElementById'],
  ['querySelectorAll', 'use document.all[...] or getElementsByName'],
  ['getElementsByClassName', 'use document.all[...]'],
  ['forEach', 'Array extras are ES5: write a for loop'],
  ['map', 'Array extras are ES5: write a for loop'],
  ['filter', 'Array extras are ES5: write a for loop'],
  ['some', 'Array extras are ES5: write a for loop'],
  ['every', 'Array extras are ES5: write a for loop'],
  ['reduce', 'Array extras are ES5: write a for loop'],
  ['reduceRight', 'Array extras are ES5: write a for loop'],
  ['trim', 'String trim is ES5: use replace(/^\\s+|\\s+$/g, "")'],
  ['bind', 'Function bind is ES5: use a closure'],
].map(([property, why]) => ({ property, message: missing(why) }));

for (const [object, property, why] of [
  ['Object', 'keys', 'use for ... in with hasOwnProperty'],
  ['Object', 'create', 'ES5'],
  ['Object', 'defineProperty', 'ES5'],
  ['Object', 'getPrototypeOf', 'ES5'],
  ['Array', 'isArray', 'ES5'],
  ['Date', 'now', 'use new Date().getTime()'],
  ['document', 'frames', 'current engines lack it: use window.frames'],
]) {
  restrictedProperties.push({ object, property, message: missing(why) });
}

const restrictedGlobals = [
  ['JSON', 'no JSON object in the old engine'],
  ['console', 'no console in the embedded browser'],
  ['getComputedStyle', 'use currentStyle'],
].map(([name, message]) => ({ name, message }));

// DOM properties whose value is always a string.
const STRING_PROPERTIES = 'value|innerText|innerHTML|className|tagName|href|src|id|name|userAgent|search|hash';
const STRING_METHODS = 'toLowerCase|toUpperCase|substring|substr|charAt|replace|slice|concat|join';

const restrictedSyntax = [
  {
    // String indexOf is ES3, Array indexOf is not. A name's type cannot be
    // told here, so indexOf must be called on something evidently a string.
    selector:
      `CallExpression[callee.type='MemberExpression'][callee.property.name=/^(indexOf|lastIndexOf)$/]` +
      `:not([callee.object.type='Literal'])` +
      `:not([callee.object.callee.name='String'])` +
      `:not([callee.object.callee.property.name=/^(${STRING_METHODS})$/])` +
      `:not([callee.object.property.name=/^(${STRING_PROPERTIES})$/])`,
    message: missing('Array indexOf is ES5; for a string write String(s).indexOf(...)'),
  },
  {
    // document.all is falsy in current engines while it works for look-ups.
    selector:
      `:matches(IfStatement, ConditionalExpression, WhileStatement, LogicalExpression, UnaryExpression[operator='!']) > ` +
      `MemberExpression[object.name='document'][property.name='all']`,
    message: 'document.all is falsy in current engines: never test it, use it',
  },
];

// --- kestrix/host-members ------------------------------------------------------------------
//
// Which host object a name holds follows the pages' conventions (contract.js, objectsNamed):
// window.external and g_external are the page object of the page the script belongs to, the
// bootstrap's g_appctrl ... g_logctrl the controllers, g_appadd ... g_logconfig a dialog's page
// object. A variable that is given such an object (var ctrl = g_external.GetSecCtrl()) holds
// it too. The page a script belongs to comes from its path: JS/NETVIEW.JS is NETVIEW.HTM's,
// JS/INCLUDE.JS every bootstrap page's, and lint.mjs names an inline script of a page
// "<PAGE>.HTM.<n>.JS".

function pagesOfFile(filename) {
  const parts = filename.replace(/\\/g, '/').split('/');
  const base = parts[parts.length - 1].toUpperCase();
  const inline = /^(.+\.HTML?)\.\d+\.JS$/.exec(base);
  if (inline) return [inline[1]];
  const dir = parts.length > 1 ? parts[parts.length - 2].toUpperCase() : '';
  return pagesOfScript(`${dir}/${base}`);
}

function propertyName(node) {
  if (!node.computed && node.property.type === 'Identifier') return node.property.name;
  if (node.computed && node.property.type === 'Literal' && typeof node.property.value === 'string') {
    return node.property.value;
  }
  return null;
}

const hostMembers = {
  meta: {
    type: 'problem',
    docs: { description: 'a host object is used only through the members the host contract gives it' },
    schema: [],
  },
  create(context) {
    const pages = pagesOfFile(context.filename);
    const source = context.sourceCode;
    const assigned = new Map(); // variable (or "global name") -> [expression, ...]
    const uses = []; // member expressions

    // The variable a name refers to at `node`: a scope's variable, or the bare name of an
    // undeclared global.
    function variableOf(node) {
      for (let scope = source.getScope(node); scope; scope = scope.upper) {
        const v = scope.set.get(node.name);
        if (v) return v;
      }
      return `global ${node.name}`;
    }

    const isGlobal = (v) => typeof v === 'string' || v.scope.type === 'global';

    function remember(target, value) {
      if (target.type !== 'Identifier' || !value) return;
      const v = variableOf(target);
      if (!assigned.has(v)) assigned.set(v, []);
      assigned.get(v).push(value);
    }

    // The kinds of host object an expression yields, or null.
    function kindsOf(node, seen = new Set()) {
      if (!node) return null;
      if (node.type === 'Identifier') {
        const v = variableOf(node);
        if (isGlobal(v)) {
          const named = objectsNamed(node.name, pages);
          if (named) return named;
        }
        if (seen.has(v)) return null;
        seen.add(v);
        const kinds = new Set();
        for (const value of assigned.get(v) || []) for (const k of kindsOf(value, seen) || []) kinds.add(k);
        return kinds.size ? [...kinds] : null;
      }
      if (node.type === 'MemberExpression') {
        if (node.object.type === 'Identifier' && node.object.name === 'window' && propertyName(node) === 'external') {
          return objectsNamed('window.external', pages);
        }
        return null;
      }
      if (node.type === 'CallExpression' && node.callee.type === 'MemberExpression') {
        const from = kindsOf(node.callee.object, seen);
        const name = propertyName(node.callee);
        if (!from || !name) return null;
        const kinds = from.map((k) => memberOf(k, name)?.returns);
        return kinds.every(Boolean) ? [...new Set(kinds)] : null;
      }
      if (node.type === 'AssignmentExpression' && node.operator === '=') return kindsOf(node.right, seen);
      return null;
    }

    function check(node) {
      const kinds = kindsOf(node.object);
      const name = propertyName(node);
      if (!kinds || name === null) return;
      const p = node.parent;
      const called = p.type === 'CallExpression' && p.callee === node;
      const written = (p.type === 'AssignmentExpression' && p.left === node) || p.type === 'UpdateExpression';
      const read = !written || (p.type === 'AssignmentExpression' && p.operator !== '=') || p.type === 'UpdateExpression';
      const text = `${source.getText(node.object)}.${name}`;
      for (const kind of kinds) {
        const m = memberOf(kind, name);
        const what = OBJECTS[kind].title;
        let problem = null;
        if (!m) problem = `${what} has no member ${name}`;
        else if (called && !callable(m)) problem = `${name} of ${what} is a ${describeMember(m)}, not a method`;
        else if (called && m.arity !== undefined && p.arguments.length !== m.arity) {
          problem = `${name} of ${what} takes ${m.arity} argument${m.arity === 1 ? '' : 's'}, not ${p.arguments.length}`;
        } else if (written && !writable(m)) problem = `${name} of ${what} is a ${describeMember(m)}: pages do not write it`;
        else if (read && !called && !readable(m) && !callable(m)) {
          problem = `${name} of ${what} is a ${describeMember(m)}: pages do not read it`;
        }
        if (problem) context.report({ node, message: `${text}: ${problem}` });
      }
    }

    return {
      VariableDeclarator(node) {
        remember(node.id, node.init);
      },
      AssignmentExpression(node) {
        if (node.operator === '=') remember(node.left, node.right);
      },
      MemberExpression(node) {
        uses.push(node);
      },
      'Program:exit'() {
        for (const node of uses) check(node);
      },
    };
  },
};

export default [
  { ignores: ['build/**', 'build-*/**', 'node_modules/**'] },
  {
    files: FOLDERS.flatMap((l) => [`${l}/**/*.JS`, `${l}/**/*.js`]),
    languageOptions: {
      ecmaVersion: 3,
      sourceType: 'script',
      parserOptions: { ecmaFeatures: { globalReturn: false } },
    },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    plugins: { kestrix: { rules: { 'host-members': hostMembers } } },
    rules: {
      'no-restricted-properties': ['error', ...restrictedProperties],
      'no-restricted-globals': ['error', ...restrictedGlobals],
      'no-restricted-syntax': ['error', ...restrictedSyntax],
      'comma-dangle': ['error', 'never'],
      'no-dupe-keys': 'error',
      'no-redeclare': 'off',
      'kestrix/host-members': 'error',
    },
  },
];
