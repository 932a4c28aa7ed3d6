// The PE headers, the section table, the import table and the export
// directory on arbitrary bytes, read strictly and tolerantly.
//
// Checked: a strict read refuses (FormatError) or reads with no problem
// noted; a tolerant read of bytes the strict one accepts gives the same
// headers; every section's readable data lies inside the file; every RVA
// the reader maps back to the file (offsetOf) lands inside it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "skin/io.h"
#include "skin/pe.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "pe: %s\n", what);
  std::abort();
}

void checkSections(const skin::PeFile& pe, std::size_t size) {
  for (const auto& s : pe.info().sections) {
    if (s.readableSize != 0 && std::uint64_t(s.rawOffset) + s.readableSize > size)
      fail("a section's readable data runs past the file");
    // Both ends of the section's data, as the resource reader maps them.
    for (std::uint32_t at : {s.virtualAddress, s.virtualAddress + s.readableSize - 1}) {
      auto rest = pe.restOfSection(at);
      auto file = pe.bytes();
      if (!rest.empty() &&
          (rest.data() < file.data() || rest.data() + rest.size() > file.data() + file.size()))
        fail("restOfSection outside the file");
    }
    try {
      auto b = pe.atRva(s.virtualAddress, s.readableSize, "section");
      if (b.size() != s.readableSize) fail("atRva gave another size");
    } catch (const skin::FormatError&) {
      // Another section that starts at the same RVA may answer for it.
    }
  }
  (void)pe.directory(0xFFFFFFFFu);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<skin::PeFile> strict;
  try {
    strict.emplace(skin::Bytes(data, data + size));
    if (!strict->problems().empty()) fail("a strict read noted a problem instead of refusing");
    checkSections(*strict, size);
  } catch (const skin::FormatError&) {
    strict.reset();
  }

  try {
    skin::PeFile tolerant(skin::Bytes(data, data + size), skin::Reading::tolerant);
    checkSections(tolerant, size);
    if (tolerant.problems().list().size() > skin::kMaxProblems + 1) fail("problems not capped");
    if (strict) {
      const auto& a = strict->info();
      const auto& b = tolerant.info();
      if (a.sections.size() != b.sections.size() || a.importedDlls != b.importedDlls ||
          a.exportedFunctions != b.exportedFunctions || !tolerant.problems().empty())
        fail("the tolerant read differs from the strict one on a sound file");
    }
  } catch (const skin::FormatError&) {
    if (strict) fail("the tolerant read refuses what the strict one accepts");
  }
  return 0;
}
