// The script tokenizer, its string literals and the file names among them,
// on arbitrary text.
//
// Checked: tokenizing never fails; lines start at the first line given and
// never go back or pass the text's last line; a Punct token is one
// character, a Regex token carries no text; the string literals are the
// String tokens, in order; every reference is one of those strings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lines.h"
#include "skin/html.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "script: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using skin::html::TokenKind;
  std::string_view js(reinterpret_cast<const char*>(data), size);
  constexpr std::size_t first = 7;
  const std::size_t last = first + skin::fuzz::newlines(js);

  const auto tokens = skin::html::scriptTokens(js, first);
  std::size_t at = first, strings = 0;
  for (const auto& t : tokens) {
    if (t.line < at || t.line > last) fail("a token's line goes back or past the text");
    at = t.line;
    if (t.kind == TokenKind::Punct && t.text.size() != 1) fail("a Punct token of other length");
    if (t.kind == TokenKind::Regex && !t.text.empty()) fail("a Regex token with text");
    if ((t.kind == TokenKind::Word || t.kind == TokenKind::Number) && t.text.empty())
      fail("an empty word or number");
    strings += t.kind == TokenKind::String;
  }

  const auto lits = skin::html::scriptStrings(js, first);
  if (lits.size() != strings) fail("scriptStrings differs from the String tokens");
  std::size_t k = 0;
  for (const auto& t : tokens) {
    if (t.kind != TokenKind::String) continue;
    if (lits[k].value != t.text || lits[k].line != t.line || lits[k].terminated != t.terminated)
      fail("a string literal differs from its token");
    ++k;
  }

  for (const auto& r : skin::html::scriptReferences(js)) {
    if (!skin::html::namesFile(r.ref)) fail("a reference that names no file");
    bool found = false;
    for (const auto& s : lits) found = found || s.value == r.ref;
    if (!found) fail("a reference that is none of the script's strings");
  }
  return 0;
}
