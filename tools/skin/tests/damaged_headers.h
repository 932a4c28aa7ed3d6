// Header fields of a small good module damaged one at a time: one table, run
// both in process (malformed_test: the reader's FormatError) and through the
// command line on the broken corpus (broken_corpus_test: each row is the
// recipe of its file in tests/corpus/broken).
#pragma once

#include <cstdint>
#include <vector>

#include "module_builder.h"

namespace skin::test {

struct DamagedHeader {
  const char* file;  // its file in tests/corpus/broken
  void (*damage)(Bytes& b, const ModuleLayout& at);
  const char* says;  // in the error the reader gives
};

namespace damaged {
inline std::size_t coff(const ModuleLayout& at) {
  return at.peHeaderOffset + 4;
}
// Data directory i: 0 export, 1 import, 2 resource.
inline std::size_t dir(const ModuleLayout& at, unsigned i) {
  return at.optionalHeaderOffset + 112 + 8 * i;
}
// Section headers: 0 .text, 1 .rdata, 2 .rsrc, 3 .reloc.
inline std::size_t section(const ModuleLayout& at, unsigned i) {
  return at.sectionTableOffset + 40 * i;
}
}  // namespace damaged

inline std::vector<DamagedHeader> damagedHeaders() {
  using namespace damaged;
  return {
      {"pe-offset-outside.dll", [](Bytes& b, const ModuleLayout&) { put32(b, 0x3C, 0x7FFFFFF0); },
       "outside"},
      {"pe-signature.dll",
       [](Bytes& b, const ModuleLayout& at) { put32(b, at.peHeaderOffset, 0x00004551); },
       "signature"},
      {"optional-header-size.dll",
       [](Bytes& b, const ModuleLayout& at) { put16(b, coff(at) + 16, 0xFFFF); },
       "optional header"},
      {"optional-magic.dll",
       [](Bytes& b, const ModuleLayout& at) { put16(b, at.optionalHeaderOffset, 0x0107); },
       "magic"},
      {"directory-count.dll",
       [](Bytes& b, const ModuleLayout& at) { put32(b, at.optionalHeaderOffset + 108, 1000); },
       "data directories"},
      {"section-count.dll",
       [](Bytes& b, const ModuleLayout& at) { put16(b, coff(at) + 2, 0xFFFF); }, "section table"},
      // Headers that claim more than the file has.
      {"section-claims-256mib.dll",
       [](Bytes& b, const ModuleLayout& at) { put32(b, section(at, 3) + 16, 0x10000000); },
       "outside"},
      {"resource-section-claims-256mib.dll",
       [](Bytes& b, const ModuleLayout& at) { put32(b, section(at, 2) + 16, 0x10000000); },
       "outside"},
      {"section-offset-wraps.dll",
       [](Bytes& b, const ModuleLayout& at) { put32(b, section(at, 2) + 20, 0xFFFFFE00); },
       "outside"},
      {"resource-rva-outside.dll",
       [](Bytes& b, const ModuleLayout& at) { put32(b, dir(at, 2), 0x7FFF0000); },
       "resource directory"},
      {"resource-size-past-section.dll",
       [](Bytes& b, const ModuleLayout& at) { put32(b, dir(at, 2) + 4, 0x100000); },
       "resource directory"},
      {"resource-virtual-size-small.dll",
       [](Bytes& b, const ModuleLayout& at) { put32(b, section(at, 2) + 8, 0x60); },
       "does not lie within"},
      {"import-rva-outside.dll",
       [](Bytes& b, const ModuleLayout& at) { put32(b, dir(at, 1), 0x00FF0000); },
       "import descriptor"},
      {"export-rva-outside.dll",
       [](Bytes& b, const ModuleLayout& at) { put32(b, dir(at, 0), 0x00FF0000); },
       "export directory"},
  };
}

}  // namespace skin::test
