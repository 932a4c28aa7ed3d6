// The character sets of the locale folders and conversion to and from them.
// Which set each file is carried in is the inventory's table (inventory.h,
// encodingOf); the functions named ...For look it up by resource name, so
// staging encodes and verify decodes with the same entry.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace skin {

enum class Charset {
  Binary,       // images: bytes carried unchanged
  Ascii,        // 7-bit ASCII
  Windows1252,  // only the characters that ISO-8859-1 maps the same
  EucJp,        // without JIS X 0212
  ShiftJis,     // without the user-defined area
  EucKr,        // KS X 1001 only
  Utf8Bom,      // UTF-8 behind a byte order mark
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

// The whole inventory entry for one resource: its set (charsetFor) and,
// where the inventory narrows the set for that file, the narrowing (the
// EN_US style sheet is ASCII except for the Korean font name). Binary
// resources pass unchanged. Throw InputError for a name outside the folders.
std::optional<std::string> encodeFor(std::string_view resourceName, std::string_view utf8,
                                     CharsetProblem* problem);
std::optional<std::string> decodeFor(std::string_view resourceName,
                                     std::span<const unsigned char> bytes, CharsetProblem* problem);

}  // namespace skin
