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
// first address of a frame. The following itself is the module's reference
// graph (skin/refgraph.h); this rule reports what the graph could not follow.
//
// References are written in lower case while resource names are upper
// case; one that is not lower case resolves but breaks the convention and
// is reported as well.
#include <set>
#include <string>
#include <utility>

#include "skin/refgraph.h"
#include "skin/verify.h"

namespace skin {

SKIN_RULE(references,
          "every reference of every page, script and style sheet is relative and names a "
          "resource of its own locale folder") {
  using refgraph::Status;
  std::set<std::pair<std::string, std::string>> reported;  // (resource, message)
  auto report = [&](const std::string& resource, std::string message) {
    if (reported.emplace(resource, message).second) ctx.report(resource, std::move(message));
  };
  for (const refgraph::Edge& e : ctx.graph().edges) {
    if (e.status == Status::FrameStart) continue;
    const std::string where = refgraph::describe(e.ref);
    const bool written =
        e.status != Status::Unclosed && e.status != Status::Joined && e.status != Status::Empty;
    if (written && !e.lowerCase) report(e.referrer, where + " is not in lower case");
    if (e.status != Status::Resolved) report(e.referrer, where + " " + refgraph::problem(e));
  }
}

}  // namespace skin
