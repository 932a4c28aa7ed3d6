/*
 * Builds the graph of references between a module's pages, scripts and sheets: each reference
 * becomes an Edge holding a Status and, when it resolves, the module's name for its target. build
 * reads every named resource whose name kindOf accepts and extracts its references through html.
 * It follows page references first, recording which folders load each script, then follows each
 * script's references from those folders (from its locale folder when no page loads it) and each
 * sheet's from its own folder. follow applies its checks in a fixed order so an edge gets the
 * first status that applies; describe, problem and statusId turn references and statuses into
 * text.
 */
#include "skin/refgraph.h"

#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rules_util.h"
#include "skin/io.h"

namespace skin::refgraph {

namespace {

using html::Reference;
using html::RefFrom;

// Other names are not sources and yield no edges.
std::optional<Kind> kindOf(std::string_view name) {
  const std::string e = ruleutil::extension(name);
  if (e == ".HTM" || e == ".HTML") return Kind::Page;
  if (e == ".JS") return Kind::Script;
  if (e == ".CSS") return Kind::Sheet;
  return std::nullopt;
}

// A scheme ("http:", "res:", "about:") or a drive letter ("c:") before the
// first '/', '?' or '#'.
bool hasScheme(std::string_view ref) {
  // A letter, then letters, digits, '+', '-' or '.' up to ':'; any other character first, '/'
  // included, means no scheme, so "img/a:b" is relative.
  if (ref.empty() || !std::isalpha(static_cast<unsigned char>(ref[0]))) return false;
  for (std::size_t k = 1; k < ref.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(ref[k]);
    if (c == ':') return true;
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

// An about:blank frame source gets its own status instead of counting as absolute.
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
  // The last segment, the file name, never deepens the walk.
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

// Follows one reference of `referrer` from the folder `base`.
Edge follow(const Module& module, const std::string& referrer, Kind kind, const Reference& r,
            std::string_view base) {
  Edge e{referrer, kind, r, std::string(base), Status::Resolved, true, {}, {}};
  // lowerCase becomes false if the reference holds any ASCII capital.
  for (char c : r.ref) e.lowerCase = e.lowerCase && !(c >= 'A' && c <= 'Z');
  const std::string& ref = r.ref;
  const std::string_view locale = localeOf(referrer);
  // The first check that applies wins: an unclosed reference with a backslash is Unclosed.
  if (!r.terminated)
    e.status = Status::Unclosed;
  else if (r.joined)
    e.status = Status::Joined;
  else if (ref.empty())
    e.status = Status::Empty;
  else if (isFrameStart(r))
    e.status = Status::FrameStart;
  else if (ref.find('\\') != std::string::npos)
    e.status = Status::Backslash;
  else if (hasScheme(ref) || ref.front() == '/')
    e.status = Status::Absolute;
  else if (leavesFolder(ref, base, locale))
    e.status = Status::ClimbsOut;
  if (e.status != Status::Resolved) return e;
  // Resolved as against a file of the base folder.
  const std::optional<std::string> path =
      resolveReference(base.empty() ? std::string("-") : std::string(base) + "/-", ref);
  if (!path) {
    e.status = Status::Unresolvable;
    return e;
  }
  e.resolved = *path;
  // target takes the module's own spelling of the name.
  if (auto found = module.find(*path))
    e.target = found->name->str();
  else
    e.status = Status::Missing;
  return e;
}

// One resource's references, all collected before any edge is followed.
struct Source {
  std::string name;
  Kind kind;
  std::vector<Reference> refs;
};

}  // namespace

// "EN_US/JS/A.JS" gives "EN_US"; a name without '/' gives "".
std::string_view localeOf(std::string_view name) {
  const std::size_t slash = name.find('/');
  return slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash);
}

// "EN_US/JS/A.JS" gives "EN_US/JS"; a name without '/' gives "".
std::string_view folderOf(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash);
}

std::string how(const Reference& r) {
  switch (r.from) {
    case RefFrom::Sheet:
      return "url";
    case RefFrom::Attribute:
      return r.attribute;
    case RefFrom::Script:
      return "script";
  }
  return "";
}

std::string describe(const Reference& r) {
  std::string out = "line " + std::to_string(r.line) + ": ";
  const std::string shown = displayText(r.ref);
  switch (r.from) {
    case RefFrom::Sheet:
      return out + "url(" + shown + ")";
    case RefFrom::Attribute:
      return out + r.attribute + " \"" + shown + "\"";
    case RefFrom::Script:
      return out + "script string \"" + shown + "\"";
  }
  return out;
}

// Resolved and FrameStart give ""; every other status gives a phrase to follow the reference's
// description.
std::string problem(const Edge& e) {
  switch (e.status) {
    case Status::Resolved:
    case Status::FrameStart:
      return "";
    case Status::Unclosed:
      return "is not closed";
    case Status::Joined:
      return "is part of a name built at run time, which cannot be followed; "
             "write the file's name whole";
    case Status::Empty:
      return "names nothing";
    case Status::Backslash:
      return "uses a backslash; references separate folders with '/'";
    case Status::Absolute:
      return "is absolute; references are relative to the file that makes them";
    case Status::ClimbsOut: {
      const std::string_view locale = localeOf(e.referrer);
      return locale.empty() ? std::string("climbs above the module's root")
                            : "climbs out of its folder " + std::string(locale);
    }
    case Status::Unresolvable:
      return "cannot be resolved";
    case Status::Missing:
      return "resolves to " + displayText(e.resolved) + ", which the module does not hold";
  }
  return "";
}

std::string_view statusId(Status s) {
  switch (s) {
    case Status::Resolved:
      return "resolved";
    case Status::FrameStart:
      return "frame-start";
    case Status::Unclosed:
      return "unclosed";
    case Status::Joined:
      return "joined";
    case Status::Empty:
      return "empty";
    case Status::Backslash:
      return "backslash";
    case Status::Absolute:
      return "absolute";
    case Status::ClimbsOut:
      return "climbs-out";
    case Status::Unresolvable:
      return "unresolvable";
    case Status::Missing:
      return "missing";
  }
  return "";
}

Graph build(const Module& module) {
  // Uses a fresh ModuleTexts, so nothing decoded is shared with other callers.
  ModuleTexts texts;
  return build(module, texts);
}

Graph build(const Module& module, ModuleTexts& texts) {
  std::vector<Source> sources;
  for (const Resource& r : module.resources()) {
    if (!ruleutil::isHtml(r) || !r.name->named) continue;
    std::string name = r.name->str();
    const std::optional<Kind> kind = kindOf(name);
    if (!kind) continue;
    std::vector<Reference> refs = *kind == Kind::Page     ? html::pageReferences(texts.page(r))
                                  : *kind == Kind::Script ? html::scriptReferences(texts.tokens(r))
                                                          : html::sheetReferences(texts.text(r));
    sources.push_back({std::move(name), *kind, std::move(refs)});
  }

  Graph g;
  // Pages first: they tell which folders their scripts run in.
  std::map<std::string, std::set<std::string>> scriptBases;  // upper-case script name -> folders
  for (const Source& s : sources) {
    if (s.kind != Kind::Page) continue;
    const std::string_view base = folderOf(s.name);
    for (const Reference& r : s.refs) {
      Edge e = follow(module, s.name, s.kind, r, base);
      // Only a resolved script src records a base, keyed in upper case so spellings differing in
      // case meet.
      if (e.status == Status::Resolved && r.from == RefFrom::Attribute && r.tag == "script" &&
          r.attribute == "src")
        scriptBases[upperAscii(e.target)].insert(std::string(base));
      g.edges.push_back(std::move(e));
    }
  }
  // Every reference of a script is followed once per base, so a script loaded from two folders
  // gives two edges for each reference.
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
      for (const std::string& base : bases)
        g.edges.push_back(follow(module, s.name, s.kind, r, base));
  }
  return g;
}

}  // namespace skin::refgraph
