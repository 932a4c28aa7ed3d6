// Text helpers shared by every layer of the skin tool: UTF-8 and UTF-16,
// ASCII case folding, and the one way text from a file is shown on a
// terminal or in a log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace skin {

// --- UTF-8 and UTF-16 -------------------------------------------------------

// What decodeUtf8 answers for a byte that does not start a well-formed sequence.
inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// One code point decoded from `s` at `i` (i < s.size()): its value and its
// length in bytes, or (kNotUtf8, 1) for a byte that does not start a
// well-formed sequence (overlong forms, encoded surrogates and what lies past
// U+10FFFF included).
std::pair<char32_t, std::size_t> decodeUtf8(std::string_view s, std::size_t i);

// Appends one code point as UTF-8 (one to four bytes). The caller vouches
// that it is a scalar value.
void appendUtf8(std::string& out, char32_t cp);

// The code point of `s` at `i`, `i` moved past it: a surrogate pair joined
// into its character, an unpaired surrogate returned as itself (the caller
// decides how to show it).
char32_t nextUtf16(std::u16string_view s, std::size_t& i);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view s);

// UTF-8 to UTF-16, as a name to look up: a malformed sequence (a lead byte
// with too few continuation bytes, a stray continuation byte) becomes one
// U+FFFD.
std::u16string utf8ToUtf16(std::string_view s);

// --- ASCII case folding -----------------------------------------------------
// How the loader folds a resource name before it looks it up, and how HTML
// and CSS compare their names: ASCII letters only, everything else unchanged.

constexpr char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string upperAscii(std::string s);
std::string lowerAscii(std::string s);
std::u16string upperAscii(std::u16string s);
// Whether `a` and `b` are equal when ASCII letters are folded.
bool equalsIgnoreCaseAscii(std::string_view a, std::string_view b);

// --- Numbers in messages ---------------------------------------------------

// An offset, address or field in messages: "0x1a2b" (lower case, no padding).
std::string hex(std::uint64_t v);

// --- Text shown on a terminal -----------------------------------------------

// Text that came from a file (a resource name, a version string, a request
// target, a file name) made safe for a terminal or a log: C0 controls, DEL
// and bytes that are not UTF-8 become \xhh (lower case); C1 controls and the
// bidirectional marks, overrides and isolates become \uHHHH. Everything
// else, the backslash included, is kept, so escaping twice changes nothing.
std::string escapeText(std::string_view utf8);
// escapeText, shortened when it is longer than `max` characters: the start,
// then "..." and the full length ("EN_US/AAAA...(70000 characters)").
std::string displayText(std::string_view utf8, std::size_t max = 120);
// The code points escapeText escapes, and every other writer of text from a
// file (JSON output included) must: C0 controls, DEL, C1 controls, the
// bidirectional marks, overrides and isolates, surrogates and what lies
// past U+10FFFF.
bool unsafeForTerminal(char32_t cp);
// Appends the UTF-8 of `cp`, escaped as escapeText does.
void appendEscaped(std::string& out, char32_t cp);
// The shortening of displayText for text already escaped: `escaped` shows a
// text of `characters` characters; cut to about `max` when longer.
std::string shortenEscaped(std::string escaped, std::size_t characters, std::size_t max);

}  // namespace skin
