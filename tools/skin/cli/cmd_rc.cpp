/*
 * Implements the rc command. It parses one positional STAGE, a required -o and an optional
 * --version-rc in any order, then passes them to skin::writeRc, which returns whether the script
 * file was written. The result is printed as the output path followed by "written" or "unchanged",
 * and the command returns 0.
 */
#include <cstdio>
#include <optional>

#include "command.h"
#include "skin/rc.h"

SKIN_COMMAND(rc, "STAGE -o FILE.rc [--version-rc PATH]",
             "write the module's resource script from a staged tree",
             "Every file under STAGE's locale folders becomes a resource of type 23 named by its\n"
             "path (\"EN_US/JS/COMMON.JS\"), language 0x0412, in ascending name order. With\n"
             "--version-rc the version record's script (module/version.rc) is copied in;\n"
             "without it the script includes \"version.rc\" from the include path.\n"
             "File names in the script are relative to STAGE: give the resource compiler\n"
             "STAGE as an include directory. FILE.rc is written atomically, and only when\n"
             "its text changes.\n\n"
             "exit: 0 written or unchanged, 1 a name the script cannot carry, 2 wrong usage") {
  const auto& self = skin_cmd_def_rc;
  std::optional<std::string> stage, out, version;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--version-rc") {
      // An option given as the last argument, with no value after it, is a usage error.
      if (i + 1 >= args.size()) return skin::cli::usageError(self, a + " needs a value");
      (a == "-o" ? out : version) = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      return skin::cli::usageError(self, "unknown option " + a);
    } else if (!stage) {
      stage = a;
    } else {
      return skin::cli::usageError(self, "unexpected argument " + a);
    }
  }
  if (!stage) return skin::cli::usageError(self, "expects STAGE");
  if (!out) return skin::cli::usageError(self, "expects -o FILE.rc");
  // Left empty when --version-rc is absent, and writeRc then gets no path.
  std::optional<std::filesystem::path> v;
  if (version) v = *version;
  bool wrote = skin::writeRc(*stage, *out, v);
  std::printf("%s %s\n", out->c_str(), wrote ? "written" : "unchanged");
  return 0;
}
