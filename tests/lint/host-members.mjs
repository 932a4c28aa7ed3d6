// The lint rule kestrix/host-members: every use of a host object in a page script is held to
// the host contract (host/contract.js): an unknown member, a property called, a read-only
// property written, a written-only one read, and another number of arguments than the
// contract's are reported.
//
// Which host object a name holds follows the pages' conventions (contract.js, objectsNamed):
// window.external and g_external are the page object of the page the script belongs to, the
// bootstrap's g_appctrl ... g_logctrl the controllers, g_appadd ... g_logconfig a dialog's page
// object. A variable that is given such an object (var ctrl = g_external.GetSecCtrl()) holds
// it too. The page a script belongs to comes from its path: JS/NETVIEW.JS is NETVIEW.HTM's,
// JS/INCLUDE.JS every bootstrap page's, and lint.mjs names an inline script of a page
// "<PAGE>.HTM.<n>.JS".

import { OBJECTS, pagesOfScript, objectsNamed, memberOf, readable, writable, callable, describeMember } from '../../host/contract.js';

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

export default {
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
