// Test-side builder of small but valid skin modules, in memory.
//
// buildModule() writes a PE32+ x86-64 DLL image: headers, a .text section
// holding an entry point that returns TRUE, an .rdata section with the
// import table (KERNEL32.dll by default) and, when asked, an export
// directory, a .rsrc section with a properly built resource tree, and a
// .reloc section. By default the result obeys every rule `skin verify`
// checks on the file's shape; each field of ModuleSpec is a knob that breaks
// one thing on purpose.
//
// Typical use in a test:
//
//   skin::test::ModuleSpec spec;                       // version record included
//   spec.html("EN_US/MAIN.HTM", "<html>\r\n</html>\r\n")
//       .html("EN_US/IMG/TAB01.GIF", skin::test::tinyGif());
//   skin::Module m(skin::test::buildModule(spec));
//   auto findings = skin::verify(m, {"tree_order"});
//
// Resources:
//   - html(name, bytes|text): type 23, string name (kept exactly as given,
//     no upper-casing), language 1042, code page 0.
//   - add(ResourceSpec): anything else (numeric names, named types, other
//     languages or code pages). Adding the same type/name twice with two
//     languages gives a name with two language entries.
//   - version: the RT_VERSION 1 / 1042 record; versionRecord() builds a
//     correct one (4.0.0.7, "080004b0", the twelve keys), VersionSpec has
//     knobs to break it. std::nullopt leaves the module without one.
//   - sortTree = true (default) writes every directory as the loader needs
//     it: named entries first in ascending UTF-16 code-unit order, then ids
//     ascending. With false, types, names and languages are written in the
//     order they were first added (the version record counts as added
//     first; named and id entries are still counted in the header as the
//     loader reads them), so a test can mis-sort a directory or put ids
//     before names.
//
// Knobs on the image: machine, pe32 (write a PE32 optional header instead
// of PE32+), characteristics, subsystem, dllCharacteristics, relocations
// (the .reloc section and its directory entry), imports (DLL names, each
// importing one function), exports (function names; non-empty adds an
// export directory).
//
// ModuleLayout reports where things landed so that tests of malformed files
// can patch bytes (e.g. point a resource subdirectory back at the root).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skin/io.h"
#include "skin/resources.h"

namespace skin::test {

// A directory entry's identity for the builder.
ResId id(std::uint16_t n);
ResId named(std::string_view asciiOrUtf8);
ResId named16(std::u16string name);

struct ResourceSpec {
  ResId type;
  ResId name;
  std::uint16_t language = kLangKorean;
  std::uint32_t codepage = 0;
  Bytes data;
};

struct VersionSpec {
  // Fixed part (VS_FIXEDFILEINFO), correct values by default.
  bool includeFixed = true;
  std::uint32_t signature = 0xFEEF04BD;
  std::uint32_t structVersion = 0x00010000;
  std::uint32_t fileVersionMS = 0x00040000, fileVersionLS = 0x00000007;
  std::uint32_t productVersionMS = 0x00040000, productVersionLS = 0x00000007;
  std::uint32_t flagsMask = 0x3F, flags = 0;
  std::uint32_t os = 0x00040004, type = 2, subtype = 0;
  std::uint32_t dateMS = 0, dateLS = 0;

  std::string rootKey = "VS_VERSION_INFO";
  // StringFileInfo: string tables, each a key and its strings in order.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> tables = {
      {"080004b0", defaultStrings()}};
  // VarFileInfo/Translation pairs.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> translations = {{0x0800, 0x04B0}};
  bool includeStringFileInfo = true;
  bool includeVarFileInfo = true;
  bool varFileInfoFirst = false;  // wrong block order
  bool omitKeyPadding = false;    // values not DWORD aligned after their keys

  // The twelve keys in order with the module's values.
  static std::vector<std::pair<std::string, std::string>> defaultStrings();
};

Bytes buildVersionRecord(const VersionSpec& spec = {});
inline Bytes versionRecord() {
  return buildVersionRecord();
}

struct ModuleSpec {
  std::vector<ResourceSpec> resources;
  std::optional<Bytes> version = versionRecord();
  bool sortTree = true;

  std::uint16_t machine = 0x8664;
  bool pe32 = false;
  std::uint16_t characteristics = 0x2022;     // executable, large address aware, DLL
  std::uint16_t subsystem = 2;                // Windows GUI
  std::uint16_t dllCharacteristics = 0x0160;  // high entropy VA, dynamic base, NX compatible
  bool relocations = true;
  std::vector<std::string> imports = {"KERNEL32.dll"};
  std::vector<std::string> exports;
  // When set, the .rsrc section's contents for a section placed at the RVA
  // it is given, in place of the tree built from `resources` and `version`
  // (a section written by another tool, say, with its addresses fixed up).
  std::function<Bytes(std::uint32_t rva)> rawResources;

  ModuleSpec& html(std::string_view name, Bytes bytes);
  ModuleSpec& html(std::string_view name, std::string_view text);
  ModuleSpec& add(ResourceSpec r);
};

struct ModuleLayout {
  std::uint32_t peHeaderOffset = 0;  // "PE\0\0"
  std::uint32_t optionalHeaderOffset = 0;
  std::uint32_t sectionTableOffset = 0;
  std::uint32_t rsrcOffset = 0;  // file offset of the .rsrc section
  std::uint32_t rsrcRva = 0;
  std::uint32_t rsrcSize = 0;  // bytes of resource data in it
  // File offsets of the resource directories, in the order written: the
  // root (types), then each type's name directory, then each name's
  // language directory.
  std::vector<std::uint32_t> directoryOffsets;
  std::uint32_t firstDataEntryOffset = 0;
};

Bytes buildModule(const ModuleSpec& spec, ModuleLayout* layout = nullptr);

// A minimal valid GIF89a image (1 x 1).
Bytes tinyGif();
Bytes bytesOf(std::string_view text);

// A small good module: a page, a script and an image of EN_US.
ModuleSpec smallSpec();

// Little-endian fields of built bytes, for tests that read or damage them
// (an offset past the end throws std::out_of_range).
std::uint16_t get16(const Bytes& b, std::size_t at);
std::uint32_t get32(const Bytes& b, std::size_t at);
void put16(Bytes& b, std::size_t at, std::uint16_t v);
void put32(Bytes& b, std::size_t at, std::uint32_t v);

}  // namespace skin::test
