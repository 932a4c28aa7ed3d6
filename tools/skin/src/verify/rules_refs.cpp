// Every reference of every page, script and style sheet: the src, href and
// background of elements, the images of setupImage attributes, url() and
// @import of sheets, style elements and style attributes, and the strings
// of scripts that name a file (".htm", ".js", ".css", ".gif": image swaps,
// the tab pages the main page loads, the dialog pages handed to the host).
//
// The embedded browser resolves a reference against the referring
// resource's own name inside the module, so each must be relative, stay
// inside the referrer's locale folder and name a resource that the module
// holds (the lookup ignores case, as the loader's does). A string of a
// script file is resolved as the browser does when the script runs: against
// the folder of the page that loads it (the locale folder when no page
// does). The one absolute address a page may hold is "about:blank" as the
// first address of a frame. Files on the pending list are not written yet:
// a reference to one is not reported while it is pending.
//
// References are written in lower case while resource names are upper
// case; one that is not lower case resolves but breaks the convention and
// is reported as well.
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rules_util.h"
#include "skin/html.h"
#include "skin/io.h"
#include "skin/resources.h"
#include "skin/verify.h"

namespace skin {

namespace {

using html::Reference;
using html::RefFrom;

enum class Kind { Page, Script, Sheet, Other };

Kind kindOf(std::string_view name) {
  const std::string e = ruleutil::extension(name);
  if (e == ".HTM" || e == ".HTML") return Kind::Page;
  if (e == ".JS") return Kind::Script;
  if (e == ".CSS") return Kind::Sheet;
  return Kind::Other;
}

// "EN_US/STYLE" for "EN_US/STYLE/STYLE.CSS"; "" for a name without folder.
std::string_view folderOf(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash);
}

// The locale folder a name is in ("EN_US"), or "" for one at the root.
std::string_view localeOf(std::string_view name) {
  const std::size_t slash = name.find('/');
  return slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash);
}

// A reference as printed: escaped, and cut when long.
std::string shown(std::string_view ref) {
  return displayText(ref);
}

std::string describe(const Reference& r) {
  std::string out = "line " + std::to_string(r.line) + ": ";
  switch (r.from) {
    case RefFrom::Sheet:
      return out + "url(" + shown(r.ref) + ")";
    case RefFrom::Attribute:
      return out + r.attribute + " \"" + shown(r.ref) + "\"";
    case RefFrom::Script:
      return out + "script string \"" + shown(r.ref) + "\"";
  }
  return out;
}

