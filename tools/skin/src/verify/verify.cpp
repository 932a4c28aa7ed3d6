/*
 * Holds a process-wide list of rules in id order, filled by RuleRegistrar, and runs the rules over
 * a module. It can run only those listed, and collects the findings into a vector or hands them to
 * a sink. All rules of one call share a single VerifyRun, which lets them cache work.
 */
#include "skin/verify.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace skin {

namespace {
// The list is built on first use, so a registrar that runs before this file's statics are set up
// still finds it ready.
std::vector<Rule>& registry() {
  static std::vector<Rule> r;
  return r;
}
}  // namespace

RuleRegistrar::RuleRegistrar(const char* id, const char* summary, RuleCheck check) {
  auto& r = registry();
  for (const Rule& known : r)
    if (std::string_view(known.id) == id)
      throw std::logic_error(std::string("verify rule '") + id + "' is registered twice");
  r.push_back({id, summary, check});
  // Sorting after every registration keeps the rules in id order, whatever the registration order.
  std::sort(r.begin(), r.end(),
            [](const Rule& a, const Rule& b) { return std::string_view(a.id) < b.id; });
}

const std::vector<Rule>& rules() {
  return registry();
}

namespace {
template <class Out>
void runRules(const Module& module, const std::vector<std::string>& only, Out& out) {
  VerifyRun run;
  for (const Rule& rule : rules()) {
    if (!only.empty() && std::find(only.begin(), only.end(), rule.id) == only.end()) continue;
    VerifyContext ctx(module, out, rule.id, run);
    rule.check(ctx);
  }
}
}  // namespace

std::vector<Finding> verify(const Module& module, const std::vector<std::string>& only) {
  std::vector<Finding> out;
  runRules(module, only, out);
  return out;
}

void verify(const Module& module, const std::vector<std::string>& only, const FindingSink& sink) {
  runRules(module, only, sink);
}

}  // namespace skin
