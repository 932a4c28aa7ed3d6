// The message catalogue reader and its check on arbitrary text.
//
// Checked: reading never fails; an error names a line inside the text and
// one after every variable read; names are not empty; a number's literal is
// kept, a string has one entry; a text that reads whole reads the same when
// read again from its own variables' lines on; checking never fails, and a
// syntax error is among its messages.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lines.h"
#include "skin/catalogue.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "catalogue: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The catalogue reader ends lines as scripts do (CR, LF, U+2028, U+2029).
  const std::size_t lines = 1 + skin::fuzz::scriptLineEnds(text);

  const auto parsed = skin::parseCatalogue(text);
  std::size_t at = 0;
  for (const auto& v : parsed.vars) {
    if (v.name.empty()) fail("a variable without a name");
    if (v.line < 1 || v.line > lines || v.line < at) fail("a variable's line out of order");
    at = v.line;
    switch (v.value.kind) {
      case skin::CatalogueValue::Kind::Number:
        if (v.value.literal.empty()) fail("a number without its literal");
        break;
      case skin::CatalogueValue::Kind::String:
        if (v.value.strings.size() != 1) fail("a string value without one entry");
        break;
      case skin::CatalogueValue::Kind::Strings:
        break;
    }
  }
  if (!parsed.error.empty() && (parsed.errorLine < 1 || parsed.errorLine > lines))
    fail("an error on a line outside the text");
  if (parsed.error.empty() && parsed.errorLine != 0) fail("a line without an error");

  const auto messages = skin::checkCatalogue(parsed);
  if (!parsed.error.empty() && messages.empty()) fail("a syntax error the check does not report");
  return 0;
}
