// The text helpers (skin/text.h): UTF-8 and UTF-16, ASCII case folding.
// The display escaping is io_test's EscapingTextForTheTerminal.
#include "skin/text.h"

#include <gtest/gtest.h>

#include <string>

// decodeUtf8 returns the code point starting at the given offset and how many bytes it used. Any
// malformed start, including overlong, surrogate, out-of-range or cut-short sequences, gives
// kNotUtf8 with length 1, so a caller moves on by a single byte.
TEST(Text, DecodesUtf8AndRefusesWhatIsNotWellFormed) {
  struct Case {
    std::string in;
    char32_t cp;
    std::size_t length;
  } cases[] = {
      {"A", U'A', 1},
      {"\xc3\xb3", 0xF3, 2},
      {"\xed\x95\x9c", 0xD55C, 3},
      {"\xf0\x9f\x98\x80", 0x1F600, 4},
      {"\xc0\xaf", skin::kNotUtf8, 1},          // overlong '/'
      {"\xed\xa0\x80", skin::kNotUtf8, 1},      // an encoded surrogate
      {"\xf4\x90\x80\x80", skin::kNotUtf8, 1},  // past U+10FFFF
      {"\xe3\x81", skin::kNotUtf8, 1},          // cut short
      {"\x81", skin::kNotUtf8, 1},              // a continuation byte alone
      {"\xff", skin::kNotUtf8, 1},
  };
  for (const auto& c : cases) {
    auto [cp, n] = skin::decodeUtf8(c.in, 0);
    EXPECT_EQ(cp, c.cp) << c.in;
    EXPECT_EQ(n, c.length) << c.in;
  }
}

TEST(Text, Utf8AndUtf16BothWays) {
  // The same path in both encodings, with one code point each of 2, 3 and 4 UTF-8 bytes. The emoji
  // needs a surrogate pair in UTF-16.
  const std::string utf8 = "EN_US/Configuraci\xc3\xb3n \xed\x95\x9c \xf0\x9f\x98\x80.HTM";
  const std::u16string utf16 = u"EN_US/Configuraci\u00f3n \ud55c \U0001F600.HTM";
  EXPECT_EQ(skin::utf8ToUtf16(utf8), utf16);
  EXPECT_EQ(skin::utf16ToUtf8(utf16), utf8);
  std::string back;
  for (char32_t cp : {U'A', char32_t(0xF3), char32_t(0xD55C), char32_t(0x1F600)})
    skin::appendUtf8(back, cp);
  EXPECT_EQ(back, "A\xc3\xb3\xed\x95\x9c\xf0\x9f\x98\x80");
  // An unpaired surrogate: itself from nextUtf16, U+FFFD in UTF-8.
  const std::u16string lone = {u'A', char16_t(0xD800), u'B', char16_t(0xDC00)};
  // nextUtf16 reads the unit at i and advances i: starting at 1, it returns the lone 0xD800 itself
  // and leaves i at 2.
  std::size_t i = 1;
  EXPECT_EQ(skin::nextUtf16(lone, i), char32_t(0xD800));
  EXPECT_EQ(i, 2u);
  EXPECT_EQ(skin::utf16ToUtf8(lone),
            "A\xef\xbf\xbd"
            "B\xef\xbf\xbd");
  // Malformed UTF-8 becomes U+FFFD.
  EXPECT_EQ(skin::utf8ToUtf16("a\xff"
                              "b"),
            u"a\ufffdb");
  // The two bytes of a sequence cut off at the end of the input each become U+FFFD.
  EXPECT_EQ(skin::utf8ToUtf16("a\xe3\x81"), u"a\ufffd\ufffd");
  EXPECT_EQ(skin::utf8ToUtf16("\xe3\x81"
                              "A"),
            u"\ufffdA");
}

// Only a–z and A–Z change. The bytes of "ó" in UTF-8, and é as a UTF-16 unit, come through
// untouched.
TEST(Text, FoldsAsciiLettersOnly) {
  EXPECT_EQ(skin::upperAscii(std::string("en_us/js/common.js \xc3\xb3")),
            "EN_US/JS/COMMON.JS \xc3\xb3");
  EXPECT_EQ(skin::lowerAscii(std::string("EN_US/IMG/TAB01.GIF")), "en_us/img/tab01.gif");
  EXPECT_EQ(skin::upperAscii(std::u16string(u"main.htm \u00e9")), u"MAIN.HTM \u00e9");
  // The char overloads are constexpr. '@' (0x40) and '[' (0x5B) sit just outside 'A'..'Z', so an
  // off-by-one range would fail here.
  static_assert(skin::upperAscii('z') == 'Z' && skin::lowerAscii('Z') == 'z');
  static_assert(skin::upperAscii('@') == '@' && skin::lowerAscii('[') == '[');
  EXPECT_TRUE(skin::equalsIgnoreCaseAscii("KERNEL32.dll", "kernel32.DLL"));
  EXPECT_FALSE(skin::equalsIgnoreCaseAscii("KERNEL32.dll", "KERNEL32.dl"));
  // equalsIgnoreCaseAscii does not fold non-ASCII letters, so the UTF-8 forms of ó and Ó are
  // unequal.
  EXPECT_FALSE(skin::equalsIgnoreCaseAscii("\xc3\xb3", "\xc3\x93"));  // ó and Ó differ
}
