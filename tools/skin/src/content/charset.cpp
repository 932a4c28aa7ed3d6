// Conversions to and from the character sets of the locale folders; which
// set each file is carried in is the inventory's table (inventory.h).
//
// The multi-byte sets go through glibc's iconv one character at a time, and
// every character is converted back again: a character is accepted only
// when the bytes it became decode to that same character (or to its listed
// JIS twin, see kJisTwins), so nothing lossy slips into the module. On top of
// iconv the table narrows each set to what the embedded browser reads the
// same way: no JIS X 0212 in EUC-JP, no user-defined area in Shift_JIS, only
// KS X 1001 in EUC-KR (glibc's EUC-KR has no CP949 extensions), and in
// windows-1252 only the characters ISO-8859-1 maps the same.
#include "skin/charset.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "skin/inventory.h"
#include "skin/io.h"

namespace skin {

namespace {

// The inventory's encoding of a resource; throws InputError for a name
// outside the locale folders.
inventory::Encoding encodingFor(std::string_view name) {
  auto split = inventory::splitName(name);
  if (!split)
    throw InputError(std::string(name) +
                     ": not in a locale folder (EN_US, ES_LA, JP_JP, KO_KR, PT_BR)");
  return inventory::encodingOf(split->locale, split->path);
}

// ---- UTF-8 ----------------------------------------------------------------

// Decodes one code point at s[i]; returns its length, or 0 for a malformed
// sequence (overlong, surrogate, beyond U+10FFFF, truncated).
std::size_t utf8Next(std::string_view s, std::size_t i, char32_t& cp) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char c = b(0);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t len;
  char32_t min;
  if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

std::string describe(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  std::string s = buf;
  if (cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) {
    s += " '";
    appendUtf8(s, cp);
    s += "'";
  }
  return s;
}

std::string hexBytes(std::string_view bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    char buf[4];
    std::snprintf(buf, sizeof buf, s.empty() ? "%02X" : " %02X", c);
    s += buf;
  }
  return s;
}

// ---- iconv, one character at a time ----------------------------------------

const char* iconvName(Charset cs) {
  switch (cs) {
    case Charset::EucJp:
      return "EUC-JP";
    case Charset::ShiftJis:
      return "SHIFT_JIS";
    case Charset::EucKr:
      return "EUC-KR";
    default:
      return nullptr;
  }
}

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts exactly the whole input; nullopt when any of it fails.
  std::optional<std::string> operator()(std::string_view in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buf[32];
    char* inp = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outp = buf;
    std::size_t outLeft = sizeof buf;
    if (iconv(cd_, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) return {};
    if (inLeft != 0) return {};
    if (iconv(cd_, nullptr, nullptr, &outp, &outLeft) == static_cast<std::size_t>(-1)) return {};
    return std::string(buf, outp);
  }

 private:
  iconv_t cd_;
};

// One pair of converters per multi-byte set and thread.
struct ConverterPair {
  explicit ConverterPair(Charset cs)
      : encode(iconvName(cs), "UTF-8"), decode("UTF-8", iconvName(cs)) {}
  Converter encode;
  Converter decode;
};

ConverterPair& converters(Charset cs) {
  thread_local std::optional<ConverterPair> jp, sjis, kr;
  std::optional<ConverterPair>& slot =
      cs == Charset::EucJp ? jp : (cs == Charset::ShiftJis ? sjis : kr);
  if (!slot) slot.emplace(cs);
  return *slot;
}

// Characters that Japanese Windows writes as the fullwidth or compatibility
// form, and whose JIS X 0208 code it reads back as that form: we store the
// JIS code. Pairs: (the form typed, the character glibc maps the JIS code to).
constexpr std::array<std::pair<char32_t, char32_t>, 7> kJisTwins{{
    {0xFF5E, 0x301C},  // FULLWIDTH TILDE -> WAVE DASH
    {0xFF0D, 0x2212},  // FULLWIDTH HYPHEN-MINUS -> MINUS SIGN
    {0x2225, 0x2016},  // PARALLEL TO -> DOUBLE VERTICAL LINE
    {0xFFE0, 0x00A2},  // FULLWIDTH CENT SIGN
    {0xFFE1, 0x00A3},  // FULLWIDTH POUND SIGN
    {0xFFE2, 0x00AC},  // FULLWIDTH NOT SIGN
    {0x2014, 0x2015},  // EM DASH -> HORIZONTAL BAR
}};

std::optional<char32_t> jisTwin(char32_t cp) {
  for (auto [typed, jis] : kJisTwins)
    if (typed == cp) return jis;
  return {};
}

// Whether a byte sequence is one whole character of the set, as the table
// narrows it; nullopt if so, else why not.
std::optional<std::string> narrowRefuses(Charset cs, std::string_view bytes) {
  auto u = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  switch (cs) {
    case Charset::EucJp:
      if (u(0) == 0x8F)
        return std::string("a JIS X 0212 character, which euc-jp pages do not show");
      if (bytes.size() == 2 &&
          (u(0) == 0x8E ? (u(1) >= 0xA1 && u(1) <= 0xDF)
                        : (u(0) >= 0xA1 && u(0) <= 0xFE && u(1) >= 0xA1 && u(1) <= 0xFE)))
        return {};
      break;
    case Charset::ShiftJis:
      if (bytes.size() == 1 && u(0) >= 0xA1 && u(0) <= 0xDF) return {};
      if (bytes.size() == 2 && ((u(0) >= 0x81 && u(0) <= 0x9F) || (u(0) >= 0xE0 && u(0) <= 0xEF)))
        return {};
      break;
    case Charset::EucKr:
      if (bytes.size() == 2 && u(0) >= 0xA1 && u(0) <= 0xFE && u(1) >= 0xA1 && u(1) <= 0xFE)
        return {};
      break;
    default:
      break;
  }
  return std::string("outside the plain ") + charsetName(cs) + " code space";
}

// Encodes one non-ASCII character into a multi-byte set; nullopt if it
// cannot be stored exactly.
std::optional<std::string> encodeMultiByte(Charset cs, char32_t cp) {
  ConverterPair& cv = converters(cs);
  auto attempt = [&](char32_t c) -> std::optional<std::string> {
    std::string in;
    appendUtf8(in, c);
    auto bytes = cv.encode(in);
    if (!bytes || bytes->empty() || narrowRefuses(cs, *bytes)) return {};
    auto back = cv.decode(*bytes);  // the round trip
    if (!back || *back != in) return {};
    return bytes;
  };
  if (auto b = attempt(cp)) return b;
  if (cs == Charset::EucJp || cs == Charset::ShiftJis)
    if (auto twin = jisTwin(cp)) return attempt(*twin);
  return {};
}

bool isWin1252Only(char32_t cp) {
  // The characters windows-1252 puts at 0x80-0x9F.
  static constexpr char32_t k[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
                                   0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
                                   0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
  for (char32_t c : k)
    if (c == cp) return true;
  return false;
}

void fill(CharsetProblem* p, std::size_t line, std::size_t column, std::string message) {
  if (p) *p = CharsetProblem{line, column, std::move(message)};
}

// The inventory's narrowing of a set for one file: text that is ASCII but
// for a few listed words. `utf8` is valid UTF-8 (already converted).
bool narrowedByInventory(const inventory::Encoding& enc, std::string_view utf8,
                         CharsetProblem* problem) {
  if (enc.onlyWord.empty()) return true;
  const std::string_view word = enc.onlyWord;
  std::size_t line = 1, col = 1;
  for (std::size_t i = 0; i < utf8.size();) {
    if (utf8.compare(i, word.size(), word) == 0) {
      std::size_t end = i + word.size();
      for (char32_t c = 0; i < end; ++col) i += utf8Next(utf8, i, c);
      continue;
    }
    char32_t cp = 0;
    std::size_t n = utf8Next(utf8, i, cp);
    if (n == 0) n = 1;
    if (cp >= 0x80) {
      fill(problem, line, col,
           describe(cp) + " cannot be written here: " + std::string(enc.onlyWhy));
      return false;
    }
    if (cp == '\n') {
      ++line, col = 1;
    } else {
      ++col;
    }
    i += n;
  }
  return true;
}

}  // namespace

namespace {

// Each set's name for people (messages) and its stable id (the inventory's
// machine-readable form), in the order of the enumeration.
struct CharsetNames {
  Charset charset;
  const char* name;
  const char* id;
};
constexpr CharsetNames kCharsetNames[] = {
    {Charset::Binary, "binary", "binary"},
    {Charset::Ascii, "ASCII", "ascii"},
    {Charset::Windows1252, "windows-1252", "windows-1252"},
    {Charset::EucJp, "euc-jp", "euc-jp"},
    {Charset::ShiftJis, "shift_jis", "shift_jis"},
    {Charset::EucKr, "euc-kr", "euc-kr"},
    {Charset::Utf8Bom, "UTF-8 with byte order mark", "utf-8-bom"},
};

const CharsetNames& namesOf(Charset cs) {
  for (const CharsetNames& n : kCharsetNames)
    if (n.charset == cs) return n;
  return kCharsetNames[0];
}

}  // namespace

const char* charsetName(Charset cs) {
  return namesOf(cs).name;
}

std::string_view inventory::charsetId(Charset cs) {
  return namesOf(cs).id;
}

Charset charsetFor(std::string_view name) {
  return encodingFor(name).charset;
}

std::optional<std::string> encodeText(std::string_view utf8, Charset cs, CharsetProblem* problem) {
  if (cs == Charset::Binary) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size() + 3);
  std::size_t i = 0;
  if (cs == Charset::Utf8Bom) {
    out = "\xEF\xBB\xBF";
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") i = 3;  // the source's own mark is the one
  }
  std::size_t line = 1, col = 1;
  for (; i < utf8.size(); ++col) {
    char32_t cp = 0;
    std::size_t n = utf8Next(utf8, i, cp);
    if (n == 0) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "byte 0x%02X is not valid UTF-8",
                    static_cast<unsigned char>(utf8[i]));
      fill(problem, line, col, buf);
      return {};
    }
    std::string_view src = utf8.substr(i, n);
    i += n;
    if (cp == '\n') {
      out += '\n';
      ++line, col = 0;
      continue;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    std::string why;
    switch (cs) {
      case Charset::Utf8Bom:
        if (cp != 0xFEFF) {
          out += src;
          continue;
        }
        why = " after the sheet's own mark";
        break;
      case Charset::Ascii:
        why = " cannot be written in ASCII";
        break;
      case Charset::Windows1252:
        if (cp >= 0xA0 && cp <= 0xFF) {
          out += static_cast<char>(cp);
          continue;
        }
        why = isWin1252Only(cp)
                  ? " cannot be written in windows-1252 here: its byte lies in 0x80-0x9F, "
                    "which ISO-8859-1 reads differently"
                  : " cannot be written in windows-1252";
        break;
      default:
        if (auto bytes = encodeMultiByte(cs, cp)) {
          out += *bytes;
          continue;
        }
        why = std::string(" cannot be written in ") + charsetName(cs);
        if (cs == Charset::EucKr) why += " (KS X 1001)";
        if (cs == Charset::EucJp || cs == Charset::ShiftJis) why += " (JIS X 0208)";
        break;
    }
    if (cp == 0xFEFF) why += "; remove the byte order mark";
    fill(problem, line, col, describe(cp) + why);
    return {};
  }
  return out;
}

