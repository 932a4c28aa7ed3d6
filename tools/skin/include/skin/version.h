// The version record (RT_VERSION): a tree of blocks, each a length, a value
// length, a type, a UTF-16 key, padding to a DWORD, a value and children.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "skin/io.h"

namespace skin {

struct VersionBlock {
  std::size_t offset = 0;  // from the start of the record
  std::uint16_t length = 0;
  std::uint16_t valueLength = 0;
  std::uint16_t type = 0;  // 1 text, 0 binary
  std::u16string key;
  std::span<const std::uint8_t> value;
  std::vector<VersionBlock> children;
  // False when a byte the format reserves for DWORD padding (after the key,
  // between children) is not zero: a sign the block was written unaligned.
  bool zeroPadding = true;
};

struct FixedFileInfo {
  std::uint32_t signature = 0;
  std::uint32_t structVersion = 0;
  std::uint32_t fileVersionMS = 0, fileVersionLS = 0;
  std::uint32_t productVersionMS = 0, productVersionLS = 0;
  std::uint32_t flagsMask = 0, flags = 0;
  std::uint32_t os = 0, type = 0, subtype = 0;
  std::uint32_t dateMS = 0, dateLS = 0;
};

struct VersionInfo {
  VersionBlock root;
  std::optional<FixedFileInfo> fixed;
  // StringFileInfo tables: key ("080004b0") and their strings in record order (UTF-8).
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
      stringTables;
  // VarFileInfo/Translation pairs (language, code page).
  std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;
};

// Parses the record; every length is checked against its parent. Throws FormatError.
VersionInfo parseVersion(std::span<const std::uint8_t> record);

}  // namespace skin
