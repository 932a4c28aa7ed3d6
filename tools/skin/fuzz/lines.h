// Helpers shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace skin::fuzz {

// How often the byte `c` occurs in `s`, counted by the C library: a loop in
// a target is instrumented for coverage and would cost more than the code
// under test.
inline std::size_t occurrences(std::string_view s, char c) {
  std::size_t n = 0;
  for (const char* p = s.data(); p != s.data() + s.size(); ++n) {
    p = static_cast<const char*>(std::memchr(p, c, s.data() + s.size() - p));
    if (!p) break;
    ++p;
  }
  return n;
}

// The number of LF in `s`.
inline std::size_t newlines(std::string_view s) {
  return occurrences(s, '\n');
}

// At least the number of line ends a script reader may count: LF, CR and
// the two Unicode separators (E2 80 A8, E2 80 A9), each at most once.
inline std::size_t scriptLineEnds(std::string_view s) {
  return occurrences(s, '\n') + occurrences(s, '\r') + occurrences(s, '\xE2');
}

}  // namespace skin::fuzz
