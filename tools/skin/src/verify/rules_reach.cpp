// Every file of a locale folder is reached from one of the two pages the
// host opens on its own, MAIN.HTM and LOGVIEW.HTM, by following the
// references of the module's graph: a page's scripts, sheet, images and
// setupImage names, and the page names among script strings (the tab pages
// the main script loads, the dialog pages the list pages hand to the host);
// a script's file names; a sheet's url()s. An image that only a sheet rule
// names counts as reached, whether or not a page uses the rule's class.
// A script that is reached has its strings followed from every folder it
// runs in (the pages stand in the locale folder itself, so there is one).
//
// The few files that nothing in a folder names are listed in the inventory
// (inventory::namedByNothing). A file neither reached nor listed is
// reported, and so is a listed file that something in its folder does name:
// the list must say what the pages do.
//
// The two roots themselves are the host's to open: no page, script or sheet
// names them, so a page that did would be opened in a way the host does not.
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "skin/inventory.h"
#include "skin/refgraph.h"
#include "skin/resources.h"
#include "skin/verify.h"

namespace skin {

namespace {

constexpr const char* kRoots[] = {"MAIN.HTM", "LOGVIEW.HTM"};

}  // namespace

SKIN_RULE(reachable,
          "every file of a locale folder is reached from its MAIN.HTM or LOGVIEW.HTM, or is "
          "one the inventory lists as named by nothing") {
  // Per folder, the resource names of its inventory and whether each is one
  // that nothing names: the same for every module, made once.
  struct Listed {
    std::string name;
    bool unnamed;
  };
  static const auto kListed = [] {
    std::array<std::vector<Listed>, inventory::kLocaleCount> out;
    for (std::size_t li = 0; li < inventory::kLocaleCount; ++li)
      for (const inventory::FileSpec& f : inventory::files())
        if (f.present(li))
          out[li].push_back({std::string(inventory::kLocales[li]) + "/" + std::string(f.path),
                             inventory::namedByNothing(li, f.path)});
    return out;
  }();
  // Each listed name's folder and place in its list.
  static const auto kPlace = [] {
    std::map<std::string, std::pair<std::size_t, std::size_t>, std::less<>> out;
    for (std::size_t li = 0; li < inventory::kLocaleCount; ++li)
      for (std::size_t i = 0; i < kListed[li].size(); ++i)
        out.emplace(kListed[li][i].name, std::pair{li, i});
    return out;
  }();
  // The string names the module stores under type 23. The loader's lookup
  // finds a name only when one stored equals it upper-cased, and the
  // inventory's names are upper case.
  std::set<std::string> stored;
  for (const TypeEntry& type : ctx.module.tree().types)
    if (!type.id.named && type.id.id == kRtHtml)
      for (const NameEntry& n : type.names)
        if (n.id.named) stored.insert(n.id.str());
  // Per folder, the places of the listed names among them, in the list's
  // order (a small module stores few of the inventory's: looked up from the
  // stored side).
  std::array<std::vector<std::size_t>, inventory::kLocaleCount> storedAt;
  for (const std::string& n : stored)
    if (auto it = kPlace.find(n); it != kPlace.end())
      storedAt[it->second.first].push_back(it->second.second);
  for (auto& places : storedAt) std::sort(places.begin(), places.end());

  const refgraph::Graph& graph = ctx.graph();
  // Upper-case names throughout: the module's lookups ignore case.
  std::map<std::string, std::vector<const refgraph::Edge*>> from;  // referrer -> its edges
  std::map<std::string, const refgraph::Edge*> firstNamer;         // target -> first edge naming it
  for (const refgraph::Edge& e : graph.edges) {
    if (e.status != refgraph::Status::Resolved) continue;
    const std::string referrer = upperAscii(e.referrer), target = upperAscii(e.target);
    from[referrer].push_back(&e);
    if (target != referrer) firstNamer.emplace(target, &e);
  }

  for (std::size_t li = 0; li < inventory::kLocaleCount; ++li) {
    const std::string locale(inventory::kLocales[li]);
    // Walk from the two roots the host opens.
    std::set<std::string> reached;
    std::vector<std::string> todo;
    for (const char* root : kRoots)
      if (auto r = ctx.module.find(locale + "/" + root)) todo.push_back(upperAscii(r->name->str()));
    while (!todo.empty()) {
      std::string name = std::move(todo.back());
      todo.pop_back();
      if (!reached.insert(name).second) continue;
      if (auto it = from.find(name); it != from.end())
        for (const refgraph::Edge* e : it->second) todo.push_back(upperAscii(e->target));
    }

    for (const char* root : kRoots)
      if (auto it = firstNamer.find(locale + "/" + root); it != firstNamer.end())
        ctx.report(it->first, "only the host opens " + std::string(root) + ", but " +
                                  it->second->referrer + " names it (" +
                                  refgraph::describe(it->second->ref) + ")");

    for (std::size_t i : storedAt[li]) {
      const Listed& f = kListed[li][i];
      // A file the module lacks is the inventory rule's to report. Only a
      // name stored in the module can be found: the others are passed over
      // without a lookup.
      if (!ctx.module.find(f.name)) continue;
      const std::string& name = f.name;
      if (!f.unnamed && !reached.count(name)) {
        ctx.report(name, "is reached from neither " + locale + "/MAIN.HTM nor " + locale +
                             "/LOGVIEW.HTM, and the inventory does not list it as named by "
                             "nothing in " +
                             locale);
      } else if (f.unnamed) {
        if (auto it = firstNamer.find(name); it != firstNamer.end())
          ctx.report(name, "the inventory lists it as named by nothing in " + locale + ", but " +
                               it->second->referrer + " names it (" +
                               refgraph::describe(it->second->ref) + ")");
      }
    }
  }
}

}  // namespace skin
