#include "skin/text.h"

#include <cstdio>

namespace skin {

namespace {

// Escapes the code points of `s` into `out` until `out` would pass `max`
// bytes; returns the number of code points in all of `s`.
std::size_t escapeInto(std::string& out, std::string_view s, std::size_t max) {
  // Every code point and every undecodable byte is counted, even after out is full, so the caller
  // learns the length of all of s.
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) {
    auto [cp, n] = decodeUtf8(s, i);
    // Once out reaches max, decoding goes on only to count, so out can end one escape or character
    // past max.
    if (out.size() < max) {
      if (cp == kNotUtf8) {
        char buf[8];
        // A bad byte is shown by its own value, so a lone 0xFF becomes \xff; decodeUtf8 reports
        // length 1 for it, so the next byte is tried afresh.
        std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(s[i]));
        out += buf;
      } else {
        appendEscaped(out, cp);
      }
    }
    i += n;
  }
  return count;
}

}  // namespace

// Returns the code point at i and its length in bytes, or kNotUtf8 with length 1 for any malformed
// sequence; i must be below s.size(). Example: E2 82 AC gives n = 3 and cp = 0x2, then (0x2 << 6)
// | 0x02 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
std::pair<char32_t, std::size_t> decodeUtf8(std::string_view s, std::size_t i) {
  constexpr char32_t kBad = kNotUtf8;
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return {c, 1};
  std::size_t n;
  char32_t cp, min;
  if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return {kBad, 1};
  }
  // A sequence cut short by the end of s is malformed.
  if (i + n > s.size()) return {kBad, 1};
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return {kBad, 1};
    cp = (cp << 6) | (t & 0x3F);
  }
  // Refuses overlong forms (C0 80 decodes to 0, below min 0x80), values past U+10FFFF and UTF-16
  // surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return {kBad, 1};
  return {cp, n};
}

// Values from 0x10000 up take four bytes, e.g. 0x1F600 becomes F0 9F 98 80.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Advances i by 1 or 2. A high surrogate followed by a low one combines, e.g. D83D DE00 gives
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate is returned unchanged.
char32_t nextUtf16(std::u16string_view s, std::size_t& i) {
  char32_t c = s[i++];
  if (c >= 0xD800 && c < 0xDC00 && i < s.size() && s[i] >= 0xDC00 && s[i] < 0xE000)
    c = 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
  return c;
}

std::string utf16ToUtf8(std::u16string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = nextUtf16(s, i);
    // Unpaired surrogates have no UTF-8 form, so they become U+FFFD.
    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
    appendUtf8(out, c);
  }
  return out;
}

std::u16string utf8ToUtf16(std::string_view s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The length comes from the lead byte alone; a stray continuation byte (80 to BF) gets 0 and
    // becomes one U+FFFD.
    std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    char32_t cp = 0xFFFD;
    if (n == 1) {
      cp = c;
    } else if (n != 0 && i + n <= s.size()) {
      // The mask keeps the payload bits: 0x7F >> 2 = 0x1F for a two-byte lead, 0x0F for three,
      // 0x07 for four.
      cp = c & (0x7F >> n);
      for (std::size_t k = 1; k < n; ++k) {
        const unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) {
          cp = 0xFFFD;
          // Only the bytes before the bad one are consumed, so that byte starts the next sequence.
          n = k;
          break;
        }
        cp = (cp << 6) | (t & 0x3F);
      }
      if (cp > 0x10FFFF) cp = 0xFFFD;
    } else {
      n = 1;
    }
    // Code points above U+FFFF split into a surrogate pair, the inverse of nextUtf16.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return out;
}

std::string upperAscii(std::string s) {
  for (char& c : s) c = upperAscii(c);
  return s;
}

std::string lowerAscii(std::string s) {
  for (char& c : s) c = lowerAscii(c);
  return s;
}

std::u16string upperAscii(std::u16string s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}

bool equalsIgnoreCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

bool unsafeForTerminal(char32_t cp) {
  return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F ||
         (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF;
}

void appendEscaped(std::string& out, char32_t cp) {
  char buf[12];
  if (cp < 0x20 || cp == 0x7F) {
    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(cp));
    out += buf;
  } else if (unsafeForTerminal(cp)) {
    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
    out += buf;
  } else {
    appendUtf8(out, cp);
  }
}

std::string escapeText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // The largest size_t means no limit.
  escapeInto(out, utf8, static_cast<std::size_t>(-1));
  return out;
}

std::string displayText(std::string_view utf8, std::size_t max) {
  std::string out;
  // Passing max + 1 makes text longer than max leave out longer than max, so shortenEscaped
  // truncates it; text of exactly max bytes stays whole.
  const std::size_t count = escapeInto(out, utf8, max + 1);
  return shortenEscaped(std::move(out), count, max);
}

std::string shortenEscaped(std::string out, std::size_t count, std::size_t max) {
  if (out.size() <= max) return out;
  // Cut on a character boundary and not inside an escape.
  std::size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
  const std::size_t esc = out.rfind('\\', cut);
  // With max 10 and out "abcdefg\x1bz", cut 10 lands three bytes after the backslash at 7, so it
  // moves to 7 and the result is "abcdefg...(N characters)".
  if (esc != std::string::npos && cut - esc < 6) cut = esc;
  out.resize(cut);
  return out + "...(" + std::to_string(count) + " characters)";
}

// Lowercase digits: 255 gives "0xff".
std::string hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace skin
