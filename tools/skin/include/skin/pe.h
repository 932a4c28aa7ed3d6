// Reading a PE32/PE32+ image as untrusted input. Every offset and size is
// checked before use; anything out of bounds is a FormatError naming what
// and where. The reader answers "what is in this file"; whether that obeys
// the module's rules is for verify to say.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "skin/io.h"

namespace skin {

struct Section {
  std::string name;
  std::uint32_t virtualAddress = 0;
  std::uint32_t virtualSize = 0;
  std::uint32_t rawOffset = 0;
  std::uint32_t rawSize = 0;
  std::uint32_t characteristics = 0;
};

struct DataDirectory {
  std::uint32_t rva = 0;
  std::uint32_t size = 0;
};

// Indexes into PeInfo::directories.
enum DirectoryIndex : unsigned {
  kDirExport = 0,
  kDirImport = 1,
  kDirResource = 2,
  kDirSecurity = 4,
  kDirBaseReloc = 5,
  kDirDebug = 6,
};

struct PeInfo {
  std::uint16_t machine = 0;          // COFF header
  std::uint16_t characteristics = 0;  // COFF header (0x2000 = DLL)
  std::uint32_t timeDateStamp = 0;
  std::uint16_t optionalMagic = 0;  // 0x20B for PE32+
  std::uint32_t entryPointRva = 0;
  std::uint64_t imageBase = 0;
  std::uint16_t subsystem = 0;
  std::uint16_t dllCharacteristics = 0;  // 0x40 = dynamic base
  std::uint32_t checksum = 0;
  std::vector<DataDirectory> directories;  // as many as the header declares
  std::vector<Section> sections;
  std::vector<std::string> importedDlls;  // in import table order
  std::uint32_t exportedFunctions = 0;    // 0 when there is no export directory
  std::uint32_t exportedNames = 0;
};

class PeFile {
 public:
  // Parses headers, sections, imports and exports. Throws FormatError.
  explicit PeFile(Bytes bytes);

  const PeInfo& info() const { return info_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  DataDirectory directory(unsigned index) const;

  // The file offset of an RVA range that must lie wholly inside one
  // section's raw data. Throws FormatError (with `what` in the message).
  std::uint32_t offsetOf(std::uint32_t rva, std::uint32_t size, const char* what) const;
  // The bytes of that range.
  std::span<const std::uint8_t> atRva(std::uint32_t rva, std::uint32_t size,
                                      const char* what) const;

 private:
  Bytes bytes_;
  PeInfo info_;
};

}  // namespace skin
