// The module's reference graph over small modules made from the input.
//
// Input: resources, each a name up to LF and its bytes up to a NUL (or the
// end), all of type 23; a module is built around them in memory. Checked on
// every edge:
//   - a resolved edge names a resource the loader finds under that name,
//     and never one outside the referrer's locale folder;
//   - a missing edge names a path the loader does not find;
//   - an edge has a problem sentence exactly when it names no resource;
//   - its description and status word can be made.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "module_builder.h"
#include "skin/refgraph.h"

namespace {

using skin::refgraph::Status;

[[noreturn]] void fail(const char* what, const skin::refgraph::Edge& e) {
  std::fprintf(stderr, "refgraph: %s: %s in %s -> %s\n", what, e.ref.ref.c_str(),
               e.referrer.c_str(), e.resolved.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  // Copied from one made once: a new spec would build its version record
  // each time, which costs more than the graph.
  static const skin::test::ModuleSpec base = [] {
    skin::test::ModuleSpec s;
    s.version = std::nullopt;
    s.relocations = false;
    return s;
  }();
  skin::test::ModuleSpec spec = base;
  std::set<std::string> names;
  while (!in.empty() && names.size() < 16) {
    auto lf = in.find('\n');
    if (lf == std::string_view::npos) break;
    std::string name(in.substr(0, lf));
    in.remove_prefix(lf + 1);
    auto nul = in.find('\0');
    std::string_view body = in.substr(0, nul);
    in.remove_prefix(nul == std::string_view::npos ? in.size() : nul + 1);
    // Names as the module's are: short, without NUL; one entry per name.
    if (name.empty() || name.size() > 64 || name.find('\0') != std::string::npos ||
        !names.insert(name).second)
      continue;
    spec.html(name, body);
  }
  if (names.empty()) return 0;
  skin::Module module(skin::test::buildModule(spec));

  const auto graph = skin::refgraph::build(module);
  for (const auto& e : graph.edges) {
    (void)skin::refgraph::describe(e.ref);
    (void)skin::refgraph::statusId(e.status);
    (void)skin::refgraph::how(e.ref);
    const bool names = e.status == Status::Resolved || e.status == Status::FrameStart;
    if (skin::refgraph::problem(e).empty() != names) fail("a problem sentence out of place", e);
    if (e.status == Status::Resolved) {
      auto found = module.find(e.resolved);
      if (!found || found->name->str() != e.target) fail("a resolved edge the loader misses", e);
      // the same folder as the loader sees it: names compare without regard to case
      auto locale = skin::refgraph::localeOf(e.referrer);
      auto other = skin::refgraph::localeOf(e.target);
      auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                 return std::tolower(static_cast<unsigned char>(x)) ==
                        std::tolower(static_cast<unsigned char>(y));
               });
      };
      if (!locale.empty() && !same(other, locale))
        fail("a resolved edge outside its locale folder", e);
    } else if (e.status == Status::Missing) {
      if (module.find(e.resolved)) fail("a missing edge the loader finds", e);
    }
  }
  return 0;
}
