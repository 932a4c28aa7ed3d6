// The lint of our own modern JavaScript: the simulator (host/), the tests, the tools and the
// lint itself, everything but the page scripts (es3.mjs) and what npm installs. ESLint's
// recommended rules, each an error, with the globals of where the file runs: the simulator
// in the browser, the rest in node (tests and tools also hand functions to a page to run
// there, so the browser's globals are known to them too).
//
//   modernConfig(pageFolders)   the config objects, leaving out the page script folders

import js from '@eslint/js';
import globals from 'globals';

export function modernConfig(pageFolders) {
  const notPages = pageFolders.map((f) => `${f}/**`);
  return [
    {
      ...js.configs.recommended,
      files: ['**/*.js', '**/*.mjs'],
      ignores: notPages,
      languageOptions: { ecmaVersion: 'latest', sourceType: 'module' },
      linterOptions: { reportUnusedDisableDirectives: 'error' },
      rules: {
        ...js.configs.recommended.rules,
        'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none', ignoreRestSiblings: true }],
      },
    },
    {
      // Served to the browser: the simulator's modules and the shell's scripts.
      files: ['host/**/*.js'],
      languageOptions: { globals: { ...globals.browser } },
    },
    {
      // Put first into every page as a classic script.
      files: ['host/bridge.js'],
      languageOptions: { sourceType: 'script' },
    },
    {
      files: ['**/*.mjs'],
      ignores: notPages,
      languageOptions: { globals: { ...globals.node, ...globals.browser } },
    },
  ];
}
