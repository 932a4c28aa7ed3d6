// skin cat: the bytes of one resource, looked up as the loader does.
#include <cstdio>
#include <string>

#include "command.h"
#include "skin/resources.h"

// The macro's body reads its arguments from args and returns the exit status: usage mistakes go
// through usageError, while lookup and output failures throw InputError.
SKIN_COMMAND(cat, "MODULE NAME [--from REFERRER]", "write one resource's bytes to standard output",
             "NAME is looked up among the resources of type 23 as the Windows loader does it:\n"
             "without regard to case or language (\"en_us/js/common.js\" finds\n"
             "\"EN_US/JS/COMMON.JS\").\n\n"
             "  --from REFERRER   NAME is a relative reference made by the resource REFERRER\n"
             "                    and is resolved against its folder first, as the browser\n"
             "                    does: --from PT_BR/STYLE/STYLE.CSS ../img/tab01.gif") {
  std::vector<std::string> pos;
  std::string from;
  bool haveFrom = false;
  // Options and positionals may come in any order, and a lone "-" counts as a positional because
  // only longer words starting with '-' are options.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--from") {
      if (i + 1 >= args.size())
        return skin::cli::usageError(skin_cmd_def_cat, "--from needs a name");
      from = args[++i];
      haveFrom = true;
    } else if (a == "--") {
      // Everything after "--" is positional, so a NAME that begins with '-' can still be given.
      pos.insert(pos.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    } else if (a.size() > 1 && a[0] == '-') {
      return skin::cli::usageError(skin_cmd_def_cat, "unknown option " + a);
    } else {
      pos.push_back(a);
    }
  }
  // A repeated --from keeps only its last REFERRER.
  if (pos.size() != 2) return skin::cli::usageError(skin_cmd_def_cat, "give MODULE and NAME");
  const skin::Module m = skin::Module::load(pos[0]);
  std::string name = pos[1];
  if (haveFrom) {
    auto resolved = skin::resolveReference(from, name);
    if (!resolved)
      throw skin::InputError("no resource for reference '" + name + "' from '" + from +
                             "': it is absolute or climbs above the module's root");
    name = *resolved;
  }
  auto r = m.find(name);
  if (!r) {
    std::string msg = "no resource '" + name + "' of type 23 in " + pos[0];
    // pos[1] still holds the reference as typed, because name now holds the resolved form.
    if (haveFrom) msg += " (reference '" + pos[1] + "' from '" + from + "')";
    throw skin::InputError(msg);
  }
  auto b = r->bytes();
  // An empty resource writes nothing and still succeeds, while a short write counts as failure.
  if (!b.empty() && std::fwrite(b.data(), 1, b.size(), stdout) != b.size())
    throw skin::InputError("cannot write to standard output");
  // The flush reports a write failure that buffered output would otherwise hide behind a zero
  // exit.
  if (std::fflush(stdout) != 0) throw skin::InputError("cannot write to standard output");
  return 0;
}
