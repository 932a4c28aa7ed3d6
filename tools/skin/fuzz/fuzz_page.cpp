// The page parser and the references of a page on arbitrary text.
//
// Checked: parsing never fails; tags and attribute names are lower case;
// every element ends inside the text, after the one before it; lines count
// from 1 and never pass the text's last line, for elements, attributes,
// blocks and references alike.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lines.h"
#include "skin/html.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "page: %s\n", what);
  std::abort();
}

bool lower(std::string_view s) {
  for (char c : s)
    if (c >= 'A' && c <= 'Z') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t lines = 1 + skin::fuzz::newlines(text);
  auto line = [&](std::size_t l) {
    if (l < 1 || l > lines) fail("a line outside the text");
  };

  const auto page = skin::html::parsePage(text);
  std::size_t end = 0;
  for (const auto& e : page.elements) {
    if (!lower(e.tag)) fail("a tag not in lower case");
    if (e.end > size || e.end < end) fail("an element's end outside the text or out of order");
    end = e.end;
    line(e.line);
    for (const auto& a : e.attributes) {
      if (!lower(a.name)) fail("an attribute name not in lower case");
      line(a.line);
    }
  }
  for (const auto* blocks : {&page.scripts, &page.styles})
    for (const auto& b : *blocks) {
      line(b.line);
      if (b.text.size() > size) fail("a block longer than the page");
    }

  const auto refs = skin::html::pageReferences(page);
  for (const auto& r : refs) line(r.line);
  return 0;
}
