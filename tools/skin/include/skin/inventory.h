// The inventory of the module: every file of the five locale folders, which
// folders hold it, the size of every image in each folder, and which copies
// must be byte for byte the same across folders.
//
// This is the one place that lists the files. The verify rules check a
// module against it, and the image generator (tools/gifgen) takes the names
// and sizes of the images it draws from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skin::inventory {

inline constexpr std::size_t kLocaleCount = 5;
// The locale folders, in the order of every per-locale array below.
inline constexpr std::array<std::string_view, kLocaleCount> kLocales = {"EN_US", "ES_LA", "JP_JP",
                                                                        "KO_KR", "PT_BR"};

// Index of a locale folder in kLocales, or nullopt.
std::optional<std::size_t> localeIndex(std::string_view locale);

struct Size {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// One file name as it stands below a locale folder ("MAIN.HTM",
// "JS/COMMON.JS", "IMG/TAB01.GIF").
struct FileSpec {
  std::string_view path;
  // One character per locale, in kLocales order:
  //   '-'  the folder does not hold the file;
  //   '*'  the folder holds its own version, which no other folder must match;
  //   a letter: the folders marked with the same letter hold byte-identical
  //        copies ("AABCA": EN_US, ES_LA and PT_BR share one image, JP_JP and
  //        KO_KR have one each).
  std::string_view sharing;
  // Images only: width and height in each folder that holds the file.
  std::array<Size, kLocaleCount> size{};

  bool present(std::size_t locale) const { return sharing[locale] != '-'; }
  bool isImage() const { return path.ends_with(".GIF"); }
};

// Every file name that any folder holds, in ascending order of path.
std::span<const FileSpec> files();

// The entry for a path below the folder, or nullptr.
const FileSpec* find(std::string_view path);

// Resource names ("EN_US/JS/COMMON.JS") of one folder, ascending. Empty for
// a name that is not a locale folder.
std::vector<std::string> resourceNames(std::string_view locale);
// Resource names of all folders, ascending: the 580 names of the module.
std::vector<std::string> resourceNames();

// Splits a resource name into its locale index and its path below the
// folder; nullopt when the first part is not a locale folder.
struct SplitName {
  std::size_t locale;
  std::string_view path;
};
std::optional<SplitName> splitName(std::string_view resourceName);

// The size of an image in a folder; nullopt when the folder does not hold
// it or it is not an image.
std::optional<Size> imageSize(std::string_view locale, std::string_view path);

// The folders that must hold byte-identical copies of a file: one list of
// locale indexes per group of two or more folders, in kLocales order.
std::vector<std::vector<std::size_t>> identicalGroups(const FileSpec& spec);

// For the generator: the folders in which a file must be drawn, grouped so
// that each group is drawn once and written to every folder in it (a
// folder with a version of its own is a group by itself).
std::vector<std::vector<std::size_t>> drawGroups(const FileSpec& spec);

}  // namespace skin::inventory
