// Where a module's bytes go, beside the least a PE file needs for the same
// content. The smallest layout the format allows for what the module holds:
//
//   - headers: the DOS header (64 bytes, no stub program), the PE signature
//     and file header, the optional header with as many data directories as
//     the highest one used, and one section header for each kind of page
//     protection the content needs (code, writable data, read-only data);
//   - the read-only section: the import table, the base relocations, the
//     export directory, any other read-only data, then the resource tree:
//     its directory tables and entries, each name string once (UTF-16 with
//     its length), the data entries, and each distinct content once, on a
//     DWORD boundary: a data entry may point at bytes another entry points
//     at, so resources with equal bytes share one copy (the version record
//     counts apart, as does any resource that holds its bytes);
//   - the code and the writable data as the module has them;
//   - each section's file data and the headers padded to 512 bytes, the
//     least file alignment of an image whose sections are page aligned;
//   - a signature, when the module has one, as it is.
//
// The module side lists the bytes the file spends: its headers, each
// section's file data (with the content it holds) and whatever lies between
// or after the sections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "skin/resources.h"

namespace skin {

struct SizePart {
  std::string part;  // what the bytes are for, e.g. "name strings"
  std::uint64_t bytes = 0;
  std::string note;  // counts behind the figure, e.g. "580 names"
};

// Resources whose bytes equal those of another: the least stores such a
// content once and points every data entry that holds it at that copy.
struct Sharing {
  std::size_t contents = 0;  // distinct contents
  std::size_t reusing = 0;   // resources whose content an earlier resource (tree order) holds
  std::uint64_t bytes = 0;   // every resource's bytes, each counted
  std::uint64_t saved = 0;   // the bytes of the reusing resources, not stored again
};

struct SizeBudget {
  static constexpr std::uint32_t kFileAlignment = 512;
  static constexpr std::uint32_t kDataAlignment = 4;
  std::vector<SizePart> minimum;  // sums to minimumTotal
  std::uint64_t minimumTotal = 0;
  std::vector<SizePart> module;  // sums to fileSize
  std::uint64_t fileSize = 0;
  Sharing sharing;
  // The figure of one part of `minimum` (0 when there is no such part).
  std::uint64_t least(const std::string& part) const;
};

// Reads only what the module's reader has already checked; tables it
// could not read (a tolerant read) count as empty.
SizeBudget sizeBudget(const Module& module);

}  // namespace skin
