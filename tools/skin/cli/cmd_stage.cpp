#include <chrono>
#include <cstdio>

#include "command.h"
#include "skin/stage.h"

SKIN_COMMAND(stage, "SRC OUT", "write the locale sources as the module carries them",
             "SRC holds the locale folders EN_US, ES_LA, JP_JP, KO_KR and PT_BR (UTF-8, LF line\n"
             "ends, upper-case names); other entries of SRC are ignored, so a repository root\n"
             "will do. Each file becomes OUT/<resource name>: text in its locale's character set\n"
             "with CR LF line ends, images unchanged.\n\n"
             "Everything is checked and encoded in memory first: on any problem (a character the\n"
             "set cannot hold, a CR in a source, a name that is not upper case or differs from\n"
             "another only by case, a file outside JS, STYLE and IMG or with the wrong extension,\n"
             "an empty locale folder) every problem is listed and OUT is left as it was.\n"
             "Only files whose bytes changed are written; files under OUT's locale folders that\n"
             "no source names any more are removed.\n\n"
             "exit: 0 staged, 1 a problem in the sources, 2 wrong usage") {
  for (const auto& a : args)
    if (a.size() > 1 && a[0] == '-')
      return skin::cli::usageError(skin_cmd_def_stage, "unknown option " + a);
  if (args.size() != 2) return skin::cli::usageError(skin_cmd_def_stage, "expects SRC and OUT");
  auto start = std::chrono::steady_clock::now();
  skin::StageReport r = skin::stage(args[0], args[1]);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("staged %zu files (%zu changed", r.files, r.written);
  if (r.removed) std::printf(", %zu removed", r.removed);
  std::printf(") in %.2f s\n", secs);
  return 0;
}
