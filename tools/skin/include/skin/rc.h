// The resource script of the module: every staged file a string-named
// resource of type 23 under language 0x0412, in ascending name order, and
// the version record.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "skin/stage.h"

namespace skin {

struct RcInput {
  std::vector<StagedEntry> files;  // from listStaged: names sorted, paths to the staged bytes
  // The version record's text, copied into the script; without it the
  // script includes "version.rc" from the resource compiler's include path.
  std::optional<std::string> versionRc;
};

// The script's text. File names are written relative to the staged tree
// (the module build puts that tree on the resource compiler's include path)
// and unquoted: GNU windres glues a quoted file name to the next line's
// resource name. Names must be upper-case ASCII resource names without
// spaces or quotes; anything else is an InputError. The script carries a
// digest of the staged bytes so that it changes whenever a staged file does,
// which is how the build notices a changed page.
std::string makeRc(const RcInput& input);

// Lists `stageDir`, writes the script to `out` atomically, and only when its
// text differs from what is there. Returns true when it wrote.
bool writeRc(const std::filesystem::path& stageDir, const std::filesystem::path& out,
             const std::optional<std::filesystem::path>& versionRc);

}  // namespace skin
