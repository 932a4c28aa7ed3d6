/*
 * Checks the charset layer, which has three parts. charsetFor maps a resource path to the set its
 * bytes must use. encodeFor turns UTF-8 text into that set or reports where it cannot. decodeFor
 * reads such bytes back to UTF-8. One shared table of encode cases drives both the encoding test
 * and a round-trip test, so each row that encodes is also checked to decode to its input. A
 * separate table covers bytes the decoder must refuse, and a sweep over the hangul syllable block
 * pins the Korean set to exactly 2350 accepted characters.
 */
#include "skin/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin/io.h"

namespace {

using skin::Charset;
using skin::CharsetProblem;

// Views the string's bytes as unsigned without copying, because decodeFor takes a byte span. The
// span points into s, so it is valid only while s lives; each caller here passes it straight into
// the call.
std::span<const unsigned char> span(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// The set depends on the locale folder, with per-file exceptions inside a locale. The second loop
// expects an InputError for an unknown locale, a bare locale with no file, lower case, a folder
// that only begins with a known locale name, and an empty path.
TEST(Charset, TableSaysWhichSetEachFileIsIn) {
  const struct {
    const char* name;
    Charset want;
  } cases[] = {
      {"EN_US/MAIN.HTM", Charset::Ascii},
      {"EN_US/JS/COMMON.JS", Charset::Ascii},
      {"EN_US/STYLE/STYLE.CSS", Charset::EucKr},  // the font name 굴림
      {"EN_US/IMG/TAB01.GIF", Charset::Binary},
      {"ES_LA/NETADDPORT.HTM", Charset::Windows1252},
      {"PT_BR/JS/STRING.JS", Charset::Windows1252},
      {"JP_JP/JS/STRING.JS", Charset::EucJp},
      {"JP_JP/JS/STRING_EUC.JS", Charset::EucJp},
      {"JP_JP/JS/STRING_JIS.JS", Charset::ShiftJis},
      {"JP_JP/STYLE/STYLE.CSS", Charset::Utf8Bom},
      {"JP_JP/STYLE/STYLE_BACK.CSS", Charset::EucJp},
      {"JP_JP/IMG/BTN_SEARCH.GIF", Charset::Binary},
      {"KO_KR/STYLE/STYLE.CSS", Charset::EucKr},
      {"KO_KR/SECVIEW.HTM", Charset::EucKr},
      {"ES_LA/JS/STRING_JIS.JS", Charset::Windows1252},  // the exception is JP_JP's only
  };
  // The path is streamed into the failure message so that a wrong row can be found in the output.
  for (const auto& c : cases) EXPECT_EQ(skin::charsetFor(c.name), c.want) << c.name;
  for (const char* bad : {"FR_FR/MAIN.HTM", "EN_US", "en_us/MAIN.HTM", "EN_USX/MAIN.HTM", ""})
    EXPECT_THROW(skin::charsetFor(bad), skin::InputError) << bad;
}

// One row of the shared table. The ok field decides which of the later fields matter: bytes on
// success, or line, column and says on failure.
struct EncodeCase {
  const char* what;
  const char* resource;
  std::string utf8;
  // Success: the bytes expected. Failure: line, column and a part of the message.
  bool ok;
  std::string bytes;
  std::size_t line = 0, column = 0;
  // Only this fragment has to appear in the message, so the wording around it may change without
  // breaking the table.
  const char* says = "";
};

// Built once on the first call and returned by reference, so both tests walk the same rows in the
// same order.
const std::vector<EncodeCase>& encodeCases() {
  static const std::vector<EncodeCase> k = {
      {"ASCII page", "EN_US/MAIN.HTM", "<b>Allow</b>\n", true, "<b>Allow</b>\n"},
      {"accent in an ASCII page", "EN_US/MAIN.HTM", "ab\nc\xc3\xa9", false, "", 2, 2,
       "U+00E9 '\xc3\xa9' cannot be written in ASCII"},
      {"Gulim in the EN_US sheet", "EN_US/STYLE/STYLE.CSS",
       "a { font-family: \"\xea\xb5\xb4\xeb\xa6\xbc\"; }", true,
       "a { font-family: \"\xb1\xbc\xb8\xb2\"; }"},
      {"other Korean in the EN_US sheet", "EN_US/STYLE/STYLE.CSS", "/* ok */\n/* \xeb\xb0\xa9 */",
       false, "", 2, 4, "Gulim"},
      {"Spanish", "ES_LA/NETADDPORT.HTM", "N\xc3\xbamero \xc2\xbf\xc3\xb1?", true,
       "N\xfamero \xbf\xf1?"},
      {"Portuguese", "PT_BR/MAIN.HTM", "a\xc3\xa7\xc3\xa3o", true, "a\xe7\xe3o"},
      // A second mark would be taken for the sheet's own one when the staged
      // text is read back, and staging would then drop it.
      {"a second mark in the UTF-8 sheet", "JP_JP/STYLE/STYLE.CSS", "\xef\xbb\xbf\xef\xbb\xbf",
       false, "", 1, 1, "byte order mark"},
      {"euro sign (0x80 in windows-1252 only)", "ES_LA/JS/STRING.JS", "x = \"\xe2\x82\xac\";",
       false, "", 1, 6, "0x80-0x9F"},
      {"curly quote (0x93 in windows-1252 only)", "PT_BR/MAIN.HTM", "\n\n  \xe2\x80\x9c", false, "",
       3, 3, "ISO-8859-1"},
      {"C1 control U+0085", "ES_LA/MAIN.HTM", "a\xc2\x85", false, "", 1, 2, "U+0085"},
      {"Japanese in EUC-JP", "JP_JP/JS/STRING.JS", "\xe8\xa6\x8f\xe5\x89\x87", true,
       "\xb5\xac\xc2\xa7"},
      {"half-width katakana in EUC-JP", "JP_JP/MAIN.HTM", "\xef\xbd\xb6", true, "\x8e\xb6"},
      {"fullwidth tilde stored as the JIS wave dash", "JP_JP/MAIN.HTM",
       "1\xef\xbd\x9e"
       "2",
       true,
       "1\xa1\xc1"
       "2"},
      {"JIS X 0212 only character", "JP_JP/MAIN.HTM", "\xe4\xb8\x82", false, "", 1, 1,
       "JIS X 0208"},
      {"Korean in a JP_JP page", "JP_JP/MAIN.HTM", "\xeb\xb0\xa9", false, "", 1, 1, "euc-jp"},
      {"Shift_JIS catalogue", "JP_JP/JS/STRING_JIS.JS", "\xe8\xa6\x8f\xe5\x89\x87\\~", true,
       "\x8b\x4b\x91\xa5\\~"},
      {"half-width katakana in Shift_JIS", "JP_JP/JS/STRING_JIS.JS", "\xef\xbd\xb6", true, "\xb6"},
      {"JP sheet gets a byte order mark", "JP_JP/STYLE/STYLE.CSS", "body {}", true,
       "\xef\xbb\xbf"
       "body {}"},
      {"JP sheet keeps one byte order mark", "JP_JP/STYLE/STYLE.CSS",
       "\xef\xbb\xbf"
       "a",
       true,
       "\xef\xbb\xbf"
       "a"},
      {"Korean in EUC-KR", "KO_KR/MAIN.HTM", "\xeb\xb0\xa9\xed\x99\x94\xeb\xb2\xbd", true,
       "\xb9\xe6\xc8\xad\xba\xae"},
      {"CP949-only hangul", "KO_KR/MAIN.HTM", "\xeb\xb0\xa9\n\xeb\x98\xa0", false, "", 2, 1,
       "U+B620"},
      {"emoji in EUC-KR", "KO_KR/JS/STRING.JS", "\xf0\x9f\x98\x80", false, "", 1, 1, "U+1F600"},
      {"byte order mark in a page", "KO_KR/MAIN.HTM", "\xef\xbb\xbf<html>", false, "", 1, 1,
       "byte order mark"},
      {"malformed UTF-8", "EN_US/JS/COMMON.JS", "ok\nab\xc3(", false, "", 2, 3, "0xC3"},
      {"overlong UTF-8", "EN_US/JS/COMMON.JS", "\xc0\xaf", false, "", 1, 1, "not valid UTF-8"},
      {"UTF-8 surrogate", "JP_JP/MAIN.HTM", "\xed\xa0\x80", false, "", 1, 1, "not valid UTF-8"},
      {"image bytes pass unchanged", "EN_US/IMG/BLANK.GIF", std::string("GIF89a\x80\0\xff", 9),
       true, std::string("GIF89a\x80\0\xff", 9)},
  };
  return k;
}

TEST(Charset, EncodesEachLocaleAndRefusesWhatItsSetCannotHold) {
  for (const auto& c : encodeCases()) {
    CharsetProblem p;
    auto got = skin::encodeFor(c.resource, c.utf8, &p);
    if (c.ok) {
      // ASSERT rather than EXPECT ends the test at the first failing row, because the next line
      // dereferences got and must not read an empty result.
      ASSERT_TRUE(got) << c.what << ": " << p.message;
      EXPECT_EQ(*got, c.bytes) << c.what;
    } else {
      ASSERT_FALSE(got) << c.what;
      EXPECT_EQ(p.line, c.line) << c.what;
      EXPECT_EQ(p.column, c.column) << c.what;
      // The message is printed with the row, so a mismatch shows what the encoder actually said.
      EXPECT_NE(p.message.find(c.says), std::string::npos) << c.what << ": " << p.message;
    }
  }
}

// Covers only rows that encoded, and skips binary resources. The expected text is adjusted in two
// ways, because the round trip is not an identity in two places. The decoder consumes the sheet's
// leading byte order mark. The fullwidth-tilde row comes back as a different code point.
TEST(Charset, WhatIsEncodedDecodesToTheSameText) {
  for (const auto& c : encodeCases()) {
    if (!c.ok || skin::charsetFor(c.resource) == Charset::Binary) continue;
    CharsetProblem p;
    auto text = skin::decodeFor(c.resource, span(c.bytes), &p);
    ASSERT_TRUE(text) << c.what << ": " << p.message;
    std::string want = c.utf8;
    // rfind from position 0 is a prefix test. For example, "JP sheet keeps one byte order mark"
    // encodes with its mark but is expected to read back as just "a".
    if (want.rfind("\xef\xbb\xbf", 0) == 0) want.erase(0, 3);
    // The row is picked by its label, so renaming that label would silently drop this adjustment.
    if (std::string(c.what).find("fullwidth tilde") != std::string::npos)
      want =
          "1\xe3\x80\x9c"
          "2";  // read back as the JIS wave dash
    EXPECT_EQ(*text, want) << c.what;
  }
}

// Decoder refusals. Each row gives the 1-based position of the first bad byte and a message
// fragment; several fragments quote the offending bytes in hex.
TEST(Charset, DecodingRefusesBytesOutsideTheNarrowedSet) {
  const struct {
    const char* what;
    const char* resource;
    std::string bytes;
    std::size_t line, column;
    const char* says;
  } cases[] = {
      {"high byte in ASCII", "EN_US/MAIN.HTM", "a\r\nb\xe9", 2, 2, "E9"},
      {"0x80-0x9F in windows-1252", "ES_LA/MAIN.HTM", "x\x80", 1, 2, "0x80-0x9F"},
      {"JIS X 0212 in EUC-JP", "JP_JP/MAIN.HTM", "\x8f\xb0\xa1", 1, 1, "JIS X 0212"},
      {"truncated EUC-JP", "JP_JP/MAIN.HTM", "ab\xb5", 1, 3, "middle of a character"},
      {"CP949 extension", "KO_KR/MAIN.HTM", "\x8c\x63", 1, 1, "8C 63"},
      {"unassigned KS X 1001 code", "KO_KR/MAIN.HTM", "\xa2\xf0", 1, 1, "not a character"},
      {"user-defined Shift_JIS", "JP_JP/JS/STRING_JIS.JS", "\xf0\x40", 1, 1, "F0 40"},
      {"JP sheet without its mark", "JP_JP/STYLE/STYLE.CSS", "body {}", 1, 1, "byte order mark"},
      {"JP sheet with a second mark", "JP_JP/STYLE/STYLE.CSS", "\xef\xbb\xbf\xef\xbb\xbf", 1, 1,
       "second byte order mark"},
      {"EN_US sheet with Korean other than Gulim", "EN_US/STYLE/STYLE.CSS", "\xb9\xe6", 1, 1,
       "Gulim"},
  };
  for (const auto& c : cases) {
    CharsetProblem p;
    // EXPECT rather than ASSERT keeps checking position and message even if the decoder wrongly
    // succeeds, so one run reports every bad row.
    EXPECT_FALSE(skin::decodeFor(c.resource, span(c.bytes), &p)) << c.what;
    EXPECT_EQ(p.line, c.line) << c.what;
    EXPECT_EQ(p.column, c.column) << c.what;
    EXPECT_NE(p.message.find(c.says), std::string::npos) << c.what << ": " << p.message;
  }
}

// Every character KS X 1001 holds is accepted, and every hangul syllable it
// lacks is refused: the set is exactly EUC-KR, without the Windows additions.
TEST(Charset, KoreanIsExactlyKsX1001) {
  // Counts how many of the 11172 syllables from U+AC00 to U+D7A3 (0xD7A3 − 0xAC00 + 1) encodeText
  // accepts for EUC-KR.
  std::size_t accepted = 0;
  for (char32_t cp = 0xAC00; cp <= 0xD7A3; ++cp) {
    std::string s;
    // Builds the three-byte UTF-8 form by hand. The lead byte 1110xxxx carries bits 12 to 15, and
    // two continuation bytes carry six bits each. For U+AC00 this gives 0xEA, then 0x80|(0x2B0 &
    // 0x3F) = 0xB0, then 0x80. Every code point in this range needs exactly three bytes, so no
    // other length arises.
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
    // nullptr is passed for the problem, and only whether encoding succeeded is counted.
    if (skin::encodeText(s, Charset::EucKr, nullptr)) ++accepted;
  }
  EXPECT_EQ(accepted, 2350u);  // the precomposed syllables of KS X 1001
}

}  // namespace
