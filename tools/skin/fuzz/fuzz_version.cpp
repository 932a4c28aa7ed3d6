// The version record parser on arbitrary bytes: it parses or throws
// FormatError, and whatever it returns lies inside the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "skin/io.h"
#include "skin/version.h"

namespace {

void walk(const skin::VersionBlock& b, std::span<const std::uint8_t> record, std::size_t depth) {
  if (depth > 1000) std::abort();
  if (!b.value.empty() && (b.value.data() < record.data() ||
                           b.value.data() + b.value.size() > record.data() + record.size()))
    std::abort();  // a value pointing outside the record
  volatile std::size_t sink = b.key.size() + b.value.size();
  (void)sink;
  for (const auto& c : b.children) walk(c, record, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> record(data, size);
  try {
    auto info = skin::parseVersion(record);
    walk(info.root, record, 0);
    for (const auto& [key, strings] : info.stringTables)
      for (const auto& [k, v] : strings) {
        volatile std::size_t sink = key.size() + k.size() + v.size();
        (void)sink;
      }
  } catch (const skin::FormatError&) {
  }
  return 0;
}
