// Verification of a built module. Each rule is a small unit in its own
// source file that registers itself:
//
//   SKIN_RULE(crlf_only, "text resources end their lines with CR LF only") {
//     for (const auto& r : ctx.module.resources()) ...
//       ctx.report(r.name->str(), "bare LF at byte 120");
//   }
//
// Rules read the module through Module / PeFile; they never throw for a
// broken rule, they report it.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "skin/resources.h"

namespace skin {

struct Finding {
  std::string rule;
  std::string resource;  // resource name, or "" for the file as a whole
  std::string message;
};

// Files of the inventory that later work adds (one resource name each). The
// inventory rule does not report them missing; the pending_files rule reports
// any of them that the module already holds, so the list only ever shrinks.
using PendingFiles = std::set<std::string>;

class VerifyContext {
 public:
  VerifyContext(const Module& m, std::vector<Finding>& out, std::string rule,
                const PendingFiles& pendingFiles = {})
      : module(m), pending(pendingFiles), out_(out), rule_(std::move(rule)) {}
  const Module& module;
  const PendingFiles& pending;
  void report(std::string resource, std::string message) {
    out_.push_back({rule_, std::move(resource), std::move(message)});
  }

 private:
  std::vector<Finding>& out_;
  std::string rule_;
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
std::vector<Finding> verify(const Module& module, const std::vector<std::string>& only = {},
                            const PendingFiles& pending = {});

// Reads a pending list: one resource name a line; blank lines and lines
// starting with '#' are skipped. Throws InputError when it cannot be read.
PendingFiles readPendingFiles(const std::filesystem::path& path);

}  // namespace skin

#define SKIN_RULE(ident, summary)                                                                \
  static void skin_rule_##ident(::skin::VerifyContext& ctx);                                     \
  static const ::skin::RuleRegistrar skin_rule_reg_##ident(#ident, summary, &skin_rule_##ident); \
  static void skin_rule_##ident([[maybe_unused]] ::skin::VerifyContext& ctx)
