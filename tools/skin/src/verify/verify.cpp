#include "skin/verify.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>

namespace skin {

namespace {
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
  std::sort(r.begin(), r.end(),
            [](const Rule& a, const Rule& b) { return std::string_view(a.id) < b.id; });
}

const std::vector<Rule>& rules() {
  return registry();
}

std::vector<Finding> verify(const Module& module, const std::vector<std::string>& only,
                            const PendingFiles& pending) {
  std::vector<Finding> out;
  for (const Rule& rule : rules()) {
    if (!only.empty() && std::find(only.begin(), only.end(), rule.id) == only.end()) continue;
    VerifyContext ctx(module, out, rule.id, pending);
    rule.check(ctx);
  }
  return out;
}

PendingFiles readPendingFiles(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw InputError(path.string() + ": cannot open the pending list");
  PendingFiles out;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    out.insert(line.substr(start));
  }
  return out;
}

}  // namespace skin
