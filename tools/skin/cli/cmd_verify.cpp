// skin verify: checks a module against every rule it must obey.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "command.h"
#include "skin/verify.h"

namespace {

// A finding's message, escaped; one that quotes an absurdly long name keeps
// its start and its end (where the reason usually is).
std::string boundedMessage(const std::string& message) {
  // Escaping comes first, so the length counted is the length printed. Messages up to 840 bytes
  // pass whole; the 40 bytes of slack make sure a cut saves more than the marker adds.
  constexpr std::size_t kHalf = 400;
  std::string m = skin::escapeText(message);
  if (m.size() <= 2 * kHalf + 40) return m;
  // Each cut point moves off UTF-8 continuation bytes (10xxxxxx) so no character is split. The
  // head backs up to a lead byte and leaves it out, and the tail moves forward to the next lead
  // byte. A 1000-byte message starts at head 400 and tail 600.
  std::size_t head = kHalf, tail = m.size() - kHalf;
  while (head > 0 && (static_cast<unsigned char>(m[head]) & 0xC0) == 0x80) --head;
  while (tail < m.size() && (static_cast<unsigned char>(m[tail]) & 0xC0) == 0x80) ++tail;
  // The count is tail - head, so it includes any bytes the alignment moved, for example 200 or a
  // little more.
  return m.substr(0, head) + "...(" + std::to_string(tail - head) + " bytes left out)..." +
         m.substr(tail);
}

}  // namespace

SKIN_COMMAND(verify, "MODULE [--rule ID]... [--list]", "check a module against its rules",
             "Prints one line per broken rule, RULE: RESOURCE: message (RESOURCE is the\n"
             "module's file name for findings on the file as a whole), and exits with 1.\n"
             "A module that obeys every rule gets one summary line and exit code 0; a file\n"
             "that cannot be read as a module gets one error and exit code 2.\n\n"
             "  --rule ID        run only this rule (may be given more than once)\n"
             "  --list           list the rules and exit") {
  std::string path;
  std::vector<std::string> only;
  bool list = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--list") {
      list = true;
    } else if (a == "--rule") {
      if (i + 1 >= args.size())
        return skin::cli::usageError(skin_cmd_def_verify, "--rule needs an id");
      // The next argument is taken as the id even if it starts with '-'.
      only.push_back(args[++i]);
    } else if (a.rfind("--rule=", 0) == 0) {
      // substr(7) drops the "--rule=" prefix. An empty id then goes to the known-rule check like
      // any other.
      only.push_back(a.substr(7));
    } else if (!a.empty() && a[0] == '-') {
      return skin::cli::usageError(skin_cmd_def_verify, "unknown option " + a);
    } else if (path.empty()) {
      path = a;
    } else {
      return skin::cli::usageError(skin_cmd_def_verify, "one module only");
    }
  }
  // --list wins over everything else: it needs no module, and no rule id is checked.
  if (list) {
    for (const skin::Rule& r : skin::rules()) std::printf("%-20s %s\n", r.id, r.summary);
    return 0;
  }
  // Rule ids are checked before the module is loaded, so a misspelt id fails with exit 2 without
  // reading the file.
  for (const std::string& id : only) {
    bool known = false;
    for (const skin::Rule& r : skin::rules()) known = known || id == r.id;
    if (!known)
      return skin::cli::usageError(skin_cmd_def_verify,
                                   "no rule '" + id + "' (skin verify --list names them)");
  }
  if (path.empty()) return skin::cli::usageError(skin_cmd_def_verify, "no module given");
  const skin::Module m = skin::Module::load(path);
  // An empty `only` runs every rule.
  const auto findings = skin::verify(m, only);
  const std::string file = std::filesystem::path(path).filename().string();
  std::string out;
  // The whole report is built first and written with one fwrite. Findings with no resource name
  // the module's file instead.
  for (const skin::Finding& f : findings)
    out += f.rule + ": " + skin::displayText(f.resource.empty() ? file : f.resource) + ": " +
           boundedMessage(f.message) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (!findings.empty()) {
    // stdout is flushed before the count goes to stderr, so on a shared terminal the count follows
    // the findings.
    std::fflush(stdout);
    std::fprintf(stderr, "%zu finding%s\n", findings.size(), findings.size() == 1 ? "" : "s");
    return 1;
  }
  // Repeated ids count once: "--rule A --rule A" reports 1 rule.
  const std::size_t ruleCount =
      only.empty() ? skin::rules().size() : std::set<std::string>(only.begin(), only.end()).size();
  std::printf("ok: %zu resources, %zu rules\n", m.resources().size(), ruleCount);
  return 0;
}
