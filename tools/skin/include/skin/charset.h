// Which character set each text file of a locale folder is carried in, and
// conversion to and from it. This table is the single place that says so:
// staging encodes with it and verify decodes with it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace skin {

enum class Charset {
  Binary,       // images: bytes carried unchanged
  Ascii,        // EN_US
  Windows1252,  // ES_LA, PT_BR (only characters that ISO-8859-1 maps the same)
  EucJp,        // JP_JP
  ShiftJis,     // JP_JP/JS/STRING_JIS.JS
  EucKr,        // KO_KR (KS X 1001 only); also the EN_US style sheet's Korean font name
  Utf8Bom,      // JP_JP/STYLE/STYLE.CSS
};

const char* charsetName(Charset cs);

// The set a resource is carried in, by its resource name ("JP_JP/JS/STRING_JIS.JS").
// Throws InputError for a name outside the five locale folders.
Charset charsetFor(std::string_view resourceName);

struct CharsetProblem {
  std::size_t line = 0;    // 1-based
  std::size_t column = 0;  // 1-based, in characters
  std::string message;     // e.g. "U+00E9 'é' cannot be written in ASCII"
};

// UTF-8 text to the set. On failure returns nullopt and fills `problem`.
std::optional<std::string> encodeText(std::string_view utf8, Charset cs, CharsetProblem* problem);

// Bytes in the set to UTF-8. On failure returns nullopt and fills `problem`.
std::optional<std::string> decodeText(std::span<const unsigned char> bytes, Charset cs,
                                      CharsetProblem* problem);

// The whole table for one resource: its set (charsetFor) and, where the
// table narrows the set for that file, the narrowing (the EN_US style sheet
// is ASCII except for the Korean font name). Binary resources pass unchanged.
std::optional<std::string> encodeFor(std::string_view resourceName, std::string_view utf8,
                                     CharsetProblem* problem);
std::optional<std::string> decodeFor(std::string_view resourceName,
                                     std::span<const unsigned char> bytes, CharsetProblem* problem);

}  // namespace skin
