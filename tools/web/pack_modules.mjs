// The page's JavaScript modules from tools/node_modules, packed into one script so the page
// runs them opened from disk as well (a browser loads no module by file address): each
// module's source with the modules it imports, in an order where every import comes first.
// A CommonJS package becomes a module whose default export is its module.exports.
//
//   node tools/web/pack_modules.mjs OUT.js SPECIFIER...   (package names, or paths from tools/)
//   -> self.KORVEX_MODULES = {entries: {specifier: id}, modules: [{id, source, deps}]}
// The page links them at run time (modules.js, the same pattern for imports): each becomes
// a blob address, its imports rewritten to its dependencies' addresses.
import fs from 'node:fs';
import path from 'node:path';
import { builtinModules } from 'node:module';
import { fileURLToPath } from 'node:url';

const tools = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const [out, ...entries] = process.argv.slice(2);
if (!out || !entries.length) {
  console.error('usage: pack_modules.mjs OUT.js SPECIFIER...');
  process.exit(2);
}

// Static imports and re-exports (`import x from "a"`, `import "a"`, `export * from "a"`)
// that begin a line or follow a semicolon (so none in a comment's example is taken), and
// CommonJS requires of a literal. Dynamic imports are left alone: here only Node-only code
// makes them.
const IMPORT = /(^|;)([ \t]*)(import|export)(\s*(?:[\w$*{}\s,]+?\s*from\s*)?)(["'])([^"'\n]+)\5/gm;
const REQUIRE = /\brequire\((["'])([^"'\n]+)\1\)/g;

function isFile(p) { return fs.existsSync(p) && fs.statSync(p).isFile(); }

function fileOf(p) {
  for (const c of [p, p + '.js', p + '.mjs', path.join(p, 'index.js')]) if (isFile(c)) return c;
  throw new Error(`no module at ${p}`);
}

// The browser's build of a package: its exports' browser / import / default branch, else
// its "module", "browser" or "main" file.
function pick(target) {
  if (typeof target === 'string') return target;
  if (!target || typeof target !== 'object') return null;
  for (const key of ['browser', 'import', 'module', 'default']) if (key in target) {
    const found = pick(target[key]);
    if (found) return found;
  }
  return null;
}

function resolve(specifier, from) {
  // Node's own modules: only ever loaded on Node-only paths (a CommonJS require of one
  // gives undefined in the page).
  if (specifier.startsWith('node:') || builtinModules.includes(specifier)) return null;
  if (specifier.startsWith('.') || specifier.startsWith('/')) return fileOf(path.resolve(from ? path.dirname(from) : tools, specifier));
  const parts = specifier.split('/');
  const name = specifier.startsWith('@') ? parts.slice(0, 2).join('/') : parts[0];
  const sub = parts.slice(specifier.startsWith('@') ? 2 : 1).join('/');
  const dir = path.join(tools, 'node_modules', name);
  const pkg = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'));
  if (sub) return fileOf(path.join(dir, sub));
  const exported = pkg.exports && pick(typeof pkg.exports === 'object' && '.' in pkg.exports ? pkg.exports['.'] : pkg.exports);
  const file = exported || pkg.module || (typeof pkg.browser === 'string' && pkg.browser) || pkg.main || 'index.js';
  return fileOf(path.join(dir, file));
}

const isModule = (file, source) => file.endsWith('.mjs') ||
  /(^|[;\n}])\s*(import\s*[{*"']|import\s+[\w$]|export\s*[{*]|export\s+(default|const|let|var|function|class|async)\b)/.test(source);

const modules = new Map();  // file -> {id, source, deps}
const order = [];
const visiting = new Set();

function visit(file) {
  if (modules.has(file)) return modules.get(file).id;
  if (visiting.has(file)) throw new Error(`import cycle through ${file}`);
  visiting.add(file);
  let source = fs.readFileSync(file, 'utf8');
  const deps = {};
  const esm = isModule(file, source);
  const specifiers = new Set();
  if (esm) {
    for (const m of source.matchAll(IMPORT)) specifiers.add(m[6]);
  } else {
    for (const m of source.matchAll(REQUIRE)) specifiers.add(m[2]);
  }
  for (const specifier of specifiers) {
    const target = resolve(specifier, file);
    if (target) deps[specifier] = visit(target);
  }
  if (!esm) {
    // CommonJS: its requires from the imported dependencies' default exports.
    const names = Object.keys(deps);
    source = names.map((s, i) => `import __dep${i} from ${JSON.stringify(s)};\n`).join('') +
      `const module = { exports: {} }; const exports = module.exports;\n` +
      `const __deps = {${names.map((s, i) => `${JSON.stringify(s)}: __dep${i}`).join(', ')}};\n` +
      `const require = (s) => __deps[s];\n` +
      `(function (module, exports, require) {\n${source}\n})(module, exports, require);\n` +
      `export default module.exports;\n`;
  }
  const id = path.relative(tools, file);
  modules.set(file, { id, source, deps });
  order.push(modules.get(file));
  visiting.delete(file);
  return id;
}

const entryIds = {};
for (const specifier of entries) entryIds[specifier] = visit(resolve(specifier, null));
fs.writeFileSync(out, 'self.KORVEX_MODULES = ' + JSON.stringify({ entries: entryIds, modules: order }) + ';\n');
