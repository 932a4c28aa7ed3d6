// The layout values of the table in skin/layout.h, read from each page of
// each locale folder: the window size it asks for, its list column widths
// and the per-locale values of its scripts.
//
// A page's scripts are those its script elements load (resolved against the
// page's folder, as the browser does) and its inline scripts. The reading is
// plain: a value is found only where it is written as a literal (numbers and
// strings in a `var NAME = [...]` or in the arguments of
// `.SetWindowSize(...)`, an attribute, one property of a style attribute).
// A value built at run time cannot be read and is reported as such, with
// what stands there. Pages the module lacks are left to the inventory rule.
#include <array>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rules_util.h"
#include "skin/html.h"
#include "skin/inventory.h"
#include "skin/layout.h"
#include "skin/resources.h"
#include "skin/text.h"
#include "skin/verify.h"

namespace skin {

namespace {

using layout::Value;
using layout::Where;

// A script as tokens (skin/html.h), far enough to read literals.
using Tok = html::TokenKind;
using Token = html::ScriptToken;

std::vector<Token> tokens(std::string_view js, std::size_t line) {
  return html::scriptTokens(js, line);
}

bool is(const std::vector<Token>& t, std::size_t k, Tok kind, std::string_view text) {
  return k < t.size() && t[k].kind == kind && t[k].text == text;
}

// A number written as a plain decimal integer, in the table's form.
std::optional<std::string> integer(std::string_view text, bool negative) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  return layout::literal((negative ? -1 : 1) * std::stoll(std::string(text)));
}

// Literals from `from` up to the closing `close`, separated by commas, in
// the table's form "[a, b]". Sets `why` when an element is not a plain
// number or string.
std::string readList(const std::vector<Token>& t, std::size_t from, std::string_view close,
                     std::string& why) {
  std::string out = "[";
  std::size_t k = from;
  std::size_t element = 0;
  if (is(t, k, Tok::Punct, close)) return "[]";
  while (k < t.size()) {
    ++element;
    const bool negative = is(t, k, Tok::Punct, "-");
    if (negative) ++k;
    std::optional<std::string> lit;
    if (k < t.size() && t[k].kind == Tok::Number) lit = integer(t[k].text, negative);
    if (k < t.size() && t[k].kind == Tok::String && !negative) lit = layout::literal(t[k].text);
    const bool ends = is(t, k + 1, Tok::Punct, ",") || is(t, k + 1, Tok::Punct, close);
    if (!lit || !ends) {
      why = "element " + std::to_string(element) + " is not a plain number or string";
      // Show what stands there, up to the close.
      std::string shown;
      for (std::size_t j = from; j < t.size() && !is(t, j, Tok::Punct, close); ++j) {
        if (!shown.empty() && t[j].text != "," && t[j - 1].text != "(") shown += ' ';
        shown += t[j].kind == Tok::String ? layout::literal(t[j].text) : t[j].text;
        if (shown.size() > 60) {
          shown += " ...";
          break;
        }
      }
      return "[" + shown + "]";
    }
    out += (element > 1 ? ", " : "") + *lit;
    k += 1;
    if (is(t, k, Tok::Punct, close)) return out + "]";
    ++k;  // ','
  }
  why = "the list is not closed";
  return out;
}

// ---- What a page holds

struct Source {
  std::string label;  // "js/main.js", or "" for an inline script
  // The script's tokens: a script file's are the run's (ModuleTexts), read
  // once however many tags load it; an inline script's are its own.
  const std::vector<Token>* shared = nullptr;
  std::vector<Token> own;
  const std::vector<Token>& tokens() const { return shared ? *shared : own; }
};

struct Found {
  std::string value;       // in the table's literal form
  std::string where;       // "js/main.js line 19"
  std::string unreadable;  // why it cannot be read, or ""
};

struct PageText {
  const html::Page* page = nullptr;
  std::vector<Source> scripts;
  std::vector<std::string> missing;  // script references the module does not hold
};

// "JP_JP/js/main.js" for "js/main.js" from "JP_JP/MAIN.HTM"; nullopt for a
// reference that may leave the page's folder (the references rule reports
// those).
std::optional<std::string> resolve(std::string_view page, std::string_view ref) {
  if (ref.empty() || ref.front() == '?' || ref.front() == '#' ||
      ref.find(':') != std::string_view::npos || ref.find("..") != std::string_view::npos ||
      ref.find('\\') != std::string_view::npos)
    return std::nullopt;
  return resolveReference(page, ref);
}

// A page and the scripts it runs. A script file that the page loads more
// than once is read once: a second load sets the same values again.
PageText readPage(const Module& module, ModuleTexts& texts, const Resource& r,
                  const std::string& name) {
  PageText out;
  out.page = &texts.page(r);
  std::set<const LangEntry*> loaded;
  std::size_t block = 0;
  for (const html::Element& e : out.page->elements) {
    if (e.tag != "script") continue;
    const html::Block* inline_ =
        block < out.page->scripts.size() ? &out.page->scripts[block] : nullptr;
    ++block;
    if (const html::Attribute* src = e.attribute("src")) {
      const auto target = resolve(name, src->value);
      const auto found = target ? module.find(*target) : std::nullopt;
      if (!found) {
        out.missing.push_back(src->value);
        continue;
      }
      if (!loaded.insert(found->lang).second) continue;
      out.scripts.push_back({src->value, &texts.tokens(*found), {}});
    } else if (inline_) {
      Source s{"", nullptr, tokens(inline_->text, inline_->line)};
      out.scripts.push_back(std::move(s));
    }
  }
  return out;
}

std::string at(const Source& s, std::size_t line) {
  return (s.label.empty() ? std::string("the page") : s.label) + " line " + std::to_string(line);
}

std::vector<Found> findWindowSize(const PageText& p) {
  std::vector<Found> out;
  for (const Source& s : p.scripts) {
    const auto& t = s.tokens();
    for (std::size_t k = 0; k + 2 < t.size(); ++k) {
      if (!is(t, k, Tok::Punct, ".") || !is(t, k + 1, Tok::Word, "SetWindowSize") ||
          !is(t, k + 2, Tok::Punct, "("))
        continue;
      Found f;
      f.where = at(s, t[k + 1].line);
      f.value = readList(t, k + 3, ")", f.unreadable);
      out.push_back(std::move(f));
    }
  }
  return out;
}

std::vector<Found> findArray(const PageText& p, std::string_view global) {
  std::vector<Found> out;
  for (const Source& s : p.scripts) {
    const auto& t = s.tokens();
    for (std::size_t k = 0; k < t.size(); ++k) {
      if (!is(t, k, Tok::Word, global) || (k > 0 && is(t, k - 1, Tok::Punct, ".")) ||
          !is(t, k + 1, Tok::Punct, "=") || is(t, k + 2, Tok::Punct, "="))
        continue;
      Found f;
      f.where = at(s, t[k].line);
      if (is(t, k + 2, Tok::Punct, "[")) {
        f.value = readList(t, k + 3, "]", f.unreadable);
      } else {
        f.unreadable = "not an array literal";
        f.value = k + 2 < t.size() ? t[k + 2].text + " ..." : "";
      }
      out.push_back(std::move(f));
    }
  }
  return out;
}

bool named(const html::Element& e, std::string_view name) {
  const html::Attribute* id = e.attribute("id");
  const html::Attribute* nm = e.attribute("name");
  return (id && id->value == name) || (nm && nm->value == name);
}

std::string trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

std::vector<Found> findMarkup(const PageText& p, const Value& v) {
  std::vector<Found> out;
  for (const html::Element& e : p.page->elements) {
    if (!named(e, v.name)) continue;
    if (v.where == Where::Attribute) {
      const html::Attribute* a = e.attribute(v.attribute);
      if (!a) continue;
      const std::string value = trim(a->value);
      const auto number = integer(value, false);
      out.push_back({number ? *number : layout::literal(value),
                     "the page line " + std::to_string(a->line), ""});
      continue;
    }
    const html::Attribute* style = e.attribute("style");
    if (!style) continue;
    // "prop: value; prop: value": the last declaration of the property holds.
    std::optional<std::string> last;
    std::string_view decls = style->value;
    while (!decls.empty()) {
      const std::size_t semi = decls.find(';');
      const std::string_view decl = decls.substr(0, semi);
      decls = semi == std::string_view::npos ? std::string_view{} : decls.substr(semi + 1);
      const std::size_t colon = decl.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string prop = lowerAscii(trim(decl.substr(0, colon)));
      if (prop == v.attribute) last = trim(decl.substr(colon + 1));
    }
    if (last)
      out.push_back({layout::literal(*last), "the page line " + std::to_string(style->line), ""});
  }
  return out;
}

std::string sourcesRead(const PageText& p) {
  std::string out;
  std::size_t inlines = 0;
  for (const Source& s : p.scripts) {
    if (s.label.empty()) {
      ++inlines;
      continue;
    }
    out += (out.empty() ? "" : ", ") + s.label;
  }
  if (inlines) out += std::string(out.empty() ? "" : ", ") + "its inline scripts";
  if (out.empty()) out = "no script";
  for (const std::string& m : p.missing) out += "; " + m + " is not in the module";
  return out;
}

std::string whereToLook(const Value& v, const PageText& p) {
  switch (v.where) {
    case Where::WindowSize:
      return "no SetWindowSize call in " + sourcesRead(p);
    case Where::ScriptArray:
      return "no assignment to " + std::string(v.name) + " in " + sourcesRead(p);
    case Where::Attribute:
      return "no element named " + std::string(v.name) + " with a " + std::string(v.attribute) +
             " attribute";
    case Where::Style:
      return "no element " + std::string(v.name) + " whose style sets " + std::string(v.attribute);
  }
  return "";
}

}  // namespace

