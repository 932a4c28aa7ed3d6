// Live reload for the preview: watching the locale sources, running the
// repository's build when they change, and reading what a failed build
// printed as problems a person can act on.
//
// The module is rebuilt by the same script `make` runs for it
// (scripts/build-module.sh: stage, resource script, link, verify, each step
// leaving unchanged output alone), started directly with a fixed argument
// list: no shell, nothing taken from the files or from a request.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skin/serve.h"

namespace skin::serve {

// Watches folders and every folder below them (inotify; folders made later
// are watched as they appear). A burst of changes is reported once: the
// callback runs on the watcher's own thread after `quiet` has passed with
// no further change, with the paths that changed (each once). Changes made
// while the callback runs are reported after it returns. Hidden files and
// editors' back-up files ("~" at the end) are not changes.
class Watcher {
 public:
  using Callback = std::function<void(const std::vector<std::filesystem::path>& changed)>;
  // Throws InputError when inotify cannot be had or a folder cannot be
  // watched.
  Watcher(const std::vector<std::filesystem::path>& folders, std::chrono::milliseconds quiet,
          Callback onChange);
  ~Watcher();  // stops, waiting for a callback that runs
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct BuildRun {
  int exitCode = -1;   // -1 when it could not be started or was killed
  std::string output;  // standard output and error together, as printed
  bool ok() const { return exitCode == 0; }
};

// Runs `argv` (argv[0] an absolute path to a program) with standard input
// from /dev/null and both outputs captured, and waits for it. No shell.
BuildRun runProgram(const std::vector<std::string>& argv);

// The problems a failed build printed, in its order, each once:
//   staging:  "  SRC/EN_US/MAIN.HTM:12:5: message"   -> EN_US/MAIN.HTM, line 12
//             "  SRC/EN_US/X.HTM: message"           -> EN_US/X.HTM, line 0
//   verify:   "rule_id: EN_US/MAIN.HTM: message"     -> the resource's source
//             file (SHARED/... for a file kept once), the line when the
//             message names one ("... at line 7")
// Paths below `src` are given relative to it. Output with none of these
// gives one problem holding its last lines.
std::vector<Problem> parseBuildOutput(std::string_view output, const std::filesystem::path& src);

// Puts the problems of the files that changed first, in their order, and
// marks the others as following from the edit: their message starts with
// "follows from the edit of FILE: " (FILE the first changed file that has a
// problem, else the first changed file). `changed` are the paths the
// watcher reported; `src` the source tree they lie in. A change of a SHARED
// file counts for a problem reported against any locale's copy of it.
void orderByEdit(std::vector<Problem>& problems, const std::vector<std::filesystem::path>& changed,
                 const std::filesystem::path& src);

// Checks the pages and scripts among `changed` as they are saved, with the
// checker of the checkout (`node CHECKER SRC FILE...`, host/check.mjs):
// markup that does not parse, a script that does not parse, what the page
// lint refuses. Each finding is a problem with file, line, and its column at
// the start of the message ("column 5: markup: ..."). Nothing when no page
// or script changed, or node is not there.
std::vector<Problem> checkEdits(const std::filesystem::path& checker,
                                const std::filesystem::path& src,
                                const std::vector<std::filesystem::path>& changed);

// The build script of the repository the executable was built in (or the
// one above the current directory): the script `make` runs for the module.
std::optional<std::filesystem::path> findBuildScript();

// Rebuilds the module with the build script when the sources change, and
// serves it once it is built and verified; a build that fails is reported
// (in `live`, and on standard error with its problems, escaped) and changes
// nothing that is served. Builds run one at a time.
class Rebuilder {
 public:
  Rebuilder(Server& server, std::shared_ptr<LiveState> live, std::filesystem::path module,
            std::filesystem::path script, std::filesystem::path src);
  ~Rebuilder();
  // `changed`: the sources saved since the last build (none for the first):
  // their problems are reported first, and their markup and scripts are
  // checked as saved.
  void rebuild(const std::vector<std::filesystem::path>& changed = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace skin::serve
