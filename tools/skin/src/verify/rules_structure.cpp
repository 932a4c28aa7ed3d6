// The copies of a page in the five locale folders differ in their texts and
// layout values, never in how their scripts reach them: the scripts they
// load and in which order, the ids and names of their elements, their
// handler attributes (on...= with its code), the images they show and
// whether they declare a document type. Each copy is compared with the
// EN_US one; a difference is a finding on the other copy unless the table
// below says the locales are known to differ there. Pages that are not in
// every folder yet are left to the inventory rule.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rules_util.h"
#include "skin/html.h"
#include "skin/inventory.h"
#include "skin/io.h"
#include "skin/verify.h"

namespace skin {

namespace {

enum class Aspect { Scripts, Id, Name, Handler, Image, Doctype };

// Where the copies of a page are known to differ. `item` is the id, name or
// image as written, or the handler as "onclick=code" without the blanks
// that separate no two words; "" matches any (the only form for the script
// list and the doctype).
struct AllowedDifference {
  std::string_view page;     // path below the folder
  std::string_view locales;  // the folders whose copy differs, blank-separated
  Aspect aspect;
  std::string_view item;
};

constexpr AllowedDifference kAllowed[] = {
    // The add program rule dialog's Browse control: a text button of class
    // btn in ES_LA and PT_BR, the image button elsewhere.
    {"APPADD.HTM", "ES_LA PT_BR", Aspect::Image, "img/btn_search.gif"},
    // The ES_LA program rules page declares its document type; the others
    // declare none.
    {"APPVIEW.HTM", "ES_LA", Aspect::Doctype, ""},
};

bool allowed(std::string_view page, std::string_view locale, Aspect aspect, std::string_view item) {
  for (const AllowedDifference& a : kAllowed) {
    if (a.page != page || a.aspect != aspect || (!a.item.empty() && a.item != item)) continue;
    std::string_view rest = a.locales;
    while (!rest.empty()) {
      const std::size_t blank = rest.find(' ');
      if (rest.substr(0, blank) == locale) return true;
      if (blank == std::string_view::npos) break;
      rest.remove_prefix(blank + 1);
    }
  }
  return false;
}

// Blanks folded to one, none at either end.
std::string folded(std::string_view s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Handler code without the blanks that do not separate two words, so that
// code broken over lines or spaced differently is the same code.
std::string foldedCode(std::string_view s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
      blank = true;
      continue;
    }
    if (blank && !out.empty() && isWordChar(out.back()) && isWordChar(c)) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string times(std::size_t n) {
  return n == 1 ? "once" : n == 2 ? "twice" : std::to_string(n) + " times";
}

std::string shown(std::string_view s) {
  return displayText(s, 80);
}

struct Structure {
  std::vector<std::string> scripts;          // src of script elements, in order
  std::multiset<std::string> handlers;       // "onclick=menu_sel(0, this)"
  std::set<std::string> ids, names, images;  // as written
  std::string doctype;                       // folded; "" for none
};

Structure structureOf(const html::Page& page) {
  Structure s;
  if (page.doctype) s.doctype = folded(*page.doctype);
  for (const html::Element& el : page.elements) {
    for (const html::Attribute& a : el.attributes) {
      if (a.name == "id") s.ids.insert(a.value);
      if (a.name == "name") s.names.insert(a.value);
      if (a.name.size() > 2 && a.name.compare(0, 2, "on") == 0)
        s.handlers.insert(a.name + "=" + foldedCode(a.value));
    }
    if (el.tag == "script")
      if (const html::Attribute* src = el.attribute("src")) s.scripts.push_back(src->value);
    if (el.tag == "img" || el.tag == "input")
      if (const html::Attribute* src = el.attribute("src")) s.images.insert(src->value);
  }
  return s;
}

std::string joinedList(const std::vector<std::string>& v) {
  if (v.empty()) return "none";
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : ", ") + shown(s);
  return out;
}

struct Comparison {
  VerifyContext& ctx;
  std::string_view page;    // path below the folder
  std::string_view folder;  // the copy's locale folder
  const std::string& name;  // the resource compared
  const std::string& ref;   // the EN_US resource