SKIN_RULE(layout_values,
          "each page holds its locale's window size, column widths and layout script values") {
  // Per folder, the resource name of each value's page, in the table's
  // order: the same for every module, made once.
  static const auto kPages = [] {
    std::array<std::vector<std::string>, inventory::kLocaleCount> out;
    for (std::size_t li = 0; li < inventory::kLocaleCount; ++li)
      for (const Value& v : layout::values())
        out[li].push_back(std::string(inventory::kLocales[li]) + "/" + std::string(v.page));
    return out;
  }();
  const auto& values = layout::values();
  for (std::size_t li = 0; li < inventory::kLocaleCount; ++li) {
    std::string current;
    std::optional<PageText> page;
    for (std::size_t vi = 0; vi < values.size(); ++vi) {
      const Value& v = values[vi];
      const std::string& name = kPages[li][vi];
      if (name != current) {
        current = name;
        page.reset();
        if (auto r = ctx.module.find(name)) page = readPage(ctx.module, ctx.texts(), *r, name);
      }
      if (!page) continue;  // a page the module lacks: the inventory rule's finding
      const std::string want(v.wanted[li]);
      const bool none = want == "null";
      std::vector<Found> found;
      switch (v.where) {
        case Where::WindowSize:
          found = findWindowSize(*page);
          break;
        case Where::ScriptArray:
          found = findArray(*page, v.name);
          break;
        case Where::Attribute:
        case Where::Style:
          found = findMarkup(*page, v);
          break;
      }
      const std::string head = std::string(v.what) + ": ";
      if (found.empty()) {
        if (!none) ctx.report(name, head + whereToLook(v, *page) + ", wanted " + want);
        continue;
      }
      for (const Found& f : found) {
        if (none) {
          ctx.report(name, head + "found " + f.value + " (" + f.where + "), wanted none");
        } else if (!f.unreadable.empty()) {
          ctx.report(name, head + "cannot read " + f.value + " (" + f.where + "): " + f.unreadable +
                               ", wanted " + want);
        } else if (f.value != want) {
          ctx.report(name, head + "found " + f.value + " (" + f.where + "), wanted " + want);
        }
      }
    }
  }
}

}  // namespace skin
