// Staging: the locale sources (UTF-8, LF, upper-case names) written as the
// module carries them: text in its locale's set (charset.h) with CR LF line
// ends, images unchanged, one file per resource under the resource's name.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "skin/io.h"

namespace skin {

// The five locale folders, in resource-name order.
const std::vector<std::string>& localeFolders();

struct StagedFile {
  std::string name;  // resource name: "EN_US/JS/COMMON.JS"
  Bytes bytes;       // as the module carries it
};

// Reads, checks and encodes every source file of the locale folders of
// `src` in memory, sorted by name. Entries of `src` that are not locale
// folders are ignored. Throws InputError listing every problem found (one
// line each: file, and line and column for characters) and writes nothing.
std::vector<StagedFile> prepareStage(const std::filesystem::path& src);

struct StageReport {
  std::size_t files = 0;    // staged files
  std::size_t written = 0;  // files whose bytes changed (or were new)
  std::size_t removed = 0;  // stale files removed from the output
};

// Brings `out` in line with `files`: writes only the files whose bytes
// differ (each atomically, so unchanged files keep their times), and removes
// files under out's locale folders that no file names. Entries of `out`
// other than the locale folders are left alone.
StageReport writeStage(const std::vector<StagedFile>& files, const std::filesystem::path& out);

// prepareStage then writeStage; refuses an `out` that is `src` or lies inside
// one of its locale folders.
StageReport stage(const std::filesystem::path& src, const std::filesystem::path& out);

// Lists the staged tree under `stageDir` (locale folders only) as resource
// names, sorted by UTF-16 code units, each with its file path.
struct StagedEntry {
  std::string name;
  std::filesystem::path path;
};
std::vector<StagedEntry> listStaged(const std::filesystem::path& stageDir);

}  // namespace skin
