// Reading a PE32/PE32+ image as untrusted input. Every offset and size is
// checked before use; anything out of bounds is a FormatError naming what
// and where. The reader answers "what is in this file"; whether that obeys
// the module's rules is for verify to say.
//
// Two ways to read: strict (the first damage found is thrown) for the
// commands that act on a module, tolerant for the inspector: damage past the
// headers (a section cut short, an unreadable import table, a bad resource
// entry) is noted in problems() and the reader goes on with what is left.
#pragma once

#include <cstdint>
#include <optional>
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
  // Bytes of the section's data that the file holds and the loader maps:
  // the smaller of the raw and the virtual size (the raw size when the
  // virtual size is 0, as the loader takes it), cut at the end of the file.
  std::uint32_t readableSize = 0;
  // The section's extent in memory: the virtual size, or the raw size when
  // the virtual size is 0.
  std::uint32_t memorySize() const { return virtualSize ? virtualSize : rawSize; }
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

enum class Reading { strict, tolerant };

// Damage noted by a tolerant read, one message each, at most kMaxProblems
// of them (then one line that counts the rest).
inline constexpr std::size_t kMaxProblems = 50;
class Problems {
 public:
  explicit Problems(Reading mode) : mode_(mode) {}
  Reading mode() const { return mode_; }
  // Strict: throws FormatError(message). Tolerant: notes it.
  void add(const std::string& message);
  const std::vector<std::string>& list() const { return list_; }
  bool empty() const { return list_.empty(); }

 private:
  Reading mode_;
  std::vector<std::string> list_;
  std::size_t dropped_ = 0;
};

class PeFile {
 public:
  // Parses headers, sections, imports and exports. Throws FormatError when
  // the headers cannot be read (and, in strict mode, for any damage).
  explicit PeFile(Bytes bytes, Reading mode = Reading::strict);
  explicit PeFile(FileBytes file, Reading mode = Reading::strict);

  const PeInfo& info() const { return info_; }
  std::span<const std::uint8_t> bytes() const { return file_.span(); }
  // Damage a tolerant read stepped over (empty after a strict read).
  const Problems& problems() const { return problems_; }
  Problems& problems() { return problems_; }
  DataDirectory directory(unsigned index) const;

  // The file offset of an RVA range that must lie wholly inside one
  // section's readable data. Throws FormatError (with `what` in the message).
  std::uint32_t offsetOf(std::uint32_t rva, std::uint32_t size, const char* what) const;
  // The bytes of that range.
  std::span<const std::uint8_t> atRva(std::uint32_t rva, std::uint32_t size,
                                      const char* what) const;
  // The same without a throw, for readers that step over bad entries: the
  // bytes, or nullopt with the error's message in `error`.
  std::optional<std::span<const std::uint8_t>> tryAtRva(std::uint32_t rva, std::uint32_t size,
                                                        const char* what, std::string& error) const;
  // The readable data of the section holding `rva`, from `rva` to its end
  // (empty when no section holds it).
  std::span<const std::uint8_t> restOfSection(std::uint32_t rva) const;

 private:
  void parse();
  void readImports();
  FileBytes file_;
  PeInfo info_;
  Problems problems_;
};

}  // namespace skin
