/*
 * Tests skin::parseVersion on records made by the test builder. It checks the default record's
 * fixed part, strings, translation and child tree, and that record order and non-ASCII text are
 * kept. It checks that a root with no value gives no fixed part. Unpadded keys must show up as
 * zeroPadding being false or as a FormatError. Lengths that disagree, a key with no NUL, and every
 * truncation must throw FormatError.
 */
#include "skin/version.h"

#include <gtest/gtest.h>

#include "module_builder.h"

namespace {

using skin::test::VersionSpec;

TEST(VersionRecord, ReadsFixedPartStringsAndTranslation) {
  const skin::Bytes rec = skin::test::versionRecord();
  const skin::VersionInfo v = skin::parseVersion(rec);
  EXPECT_EQ(v.root.key, u"VS_VERSION_INFO");
  EXPECT_EQ(v.root.length, rec.size());
  // 52 bytes is the size of the fixed part: thirteen 32-bit fields.
  EXPECT_EQ(v.root.valueLength, 52);
  ASSERT_TRUE(v.fixed);
  EXPECT_EQ(v.fixed->signature, 0xFEEF04BDu);
  EXPECT_EQ(v.fixed->fileVersionMS, 0x00040000u);
  EXPECT_EQ(v.fixed->fileVersionLS, 7u);
  EXPECT_EQ(v.fixed->productVersionLS, 7u);
  EXPECT_EQ(v.fixed->os, 0x00040004u);
  EXPECT_EQ(v.fixed->type, 2u);
  ASSERT_EQ(v.stringTables.size(), 1u);
  EXPECT_EQ(v.stringTables[0].first, "080004b0");
  EXPECT_EQ(v.stringTables[0].second, VersionSpec::defaultStrings());
  EXPECT_EQ(v.translations,
            (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x0800, 0x04B0}}));
  ASSERT_EQ(v.root.children.size(), 2u);
  EXPECT_EQ(v.root.children[0].key, u"StringFileInfo");
  EXPECT_EQ(v.root.children[1].key, u"VarFileInfo");
  // The builder pads with zeros. UnalignedRecordIsCaughtByPaddingOrLengths counts a false value
  // here as a catch.
  EXPECT_TRUE(v.root.zeroPadding);
}

TEST(VersionRecord, KeepsRecordOrderAndNonAsciiText) {
  VersionSpec s;
  s.tables = {{"041204b0", {{"Zeta", "z"}, {"Alpha", "\xED\x95\x9C"}}}, {"080004b0", {}}};
  s.translations = {{0x0412, 0x04B0}, {0x0800, 0x04B0}};
  const skin::VersionInfo v = skin::parseVersion(skin::test::buildVersionRecord(s));
  ASSERT_EQ(v.stringTables.size(), 2u);
  EXPECT_EQ(v.stringTables[0].second[0].first, "Zeta");
  EXPECT_EQ(v.stringTables[0].second[1].second, "\xED\x95\x9C");
  EXPECT_TRUE(v.stringTables[1].second.empty());
  EXPECT_EQ(v.translations.size(), 2u);
}

TEST(VersionRecord, NoFixedPartWhenTheRootHasNoValue) {
  VersionSpec s;
  s.includeFixed = false;
  const skin::VersionInfo v = skin::parseVersion(skin::test::buildVersionRecord(s));
  EXPECT_FALSE(v.fixed);
  EXPECT_EQ(v.stringTables.size(), 1u);
}

TEST(VersionRecord, UnalignedRecordIsCaughtByPaddingOrLengths) {
  VersionSpec s;
  s.omitKeyPadding = true;
  const skin::Bytes rec = skin::test::buildVersionRecord(s);
  bool caught = false;
  try {
    caught = !skin::parseVersion(rec).root.zeroPadding;
  } catch (const skin::FormatError&) {
    caught = true;
  }
  EXPECT_TRUE(caught);
}

TEST(VersionRecord, RefusesLengthsThatDisagree) {
  const skin::Bytes good = skin::test::versionRecord();
  auto patched = [&](std::size_t at, std::uint16_t v) {
    skin::Bytes b = good;
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    return b;
  };
  // Offset of the StringFileInfo child, so its length field can be patched.
  const std::size_t sfi = skin::parseVersion(good).root.children[0].offset;
  struct Case {
    const char* what;
    skin::Bytes bytes;
  } cases[] = {
      {"root longer than the record", patched(0, static_cast<std::uint16_t>(good.size() + 4))},
      {"root shorter than its header", patched(0, 4)},
      {"fixed part longer than the root", patched(2, 0xFFF0)},
      {"child longer than the root", patched(sfi, 0xFFF0)},
      {"child of length zero", patched(sfi, 0)},
      {"empty record", skin::Bytes{}},
      {"five bytes", skin::Bytes{6, 0, 0, 0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_THROW(skin::parseVersion(c.bytes), skin::FormatError) << c.what;
  // A key without its terminating NUL inside the block.
  skin::Bytes noNul = {12, 0, 0, 0, 0, 0, 'A', 0, 'B', 0, 'C', 0};
  // The length of 12 covers the 6-byte header and three UTF-16 characters, which leaves no room
  // for the key's terminating zero.
  EXPECT_THROW(skin::parseVersion(noNul), skin::FormatError);
}

TEST(VersionRecord, TruncatedAnywhereIsAFormatErrorOrAShorterReading) {
  const skin::Bytes good = skin::test::versionRecord();
  // Every prefix, from empty up to one byte short, must throw. None may parse as a shorter record.
  for (std::size_t n = 0; n < good.size(); ++n) {
    skin::Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(skin::parseVersion(cut), skin::FormatError) << n;
  }
}

}  // namespace
