// The packed modules (pack_modules.mjs) linked in the page: each becomes a blob address
// with its imports rewritten to its dependencies' addresses, dependencies first.
//   korvexImport(specifier) -> the entry module's namespace
'use strict';

// As in pack_modules.mjs.
const KORVEX_IMPORT = /(^|;)([ \t]*)(import|export)(\s*(?:[\w$*{}\s,]+?\s*from\s*)?)(["'])([^"'\n]+)\5/gm;
let korvexModuleUrls = null;

function korvexLinkModules() {
  const urls = {};
  for (const m of self.KORVEX_MODULES.modules) {
    const address = (specifier) => (specifier in m.deps ? urls[m.deps[specifier]] : specifier);
    const source = m.source.replace(KORVEX_IMPORT, (all, start, space, word, clause, quote, specifier) =>
      start + space + word + clause + JSON.stringify(address(specifier)));
    urls[m.id] = URL.createObjectURL(new Blob([source + '\n//# sourceURL=' + m.id], { type: 'text/javascript' }));
  }
  return urls;
}

function korvexImport(specifier) {
  if (!korvexModuleUrls) korvexModuleUrls = korvexLinkModules();
  return import(korvexModuleUrls[self.KORVEX_MODULES.entries[specifier]]);
}
