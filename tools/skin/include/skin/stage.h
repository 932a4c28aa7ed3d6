// Staging: the locale sources (UTF-8, LF, upper-case names) written as the
// module carries them: text in its locale's set (charset.h) with CR LF line
// ends, images unchanged, one file per resource under the resource's name.
//
// The source tree holds the locale folders and SHARED: the files the
// inventory marks shared (the same bytes in every folder that holds them)
// are kept once, as SHARED/<path>, and staging writes them into each locale
// folder that holds them. Every other file stands in its locale folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skin/charset.h"
#include "skin/io.h"

namespace skin {

// The five locale folders, in resource-name order (the inventory's list).
const std::vector<std::string>& localeFolders();

// One text file as the module carries it: `utf8` is the source (UTF-8, LF
// line ends, no CR anywhere); the result is the text in the set the
// inventory gives `resourceName` ("EN_US/JS/COMMON.JS") with CR LF line
// ends. On a problem returns nullopt and fills `problem` (line and column
// of the source). Throws InputError only for a name outside the locale
// folders.
std::optional<std::string> stageText(std::string_view resourceName, std::string_view utf8,
                                     CharsetProblem* problem);

struct StagedFile {
  std::string name;  // resource name: "EN_US/JS/COMMON.JS"
  Bytes bytes;       // as the module carries it
};

// Reads, checks and encodes every source file of the locale folders of
// `src` and of `src`/SHARED in memory, sorted by name. Entries of `src`
// that are neither are ignored. Every source must be a regular file in a
// real folder of the tree: a symbolic link anywhere below the locale
// folders or SHARED is refused, wherever it points. The copies of a page
// script that differ by folder in layout values only must hold one logic
// (skin/scriptcopies.h). Throws InputError listing every problem found (one
// line each: file, and line and column for characters and for a copy whose
// logic departs from the others') and writes nothing.
std::vector<StagedFile> prepareStage(const std::filesystem::path& src);

struct StageReport {
  std::size_t files = 0;    // staged files
  std::size_t written = 0;  // files whose bytes changed (or were new)
  std::size_t removed = 0;  // files of the last staged tree that are gone
};

// Makes `out` hold exactly `files`, all or nothing: the new tree is built
// in the sibling folder `out`.new (files whose bytes did not change are
// hard links to the old ones, so they keep their times), then exchanged
// with `out` in one rename, and the old tree removed. On any failure (a
// full disk, a read-only folder) `out` is left as it was and `out`.new
// removed. `out` must be missing, empty, or hold locale folders only:
// anything else in it is refused, since the whole folder is replaced.
StageReport writeStage(const std::vector<StagedFile>& files, const std::filesystem::path& out);

// prepareStage then writeStage; refuses an `out` that is `src`, lies inside
// one of its locale folders or SHARED, or holds `src`.
StageReport stage(const std::filesystem::path& src, const std::filesystem::path& out);

// Lists the staged tree under `stageDir` (locale folders only) as resource
// names, sorted by UTF-16 code units, each with its file path.
struct StagedEntry {
  std::string name;
  std::filesystem::path path;
};
std::vector<StagedEntry> listStaged(const std::filesystem::path& stageDir);

}  // namespace skin
