// The style sheet scanner (url() and @import) on arbitrary text.
//
// Checked: scanning never fails; lines start at the first line given, never
// go back or pass the text's last line; no address is longer than the sheet;
// the sheet has no more references than urls.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lines.h"
#include "skin/html.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "sheet: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view css(reinterpret_cast<const char*>(data), size);
  constexpr std::size_t first = 3;
  const std::size_t last = first + skin::fuzz::newlines(css);

  const auto urls = skin::html::sheetUrls(css, first);
  std::size_t at = first;
  for (const auto& u : urls) {
    if (u.line < at || u.line > last) fail("a url's line goes back or past the text");
    at = u.line;
    if (u.ref.size() > size) fail("a url longer than the sheet");
  }
  const auto refs = skin::html::sheetReferences(css);
  if (refs.size() > urls.size()) fail("more references than urls");
  return 0;
}