  bool known(Aspect aspect, std::string_view item) const {
    return allowed(page, folder, aspect, item);
  }

  void sets(Aspect aspect, const char* what, const std::set<std::string>& mine,
            const std::set<std::string>& theirs) {
    for (const std::string& v : theirs)
      if (!mine.count(v) && !known(aspect, v))
        ctx.report(name,
                   "has no " + std::string(what) + " \"" + shown(v) + "\", which " + ref + " has");
    for (const std::string& v : mine)
      if (!theirs.count(v) && !known(aspect, v))
        ctx.report(name, "has " + std::string(what) + " \"" + shown(v) + "\", which " + ref +
                             " does not have");
  }

  void handlers(const std::multiset<std::string>& mine, const std::multiset<std::string>& theirs) {
    std::set<std::string> all(theirs.begin(), theirs.end());
    all.insert(mine.begin(), mine.end());
    for (const std::string& h : all) {
      const std::size_t n = mine.count(h), m = theirs.count(h);
      if (n == m || known(Aspect::Handler, h)) continue;
      if (n == 0)
        ctx.report(name, "has no handler " + shown(h) + ", which " + ref + " has");
      else if (m == 0)
        ctx.report(name, "has handler " + shown(h) + ", which " + ref + " does not have");
      else
        ctx.report(name, "has handler " + shown(h) + " " + times(n) + ", " + ref + " " + times(m));
    }
  }
};

}  // namespace

SKIN_RULE(locale_structure,
          "a page's copies in the locale folders agree in scripts, ids, names, handlers, "
          "images and document type, except where the locales are known to differ") {
  namespace inv = inventory;
  // Path below the folder -> per locale, the resource's name and page.
  std::map<std::string, std::map<std::size_t, std::pair<std::string, const html::Page*>>> pages;
  for (const Resource& r : ctx.module.resources()) {
    if (!ruleutil::isHtml(r) || !r.name->named) continue;
    const std::string name = r.name->str();
    const std::string ext = ruleutil::extension(name);
    if (ext != ".HTM" && ext != ".HTML") continue;
    const std::string upper = upperAscii(name);
    const auto split = inv::splitName(upper);
    if (!split) continue;
    pages[std::string(split->path)][split->locale] = {name, &ctx.texts().page(r)};
  }
  const std::size_t refLocale = *inv::localeIndex("EN_US");
  for (const auto& [path, copies] : pages) {
    if (copies.size() != inv::kLocaleCount) continue;
    const auto& [refName, refPage] = copies.at(refLocale);
    const Structure want = structureOf(*refPage);
    for (const auto& [locale, copy] : copies) {
      if (locale == refLocale) continue;
      const std::string_view folder = inv::kLocales[locale];
      const std::string& name = copy.first;
      const Structure have = structureOf(*copy.second);
      Comparison cmp{ctx, path, folder, name, refName};

      if (have.scripts != want.scripts && !cmp.known(Aspect::Scripts, ""))
        ctx.report(name, "loads the scripts " + joinedList(have.scripts) + "; " + refName +
                             " loads " + joinedList(want.scripts));
      cmp.sets(Aspect::Id, "id", have.ids, want.ids);
      cmp.sets(Aspect::Name, "name", have.names, want.names);
      cmp.sets(Aspect::Image, "image", have.images, want.images);
      // Handlers: the same code as often as in the reference.
      cmp.handlers(have.handlers, want.handlers);

      if (have.doctype != want.doctype && !cmp.known(Aspect::Doctype, "")) {
        auto declares = [](const std::string& d) {
          return d.empty() ? std::string("declares no document type")
                           : "declares <!" + shown(d) + ">";
        };
        ctx.report(name, declares(have.doctype) + "; " + refName + " " + declares(want.doctype));
      }
    }
  }
}

}  // namespace skin
