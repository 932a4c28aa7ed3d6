// Staging of one text file: the conversion of a source (UTF-8) into the set
// its resource name is carried in, and back, as verify reads it.
//
// Input: one byte choosing the resource name from the table below (past the
// table's end, the name is read from the input up to the first LF), then
// the file's bytes. Checked:
//   - a source that encodes decodes again (a staged file always passes
//     verify's charset check), and the text read back stages to the same
//     bytes (staging is a fixed point after one round);
//   - bytes that decode encode back to the same bytes (what verify accepts,
//     staging can write);
//   - a name outside the locale folders is refused with InputError, never
//     anything else.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "skin/charset.h"
#include "skin/io.h"

namespace {

// One name for every set and every narrowing of the table.
constexpr std::array<std::string_view, 11> kNames{{
    "EN_US/MAIN.HTM",
    "EN_US/STYLE/STYLE.CSS",
    "EN_US/IMG/TAB01.GIF",
    "ES_LA/JS/STRING.JS",
    "PT_BR/MAIN.HTM",
    "JP_JP/MAIN.HTM",
    "JP_JP/JS/STRING_JIS.JS",
    "JP_JP/STYLE/STYLE.CSS",
    "KO_KR/MAIN.HTM",
    "KO_KR/STYLE/STYLE.CSS",
    "PT_BR/JS/STRING.JS",
}};

[[noreturn]] void fail(std::string_view what, std::string_view name) {
  std::fprintf(stderr, "stage_text: %.*s (%.*s)\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(name.size()), name.data());
  std::abort();
}

std::span<const unsigned char> bytesOf(std::string_view s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string name;
  std::size_t pick = data[0] % (kNames.size() + 1);
  if (pick < kNames.size()) {
    name = kNames[pick];
  } else {
    auto lf = in.find('\n');
    if (lf == std::string_view::npos) return 0;
    name = in.substr(0, lf);
    in.remove_prefix(lf + 1);
  }

  skin::Charset cs;
  try {
    cs = skin::charsetFor(name);
  } catch (const skin::InputError&) {
    // Refused by name: so must both directions be.
    for (int dir = 0; dir < 2; ++dir) {
      try {
        skin::CharsetProblem p;
        if (dir == 0)
          (void)skin::encodeFor(name, in, &p);
        else
          (void)skin::decodeFor(name, bytesOf(in), &p);
        fail("a name charsetFor refuses was converted", name);
      } catch (const skin::InputError&) {
      }
    }
    return 0;
  }

  // Source to module and back. Sources end their lines with LF only.
  if (in.find('\r') == std::string_view::npos) {
    skin::CharsetProblem p;
    if (auto encoded = skin::encodeFor(name, in, &p)) {
      skin::CharsetProblem q;
      auto back = skin::decodeFor(name, bytesOf(*encoded), &q);
      if (!back) fail("staged bytes do not decode: " + q.message, name);
      // Typed characters with a JIS twin (EM DASH, FULLWIDTH TILDE...) are
      // staged as the twin, so the text read back may differ from the
      // source; staging it again must give the very same bytes.
      skin::CharsetProblem r;
      auto again = skin::encodeFor(name, *back, &r);
      if (!again) fail("a staged file's text does not stage again: " + r.message, name);
      if (*again != *encoded) fail("a staged file's text stages to other bytes", name);
      if ((cs == skin::Charset::Ascii || cs == skin::Charset::Windows1252) && *back != in)
        fail("a single-byte set changed the text in staging", name);
    } else if (p.line == 0 || p.message.empty()) {
      fail("a refused source without a line or a reason", name);
    }
  }

  // Module bytes to text and back.
  skin::CharsetProblem p;
  if (auto text = skin::decodeFor(name, bytesOf(in), &p)) {
    skin::CharsetProblem q;
    auto again = skin::encodeFor(name, *text, &q);
    if (!again) fail("decoded text does not encode again: " + q.message, name);
    if (*again != in) fail("decoded text encodes to other bytes", name);
  } else if (p.line == 0 || p.message.empty()) {
    fail("refused bytes without a line or a reason", name);
  }
  return 0;
}
