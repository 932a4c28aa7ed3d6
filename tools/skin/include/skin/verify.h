// Verification of a built module. Each rule is a small unit that registers
// itself. The rules are grouped by subject, a file for each in src/verify/:
// rules_pe.cpp (the pe_* rules), rules_tree.cpp (tree_* and name_form),
// rules_version.cpp (version_*), rules_charset.cpp (page_charset and
// text_charset), rules_content.cpp (text_crlf and gif_signature),
// rules_inventory.cpp (inventory, image_size and identical_copies), and one
// file for each other rule (catalogue, layout_values, locale_structure,
// references, reachable, signature). `skin verify --list` names them all.
// text_crlf, for one, reads:
//
//   SKIN_RULE(text_crlf, "text resources end every line with CR LF") {
//     for (const Resource& r : ctx.module.resources()) {
//       ...
//       if (bare) ctx.report(ruleutil::label(r), "... not CR LF, the first at byte 120");
//     }
//   }
//
// Rules read the module through Module / PeFile, and its texts through
// ctx.texts() (decoded and parsed once per run, whatever the number of
// rules and references that read them); they never throw for a broken
// rule, they report it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "skin/refgraph.h"
#include "skin/resources.h"
#include "skin/texts.h"
#include "skin/version.h"

namespace skin {

struct Finding {
  std::string rule;
  std::string resource;  // resource name, or "" for the file as a whole
  std::string message;
};

// What the rules of one run share, each built once on first use: the
// decoded, parsed and tokenised text resources, the reference graph made
// from them, and the version record as the version rules read it.
struct VerifyRun {
  ModuleTexts texts;
  std::optional<refgraph::Graph> graph;
  struct VersionRecord {
    std::optional<VersionInfo> info;  // nullopt: missing or unreadable
    std::string why;                  // then why, as a finding says it
  };
  std::optional<VersionRecord> version;
};

// Takes each finding as its rule reports it, in place of keeping it; the
// words live only for the call.
using FindingSink =
    std::function<void(std::string_view rule, std::string_view resource, std::string_view message)>;

class VerifyContext {
 public:
  VerifyContext(const Module& m, std::vector<Finding>& out, std::string rule, VerifyRun& run)
      : module(m), out_(&out), rule_(std::move(rule)), run_(run) {}
  VerifyContext(const Module& m, const FindingSink& sink, std::string rule, VerifyRun& run)
      : module(m), sink_(&sink), rule_(std::move(rule)), run_(run) {}
  const Module& module;
  void report(std::string resource, std::string message) {
    if (out_)
      out_->push_back({rule_, std::move(resource), std::move(message)});
    else
      (*sink_)(rule_, resource, message);
  }
  // The same for words the rule keeps for every run (the inventory's name
  // and its "missing" sentence, hundreds of findings for a small module):
  // copied only when the findings are kept.
  void reportKept(const std::string& resource, const std::string& message) {
    if (out_)
      out_->push_back({rule_, resource, message});
    else
      (*sink_)(rule_, resource, message);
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
  // The run's shared parts themselves, for a rule's own cache (the version
  // rules parse the record once per run).
  VerifyRun& run() { return run_; }

 private:
  std::vector<Finding>* out_ = nullptr;
  const FindingSink* sink_ = nullptr;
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
// The same, each finding handed to `sink` as it is reported (the fuzz
// target reads them without keeping them).
void verify(const Module& module, const std::vector<std::string>& only, const FindingSink& sink);

}  // namespace skin

#define SKIN_RULE(ident, summary)                                                                \
  static void skin_rule_##ident(::skin::VerifyContext& ctx);                                     \
  static const ::skin::RuleRegistrar skin_rule_reg_##ident(#ident, summary, &skin_rule_##ident); \
  static void skin_rule_##ident([[maybe_unused]] ::skin::VerifyContext& ctx)
