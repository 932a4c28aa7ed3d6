// The lint of the page scripts: every script of the locale folders and of the folder of
// sources they share, and every inline script and event handler of their pages
// (tests/browser/lint.mjs extracts those). The pages run in the embedded browser's old engine:
// ES3 syntax only, and none of the names that the old engine lacks, although a current browser
// would run them. The rule kestrix/host-members (host-members.mjs) holds every use of a host
// object to the host contract (host/contract.js).
//
//   es3Config(['EN_US', ..., 'SHARED'])   the config objects for those folders' scripts

import hostMembers from './host-members.mjs';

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

export function es3Config(folders) {
  if (!folders.length) return []; // a scratch copy without page scripts
  return [
    {
      files: folders.flatMap((l) => [`${l}/**/*.JS`, `${l}/**/*.js`]),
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
}
