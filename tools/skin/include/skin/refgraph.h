// The module's reference graph: every reference of every page, script and
// style sheet, the folder it resolves against, and the resource it names or
// why it names none.
//
// The embedded browser resolves a reference against the referring
// resource's own name inside the module. A string of a script file is
// resolved as the browser does when the script runs: against the folder of
// each page that loads it (the script's locale folder when no page does),
// so a script loaded from pages of two folders gives one edge per folder.
// Lookups ignore case, as the loader's do.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "skin/html.h"
#include "skin/resources.h"
#include "skin/texts.h"

namespace skin::refgraph {

enum class Kind { Page, Script, Sheet };

// Why a reference names no resource; Resolved when it does.
enum class Status {
  Resolved,
  FrameStart,    // "about:blank" as the first address of a frame: not a file
  Unclosed,      // the string or url() is not closed
  Joined,        // part of a name built at run time
  Empty,         // names nothing
  Backslash,     // separates folders with '\'
  Absolute,      // scheme, drive or leading '/'
  ClimbsOut,     // leaves the referrer's locale folder (or the module's root)
  Unresolvable,  // the path cannot be folded into a name
  Missing,       // resolves to a name the module does not hold
};

struct Edge {
  std::string referrer;  // resource name, as the module holds it
  Kind referrerKind = Kind::Page;
  html::Reference ref;  // as written, with its line and where it stands
  std::string base;     // the folder it resolves against: "EN_US", "EN_US/STYLE"
  Status status = Status::Resolved;
  bool lowerCase = true;  // written without upper-case letters
  std::string resolved;   // the name the path folds to, in the case written (Resolved, Missing)
  std::string target;     // Resolved: the resource's name as the module holds it
};

struct Graph {
  // Pages first (each in module order, its references in the order
  // written), then scripts and sheets in module order; a script's
  // references once for each of its folders.
  std::vector<Edge> edges;
};

// The graph of every page (.HTM, .HTML), script (.JS) and style sheet
// (.CSS) of type 23 in the module; with `texts`, read from (and kept in)
// the texts of a verify run.
Graph build(const Module& module);
Graph build(const Module& module, ModuleTexts& texts);

// How a reference stands in a message: "line 3: src \"img/a.gif\"".
std::string describe(const html::Reference& r);

// The problem of an edge as a sentence that follows describe(): "is
// absolute; references ...", "resolves to EN_US/img/x.gif, which the module
// does not hold". Empty for Resolved and FrameStart.
std::string problem(const Edge& e);

// A short stable word for the status, for machine-readable output:
// "resolved", "frame-start", "unclosed", "joined", "empty", "backslash",
// "absolute", "climbs-out", "unresolvable", "missing".
std::string_view statusId(Status s);

// "src", "href", "setupImage"... for an attribute; "url" for a sheet's
// url() or @import; "script" for a script string.
std::string how(const html::Reference& r);

// The locale folder part of a resource name ("EN_US"), "" at the root.
std::string_view localeOf(std::string_view name);
// The folder part ("EN_US/STYLE" of "EN_US/STYLE/STYLE.CSS"), "" at the root.
std::string_view folderOf(std::string_view name);

}  // namespace skin::refgraph
