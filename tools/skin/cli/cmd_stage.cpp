/*
 * Registers the stage command. It rejects anything that looks like an option and requires exactly
 * SRC and OUT. It passes both to skin::stage and prints a one-line tally with the elapsed time.
 * This body returns 0 whenever stage returns; any other exit code comes from an exception that
 * main catches and reports.
 */
#include <chrono>
#include <cstdio>

#include "command.h"
#include "skin/stage.h"

SKIN_COMMAND(stage, "SRC OUT", "write the locale sources as the module carries them",
             "SRC holds the locale folders EN_US, ES_LA, JP_JP, KO_KR and PT_BR and the folder\n"
             "SHARED (UTF-8, LF line ends, upper-case names); other entries of SRC are ignored,\n"
             "so a repository root will do. A file the inventory marks shared (the same in every\n"
             "folder that holds it, see skin inventory) is kept once, as SHARED/<path>, and\n"
             "written into each of those folders; every other file stands in its locale folder.\n"
             "Each file becomes OUT/<resource name>: text in its folder's character set with\n"
             "CR LF line ends, images unchanged.\n\n"
             "Everything is checked and encoded in memory first: on any problem (a character the\n"
             "set cannot hold, a CR in a source, a name that is not upper case or differs from\n"
             "another only by case, a file outside JS, STYLE and IMG or with the wrong extension,\n"
             "a symbolic link or anything but a regular file, a shared file kept in a locale\n"
             "folder, a file in SHARED that the inventory does not share, an empty locale folder)\n"
             "every problem is listed and OUT is left as it was.\n\n"
             "OUT is replaced whole, so it must be missing or hold locale folders only: the new\n"
             "tree is built in OUT.new (unchanged files are hard links to the old ones and keep\n"
             "their times), then exchanged with OUT in one rename. A write that fails part way\n"
             "leaves OUT as it was.\n\n"
             "exit: 0 staged, 1 a problem in the sources, 2 wrong usage") {
  // Options are looked for before the count is checked, so "stage a b -v" reports the unknown
  // option -v rather than a wrong count. A lone "-" has size 1 and passes as a path.
  for (const auto& a : args)
    if (a.size() > 1 && a[0] == '-')
      return skin::cli::usageError(skin_cmd_def_stage, "unknown option " + a);
  if (args.size() != 2) return skin::cli::usageError(skin_cmd_def_stage, "expects SRC and OUT");
  // A steady clock keeps the timing free of wall-clock changes, and it measures only the staging
  // call.
  auto start = std::chrono::steady_clock::now();
  skin::StageReport r = skin::stage(args[0], args[1]);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // "changed" is the number of files written, for example "staged 120 files (3 changed, 1 removed)
  // in 0.42 s".
  std::printf("staged %zu files (%zu changed", r.files, r.written);
  // The removed count appears only when it is nonzero.
  if (r.removed) std::printf(", %zu removed", r.removed);
  std::printf(") in %.2f s\n", secs);
  return 0;
}
