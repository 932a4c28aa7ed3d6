// The message catalogues: every locale's JS/STRING.JS and the two JP_JP
// variants define the same 50 variables, in the same order, with the values
// pages and host share; the texts are the only thing a locale changes.
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "skin/catalogue.h"
#include "skin/charset.h"
#include "skin/verify.h"

namespace skin {

namespace {

std::string at(const CatalogueVar& v) {
  return v.name + " (line " + std::to_string(v.line) + ")";
}

}  // namespace

SKIN_RULE(catalogue,
          "every message catalogue defines the same 50 variables in the same order, with the "
          "shared values, caption arrays of 7 and 5 entries and single-line messages") {
  std::map<std::string, CatalogueParse, std::less<>> parsed;
  for (const char* name : catalogueResources()) {
    auto res = ctx.module.find(name);
    if (!res) continue;  // a missing file is the inventory rule's finding
    // Decoded as the inventory says the catalogue's own name is carried; the
    // run's decoding when the module spells the name the same.
    std::optional<std::string> own;
    CharsetProblem problem;
    const std::optional<std::string>* text = &own;
    if (res->name->str() == name) {
      const ModuleTexts::Decoded& d = ctx.texts().decoded(*res);
      text = &d.text;
      problem = d.problem;
    } else {
      own = decodeFor(name, res->bytes(), &problem);
    }
    if (!*text) {
      ctx.report(name, std::string("cannot be read as ") + charsetName(charsetFor(name)) +
                           " at line " + std::to_string(problem.line) + ", column " +
                           std::to_string(problem.column) + ": " + problem.message);
      continue;
    }
    CatalogueParse p = parseCatalogue(**text);
    for (std::string& msg : checkCatalogue(p)) ctx.report(name, std::move(msg));
    if (p.error.empty()) parsed.emplace(name, std::move(p));
  }

  // The two JP_JP variants are one text stored in two character sets.
  auto euc = parsed.find("JP_JP/JS/STRING_EUC.JS");
  auto jis = parsed.find("JP_JP/JS/STRING_JIS.JS");
  if (euc != parsed.end() && jis != parsed.end()) {
    std::map<std::string, const CatalogueVar*, std::less<>> eucVars;
    for (const CatalogueVar& v : euc->second.vars) eucVars.emplace(v.name, &v);
    for (const CatalogueVar& v : jis->second.vars) {
      auto e = eucVars.find(v.name);
      if (e == eucVars.end() || v.value.kind == CatalogueValue::Kind::Number) continue;
      if (e->second->value.strings != v.value.strings)
        ctx.report(jis->first, at(v) + " differs from its text in JP_JP/JS/STRING_EUC.JS (line " +
                                   std::to_string(e->second->line) + ")");
    }
  }
}

}  // namespace skin