std::optional<std::string> decodeText(std::span<const unsigned char> bytes, Charset cs,
                                      CharsetProblem* problem) {
  std::string_view in(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (cs == Charset::Binary) return std::string(in);
  std::string out;
  out.reserve(in.size() + in.size() / 2);
  std::size_t i = 0;
  if (cs == Charset::Utf8Bom) {
    if (in.substr(0, 3) != "\xEF\xBB\xBF") {
      fill(problem, 1, 1, "the UTF-8 byte order mark is missing");
      return {};
    }
    i = 3;
  }
  std::size_t line = 1, col = 1;
  for (; i < in.size(); ++col) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c == '\n') {
      out += '\n';
      ++i, ++line, col = 0;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    auto bad = [&](std::size_t n, const std::string& why) {
      fill(problem, line, col, "bytes " + hexBytes(in.substr(i, std::min(n, in.size() - i))) + why);
      return std::optional<std::string>();
    };
    switch (cs) {
      case Charset::Ascii:
        return bad(1, " are not ASCII");
      case Charset::Windows1252:
        if (c < 0xA0)
          return bad(1,
                     " lie in 0x80-0x9F, which windows-1252 and ISO-8859-1 read "
                     "differently");
        appendUtf8(out, c);
        ++i;
        continue;
      case Charset::Utf8Bom: {
        char32_t cp = 0;
        std::size_t n = utf8Next(in, i, cp);
        if (n == 0) return bad(1, " are not valid UTF-8");
        if (cp == 0xFEFF) return bad(n, " are a second byte order mark");
        out += in.substr(i, n);
        i += n;
        continue;
      }
      default:
        break;
    }
    // Multi-byte sets: the character's length follows from its lead byte.
    std::size_t n = 2;
    if (cs == Charset::ShiftJis && c >= 0xA1 && c <= 0xDF) n = 1;
    if (cs == Charset::EucJp && c == 0x8F) n = 3;
    if (i + n > in.size()) return bad(n, " end the file in the middle of a character");
    std::string_view ch = in.substr(i, n);
    if (auto why = narrowRefuses(cs, ch)) return bad(n, " are " + *why);
    auto text = converters(cs).decode(ch);
    if (!text) return bad(n, std::string(" are not a character of ") + charsetName(cs));
    out += *text;
    i += n;
  }
  return out;
}

std::optional<std::string> encodeFor(std::string_view resourceName, std::string_view utf8,
                                     CharsetProblem* problem) {
  const inventory::Encoding enc = encodingFor(resourceName);
  auto out = encodeText(utf8, enc.charset, problem);
  if (!out || enc.charset == Charset::Binary) return out;
  if (!narrowedByInventory(enc, utf8, problem)) return {};
  return out;
}

std::optional<std::string> decodeFor(std::string_view resourceName,
                                     std::span<const unsigned char> bytes,
                                     CharsetProblem* problem) {
  const inventory::Encoding enc = encodingFor(resourceName);
  auto text = decodeText(bytes, enc.charset, problem);
  if (!text || enc.charset == Charset::Binary) return text;
  if (!narrowedByInventory(enc, *text, problem)) return {};
  return text;
}

}  // namespace skin