// A scheme ("http:", "res:", "about:") or a drive letter ("c:") before the
// first '/', '?' or '#'.
bool hasScheme(std::string_view ref) {
  if (ref.empty() || !std::isalpha(static_cast<unsigned char>(ref[0]))) return false;
  for (std::size_t k = 1; k < ref.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(ref[k]);
    if (c == ':') return true;
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

bool isFrameStart(const Reference& r) {
  return r.from == RefFrom::Attribute && r.attribute == "src" &&
         (r.tag == "iframe" || r.tag == "frame") && r.ref == "about:blank";
}

// Whether the path, walked from `base`, ever leaves the folder `locale`
// (the module's root when `locale` is ""): "../../EN_US/img/x.gif" from
// "EN_US/STYLE" does, though it comes back.
bool leavesFolder(std::string_view ref, std::string_view base, std::string_view locale) {
  if (auto p = ref.find_first_of("?#"); p != std::string_view::npos) ref = ref.substr(0, p);
  // How deep below the locale folder the walk stands: base starts with it.
  std::size_t depth = base.empty() ? 0 : 1;
  for (char c : base) depth += c == '/';
  if (!locale.empty()) --depth;
  std::size_t start = 0;
  while (start <= ref.size()) {
    std::size_t slash = ref.find('/', start);
    const bool last = slash == std::string_view::npos;
    std::string_view seg = ref.substr(start, last ? std::string_view::npos : slash - start);
    if (seg == "..") {
      if (depth == 0) return true;
      --depth;
    } else if (!last && seg != "." && !seg.empty()) {
      ++depth;
    }
    if (last) break;
    start = slash + 1;
  }
  return false;
}

struct Checker {
  VerifyContext& ctx;
  std::set<std::pair<std::string, std::string>> reported;  // (resource, message)

  void report(const std::string& resource, std::string message) {
    if (reported.emplace(resource, message).second) ctx.report(resource, std::move(message));
  }

  // Checks one reference of `referrer`, resolved against the folder `base`.
  // Returns the resource it names when it resolves inside the folder.
  std::optional<std::string> check(const std::string& referrer, const Reference& r,
                                   std::string_view base) {
    const std::string where = describe(r);
    if (!r.terminated) {
      report(referrer, where + " is not closed");
      return std::nullopt;
    }
    if (r.joined) {
      report(referrer, where +
                           " is part of a name built at run time, which cannot be followed; "
                           "write the file's name whole");
      return std::nullopt;
    }
    const std::string& ref = r.ref;
    if (ref.empty()) {
      report(referrer, where + " names nothing");
      return std::nullopt;
    }
    if (isFrameStart(r)) return std::nullopt;
    bool upper = false;
    for (char c : ref) upper = upper || (c >= 'A' && c <= 'Z');
    if (upper) report(referrer, where + " is not in lower case");
    if (ref.find('\\') != std::string::npos) {
      report(referrer, where + " uses a backslash; references separate folders with '/'");
      return std::nullopt;
    }
    if (hasScheme(ref) || ref.front() == '/') {
      report(referrer, where + " is absolute; references are relative to the file that makes them");
      return std::nullopt;
    }
    const std::string_view locale = localeOf(referrer);
    if (leavesFolder(ref, base, locale)) {
      report(referrer,
             where + (locale.empty() ? std::string(" climbs above the module's root")
                                     : " climbs out of its folder " + std::string(locale)));
      return std::nullopt;
    }
    // Resolved as against a file of the base folder.
    const std::optional<std::string> target =
        resolveReference(base.empty() ? std::string("-") : std::string(base) + "/-", ref);
    if (!target) {
      report(referrer, where + " cannot be resolved");
      return std::nullopt;
    }
    if (auto found = ctx.module.find(*target)) return found->name->str();
    report(referrer, where + " resolves to " + shown(*target) + ", which the module does not hold");
    return std::nullopt;
  }
};

struct Source {
  std::string name;
  Kind kind;
  std::vector<Reference> refs;
};

}  // namespace

SKIN_RULE(references,
          "every reference of every page, script and style sheet is relative and names a "
          "resource of its own locale folder") {
  std::vector<Source> sources;
  for (const Resource& r : ctx.module.resources()) {
    if (!ruleutil::isHtml(r) || !r.name->named) continue;
    Source s{r.name->str(), Kind::Other, {}};
    s.kind = kindOf(s.name);
    if (s.kind == Kind::Other) continue;
    const std::string text = ruleutil::text(r, s.name);
    s.refs = s.kind == Kind::Page     ? html::pageReferences(text)
             : s.kind == Kind::Script ? html::scriptReferences(text)
                                      : html::sheetReferences(text);
    sources.push_back(std::move(s));
  }

  Checker checker{ctx, {}};
  // Pages first: they tell which folders their scripts run in.
  std::map<std::string, std::set<std::string>> scriptBases;  // upper-case script name -> folders
  for (const Source& s : sources) {
    if (s.kind != Kind::Page) continue;
    const std::string_view base = folderOf(s.name);
    for (const Reference& r : s.refs) {
      auto target = checker.check(s.name, r, base);
      if (target && r.from == RefFrom::Attribute && r.tag == "script" && r.attribute == "src")
        scriptBases[upperAscii(*target)].insert(std::string(base));
    }
  }
  for (const Source& s : sources) {
    if (s.kind == Kind::Page) continue;
    std::set<std::string> bases;
    if (s.kind == Kind::Script) {
      if (auto it = scriptBases.find(upperAscii(s.name)); it != scriptBases.end())
        bases = it->second;
      else
        bases.insert(std::string(localeOf(s.name)));
    } else {
      bases.insert(std::string(folderOf(s.name)));
    }
    for (const Reference& r : s.refs)
      for (const std::string& base : bases) checker.check(s.name, r, base);
  }
}

}  // namespace skin
