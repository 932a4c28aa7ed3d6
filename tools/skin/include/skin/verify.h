// Verification of a built module. Each rule is a small unit in its own
// source file that registers itself:
//
//   SKIN_RULE(crlf_only, "text resources end their lines with CR LF only") {
//     for (const auto& r : ctx.module.resources()) ...
//       ctx.report(r.name->str(), "bare LF at byte 120");
//   }
//
// Rules read the module through Module / PeFile, and its texts through
// ctx.texts() (decoded and parsed once per run, whatever the number of
// rules and references that read them); they never throw for a broken
// rule, they report it.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "skin/refgraph.h"
#include "skin/resources.h"
#include "skin/texts.h"

namespace skin {

struct Finding {
  std::string rule;
  std::string resource;  // resource name, or "" for the file as a whole
  std::string message;
};

// What the rules of one run share, each built once on first use: the
// decoded, parsed and tokenised text resources, and the reference graph
// made from them.
struct VerifyRun {
  ModuleTexts texts;
  std::optional<refgraph::Graph> graph;
};

class VerifyContext {
 public:
  VerifyContext(const Module& m, std::vector<Finding>& out, std::string rule, VerifyRun& run)
      : module(m), out_(out), rule_(std::move(rule)), run_(run) {}
  const Module& module;
  void report(std::string resource, std::string message) {
    out_.push_back({rule_, std::move(resource), std::move(message)});
  }
  // The module's reference graph, which several rules read.
  const refgraph::Graph& graph() {
    if (!run_.graph) run_.graph = refgraph::build(module, run_.texts);
    return *run_.graph;
  }
  // The module's text resources, decoded and read once per run: a rule
  // takes a text, page or script's tokens from here, never decodes or
  // parses one itself.
  ModuleTexts& texts() { return run_.texts; }

 private:
  std::vector<Finding>& out_;
  std::string rule_;
  VerifyRun& run_;
};

using RuleCheck = void (*)(VerifyContext&);

struct Rule {
  const char* id;
  const char* summary;
  RuleCheck check;
};

// All registered rules, sorted by id.
const std::vector<Rule>& rules();

struct RuleRegistrar {
  // Throws std::logic_error for an id that is already registered: two rules
  // under one id could not be told apart by --rule or in the findings.
  RuleRegistrar(const char* id, const char* summary, RuleCheck check);
};

// Runs every rule (or only those whose id is in `only`, when not empty).
std::vector<Finding> verify(const Module& module, const std::vector<std::string>& only = {});

}  // namespace skin

#define SKIN_RULE(ident, summary)                                                                \
  static void skin_rule_##ident(::skin::VerifyContext& ctx);                                     \
  static const ::skin::RuleRegistrar skin_rule_reg_##ident(#ident, summary, &skin_rule_##ident); \
  static void skin_rule_##ident([[maybe_unused]] ::skin::VerifyContext& ctx)
