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

#include "skin/charset.h"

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

// The source file that holds a resource ("EN_US/MAIN.HTM" -> "EN_US/MAIN.HTM",
// a file the inventory keeps once -> "SHARED/JS/COMMON.JS"), or nullopt for
// a name the inventory does not give that folder.
std::optional<std::string> sourceFileOf(std::string_view resourceName);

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

// The character set a file is carried in, in one folder. `onlyWord`, when
// not empty, narrows the set: the text is ASCII except for that word (UTF-8),
// and `onlyWhy` says so for a message.
struct Encoding {
  Charset charset = Charset::Binary;
  std::string_view onlyWord;
  std::string_view onlyWhy;
};
// By extension and folder: images are binary, text takes its folder's set
// unless the table gives the file its own. Any path below a folder will do,
// listed or not, so that staging can name the problem of an unlisted file.
Encoding encodingOf(std::size_t locale, std::string_view path);
// The set of a folder's pages (its default set).
Charset folderCharset(std::size_t locale);
// The name every page of a folder declares in its content type
// ("text/html; charset=" + name): the folder's set, except that the EN_US
// pages carry "en", which names no set, so the engine reads them in its
// default one; their text is ASCII and reads the same in any.
std::string_view declaredCharset(std::size_t locale);

// What kind of file a path is, by its extension: "page" (.HTM), "script"
// (.JS), "style" (.CSS), "image" (.GIF).
std::string_view kindName(const FileSpec& spec);

// True when every folder that holds the file holds the same bytes and there
// are at least two of them: the sources keep such a file once, in the
// shared source folder (kSharedSource), and staging writes it into each
// folder that holds it. A file of one folder only is that folder's own.
bool isShared(const FileSpec& spec);

// The folder of the source tree that holds the shared files.
inline constexpr std::string_view kSharedSource = "SHARED";

// True for a page script whose copies differ by folder in the values of the
// layout table (skin/layout.h) and nowhere else: every script that two or
// more folders hold, that is not kept once (isShared) and is not a
// catalogue (JS/MAIN.JS, JS/SECVIEW.JS, JS/APPADD.JS). Its logic is the same
// in every copy; staging holds the copies to that, so a change made in one
// folder alone stops the build (skin/scriptcopies.h).
bool differsOnlyInLayout(const FileSpec& spec);

// True for the message catalogues: JS/STRING.JS of every folder and JP_JP's
// two variants JS/STRING_EUC.JS and JS/STRING_JIS.JS.
bool isCatalogue(std::string_view path);
// Resource names of every catalogue: JS/STRING.JS of each folder in folder
// order, then the variants.
std::vector<std::string> catalogueResources();

// The stable lower-case name of a character set, as the machine-readable
// inventory gives it:
//   "binary"        images: bytes carried unchanged
//   "ascii"         7-bit ASCII
//   "windows-1252"  windows-1252, narrowed to what ISO-8859-1 maps the same
//   "euc-jp"        EUC-JP without JIS X 0212
//   "shift_jis"     Shift_JIS without the user-defined area
//   "euc-kr"        EUC-KR, KS X 1001 only
//   "utf-8-bom"     UTF-8 behind a byte order mark
std::string_view charsetId(Charset cs);

// The form of a file name below a locale folder (and below the shared
// source folder), one rule for staging and verify: upper-case ASCII letters,
// digits and '_', then one '.' and the extension of the file's folder:
//   the locale folder itself  .HTM      JS/     .JS
//   STYLE/                    .CSS      IMG/    .GIF
// `subfolder` is "" for the locale folder itself. Returns why `fileName`
// may not stand there, or "" when it may.
std::string fileNameProblem(std::string_view subfolder, std::string_view fileName);
// The extension the files of a subfolder ("" for the locale folder itself)
// end with, or "" for a folder that is not one of JS, STYLE, IMG.
std::string_view extensionFor(std::string_view subfolder);

// True when nothing in the folder names the file: no page, script or style
// sheet of that folder refers to it, and the host does not open it. Such a
// file is carried all the same; every other file of a folder is reached by
// following references from its MAIN.HTM or LOGVIEW.HTM. False for a
// folder that does not hold the file.
bool namedByNothing(std::size_t locale, std::string_view path);

// The whole inventory as JSON text (one line, no trailing newline):
//   {"locales":[{"name":"EN_US","charset":"ascii","declared":"en","count":116},...],
//    "sharedSource":"SHARED",
//    "files":[{"path":"IMG/TAB01.GIF","kind":"image","sharing":"ABCCD",
//              "shared":false,"catalogue":false,
//              "in":{"EN_US":{"charset":"binary","named":true,"width":96,"height":25},...}},...],
//    "layout":[...]}
// "locales" in kLocales order, each with the set of its pages, the name its
// pages declare and its file count; "files" in ascending path order; "in"
// names only the folders that hold the file, each with the set staging
// encodes it in, whether anything in the folder names it (namedByNothing),
// and for images the size; "layout" is the layout table (skin/layout.h,
// layout::toJson).
std::string toJson();

}  // namespace skin::inventory
