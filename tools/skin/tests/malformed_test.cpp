// Malformed modules: every one gives a FormatError that says what and where,
// and none makes the reader or a rule crash (run this binary under ASan and
// UBSan to see the second half).
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "damaged_headers.h"
#include "module_builder.h"
#include "skin/verify.h"
#include "skin/version.h"

namespace {

using skin::test::get32;
using skin::test::ModuleLayout;
using skin::test::ModuleSpec;
using skin::test::put32;
using skin::test::smallSpec;

// Reads the bytes in the default mode and returns the FormatError text, or "<no error>" when
// reading succeeds, so a failed find in a test prints what actually happened.
std::string formatError(skin::Bytes b) {
  try {
    skin::Module m(std::move(b));
  } catch (const skin::FormatError& e) {
    return e.what();
  }
  return "<no error>";
}

// Reading a module and running every rule on it, the way `skin verify` does;
// only FormatError may escape.
void readAndVerify(skin::Bytes b) {
  // verify and parseVersion run inside the same try, so a FormatError from any of them is
  // swallowed; any other exception escapes and fails the test.
  try {
    skin::Module m(std::move(b));
    (void)skin::verify(m);
    // Only when the lookup of id 1 with kRtVersion finds something are its bytes, as left by the
    // damage, passed to parseVersion.
    if (auto v = m.findId(1, skin::kRtVersion)) (void)skin::parseVersion(v->bytes());
  } catch (const skin::FormatError&) {
  }
}

// Every prefix from 0 bytes up to one byte short of the full module must be refused; the full
// length is the good module itself and is not tried.
TEST(Malformed, TruncatedAtEveryOffset) {
  const skin::Bytes good = skin::test::buildModule(smallSpec());
  for (std::size_t n = 0; n < good.size(); ++n) {
    skin::Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(skin::Module m(std::move(cut)), skin::FormatError) << "cut at " << n;
  }
}

TEST(Malformed, GarbageIsNotAPeFile) {
  // The fixed seed makes the 200 random files the same on every run, so a failure reproduces.
  std::mt19937 rng(7);
  struct Case {
    const char* what;
    skin::Bytes bytes;
    const char* says;
  } cases[] = {
      {"empty", {}, "not a PE file"},
      {"text", skin::test::bytesOf("hello, this is not a library at all, honest. padding....."),
       "not a PE file"},
      {"MZ only", skin::test::bytesOf("MZ"), "too short"},
  };
  for (const auto& c : cases) {
    const std::string e = formatError(c.bytes);
    EXPECT_NE(e.find(c.says), std::string::npos) << c.what << ": " << e;
  }
  for (int i = 0; i < 200; ++i) {
    // Sizes run from 64 to 4159 bytes, so the field at 0x3C always fits; sizes 64 to 68 are too
    // small for the signature write below.
    skin::Bytes b(64 + rng() % 4096);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    b[0] = 'M';
    b[1] = 'Z';
    // Odd iterations point the header offset at 0x40, and those with i % 4 == 1 also write the
    // "PE\0\0" signature there, so the reader gets past the signature check and into random header
    // fields.
    if (i % 2) put32(b, 0x3C, 0x40);
    if (i % 4 == 1 && b.size() > 0x44) {
      b[0x40] = 'P';
      b[0x41] = 'E';
      b[0x42] = 0;
      b[0x43] = 0;
    }
    EXPECT_THROW(skin::Module m(b), skin::FormatError);
  }
}

// The header fields of damaged_headers.h, the broken corpus's table.
TEST(Malformed, HeaderFieldsPointingOutsideTheFile) {
  ModuleLayout L;
  const skin::Bytes good = skin::test::buildModule(smallSpec(), &L);
  // Each recipe patches a fresh copy of the good module at offsets taken from the layout, and its
  // says text must appear in the message; d.file labels the failure.
  for (const skin::test::DamagedHeader& d : skin::test::damagedHeaders()) {
    skin::Bytes b = good;
    d.damage(b, L);
    const std::string e = formatError(b);
    EXPECT_NE(e.find(d.says), std::string::npos) << d.file << ": " << e;
  }
}

TEST(Malformed, ResourceTreeLoopsDepthAndBadOffsets) {
  ModuleLayout L;
  const skin::Bytes good = skin::test::buildModule(smallSpec(), &L);
  // Directories: root, the name directories of 16 and 23, then the
  // language directories (16/1, then the three names of 23).
  ASSERT_EQ(L.directoryOffsets.size(), 1u + 2 + 4);
  // In sorted order the names of 23 are IMG/TAB01.GIF, JS/COMMON.JS, MAIN.HTM, so lang23a is
  // TAB01.GIF's language directory and lang23b is COMMON.JS's, as the expected messages show.
  const std::uint32_t root = L.directoryOffsets[0];
  const std::uint32_t names23 = L.directoryOffsets[2];
  const std::uint32_t lang23a = L.directoryOffsets[4];
  const std::uint32_t lang23b = L.directoryOffsets[5];
  // Directory entries store offsets relative to the start of the resource section, not file
  // offsets.
  auto rel = [&](std::uint32_t fileOffset) { return fileOffset - L.rsrcOffset; };
  // Returns a copy of the good module with one little-endian 32-bit value overwritten.
  auto with = [&](std::size_t at, std::uint32_t v) {
    skin::Bytes b = good;
    put32(b, at, v);
    return b;
  };
  const std::uint32_t firstEntry = L.firstDataEntryOffset;
  // A directory header is 16 bytes and each entry 8 (name or id, then offset), so +16+4 is the
  // first entry's offset field and +12 covers both 16-bit counts; 0x80000000 marks a subdirectory,
  // and 0x80000000 alone points at the root.
  struct Case {
    const char* what;
    skin::Bytes bytes;
    const char* says;
  } cases[] = {
      {"name points back at the root", with(names23 + 16 + 4, 0x80000000u | rel(root)),
       "loops: 23/EN_US/IMG/TAB01.GIF refers back"},
      {"type points at the root", with(root + 16 + 4, 0x80000000u), "loops: type 16 refers back"},
      {"language points at its own directory", with(lang23a + 16 + 4, 0x80000000u | rel(lang23a)),
       "loops"},
      {"language points at another directory", with(lang23a + 16 + 4, 0x80000000u | rel(lang23b)),
       "deeper than three levels: 23/EN_US/IMG/TAB01.GIF/1042 points"},
      {"two names share a directory", with(names23 + 16 + 8 + 4, 0x80000000u | rel(lang23a)),
       "(23/EN_US/JS/COMMON.JS) is reached a second time"},
      {"name points at a data entry", with(names23 + 16 + 4, rel(firstEntry)),
       "too shallow: 23/EN_US/IMG/TAB01.GIF points"},
      {"subdirectory outside", with(root + 16 + 4, 0x80FFFFF0u), "outside"},
      {"data entry outside", with(lang23a + 16 + 4, 0x00FFFFF0u),
       "data entry of 23/EN_US/IMG/TAB01.GIF/1042"},
      {"name string outside", with(names23 + 16, 0x80FFFFF0u), "outside"},
      {"entry count", with(names23 + 12, 0xFFFFFFFFu), "entries of type 23"},
      {"data RVA outside", with(firstEntry, 0x7FFF0000u), "does not lie within"},
      {"data RVA outside, named", with(firstEntry, 0x7FFF0000u), "data of resource 16/1/1042"},
      {"data size too large", with(firstEntry + 4, 0x10000000u), "does not lie within"},
      {"data size wraps", with(firstEntry + 4, 0xFFFFFFFFu), "does not lie within"},
      {"id beyond 16 bits", with(root + 16, 0x00010017u),
       "in root resource directory exceeds 16 bits"},
  };
  // Each case must name what went wrong and where; the text is matched as a substring of the
  // message.
  for (const auto& c : cases) {
    const std::string e = formatError(c.bytes);
    EXPECT_NE(e.find(c.says), std::string::npos) << c.what << ": " << e;
  }
}

TEST(Malformed, SharedNameStringsCannotBalloonTheTree) {
  // Many names whose entries all point at the first name's string: a file
  // of a few kilobytes that would otherwise read as far more text.
  ModuleSpec s;
  // Without a version resource, type 23 is the only type, so directoryOffsets[1] is its name
  // directory.
  s.version.reset();
  for (int i = 0; i < 200; ++i) s.html("EN_US/P" + std::to_string(1000 + i) + ".HTM", "");
  ModuleLayout L;
  skin::Bytes b = skin::test::buildModule(s, &L);
  const std::uint32_t names = L.directoryOffsets[1];
  const std::uint32_t first = get32(b, names + 16);
  // Every one of the 200 name entries, 8 bytes apart after the header, now holds the first name's
  // string offset.
  for (int i = 0; i < 200; ++i) put32(b, names + 16 + 8 * i, first);
  EXPECT_NO_THROW(skin::Module m(b));  // 200 short names fit
  // Make the shared string long: its length field claims the rest of the
  // directory, so 200 copies cannot fit.
  const std::uint32_t str = L.rsrcOffset + (first & 0x7FFFFFFFu);
  // room is how many UTF-16 units fit between the length field and the section end; for a string
  // at relative offset 0x1000 in a 0x2000-byte section, (0x2000 - 0x1000 - 2) / 2 = 2047, so one
  // copy fits but 200 do not.
  const std::uint32_t room = (L.rsrcSize - (first & 0x7FFFFFFFu) - 2) / 2;
  b[str] = static_cast<std::uint8_t>(room);
  b[str + 1] = static_cast<std::uint8_t>(room >> 8);
  EXPECT_NE(formatError(b).find("more text than"), std::string::npos) << formatError(b);
}

TEST(Malformed, RandomDamageNeverCrashesReaderOrRules) {
  const skin::Bytes good = skin::test::buildModule(smallSpec());
  std::mt19937 rng(2026);
  for (int i = 0; i < 2000; ++i) {
    skin::Bytes b = good;
    // Each of the 2000 copies gets 1 to 8 damaged bytes; about a third of them are set to 0xFF,
    // which tends to turn counts and offsets into large values.
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < flips; ++k) {
      const std::size_t at = rng() % b.size();
      b[at] = (rng() % 3 == 0) ? 0xFF : static_cast<std::uint8_t>(rng());
    }
    readAndVerify(std::move(b));
  }
}

TEST(Malformed, RandomDamageToTheVersionRecordNeverCrashes) {
  const skin::Bytes good = skin::test::versionRecord();
  std::mt19937 rng(11);
  for (int i = 0; i < 1000; ++i) {
    // Only the version record is damaged; it is then wrapped in a freshly built module, so the
    // damage reaches parseVersion instead of being stopped by the resource tree.
    skin::Bytes b = good;
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < flips; ++k) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
    ModuleSpec s;
    s.version = b;
    readAndVerify(skin::test::buildModule(s));
  }
}

TEST(Malformed, ATolerantReadListsWhatItCanAndNotesTheRest) {
  ModuleLayout L;
  const skin::Bytes good = skin::test::buildModule(smallSpec(), &L);
  auto names = [](const skin::Module& m) {
    std::vector<std::string> out;
    // Labels each resource as "type/name" from the string forms of its type and name.
    for (const auto& r : m.resources()) out.push_back(r.type->str() + "/" + r.name->str());
    return out;
  };
  // The language directory of the first name of type 23.
  const std::uint32_t lang23a = L.directoryOffsets[4];
  struct Case {
    const char* what;
    std::function<void(skin::Bytes&)> damage;
    std::size_t listed;
    const char* says;
  } cases[] = {
      {"one data entry outside", [&](skin::Bytes& b) { put32(b, lang23a + 16 + 4, 0x00FFFFF0u); },
       3, "outside"},
      {"one name loops",
       [&](skin::Bytes& b) { put32(b, L.directoryOffsets[2] + 16 + 4, 0x80000000u); }, 3, "loops"},
      {"cut in the middle of the data",
       [&](skin::Bytes& b) { b.resize(L.rsrcOffset + L.rsrcSize - 40); }, 2, "outside"},
  };
  for (const auto& c : cases) {
    skin::Bytes b = good;
    c.damage(b);
    // Strict reading must refuse the same bytes that tolerant reading lists with problems noted.
    EXPECT_THROW(skin::Module(b, skin::Reading::strict), skin::FormatError) << c.what;
    skin::Module m(b, skin::Reading::tolerant);
    EXPECT_EQ(m.resources().size(), c.listed) << c.what;
    ASSERT_FALSE(m.problems().empty()) << c.what;
    EXPECT_NE(m.problems().front().find(c.says), std::string::npos)
        << c.what << ": " << m.problems().front();
  }
  // The undamaged module lists all four resources and notes no problem.
  EXPECT_EQ(names(skin::Module(good, skin::Reading::tolerant)).size(), 4u);
  EXPECT_TRUE(skin::Module(good, skin::Reading::tolerant).problems().empty());
  // Nothing to list: refused in either way, the cut said first.
  skin::Bytes cut(good.begin(), good.begin() + 0x400);
  try {
    skin::Module m(cut, skin::Reading::tolerant);
    FAIL();
  } catch (const skin::FormatError& e) {
    EXPECT_EQ(std::string(e.what()).find("section '.text' raw data"), 0u) << e.what();
  }
}

TEST(Malformed, OverlappingDirectoriesCannotBalloonTheTree) {
  // Language directories 8 bytes apart, each claiming entries over the
  // others: every one is read once, yet together they would declare far
  // more entries than the section holds.
  ModuleSpec s;
  s.version.reset();
  for (int i = 0; i < 40; ++i) s.html("EN_US/P" + std::to_string(1000 + i) + ".HTM", "");
  ModuleLayout L;
  skin::Bytes b = skin::test::buildModule(s, &L);
  const std::uint32_t names = L.directoryOffsets[1];
  // With only type 23 present, index 2 is the language directory of the first of the 40 names.
  const std::uint32_t firstLang = L.directoryOffsets[2];
  for (int i = 0; i < 40; ++i) {
    const std::uint32_t dir = firstLang + 8 * static_cast<std::uint32_t>(i);
    // Name i's subdirectory starts 8 bytes after name i-1's, so each directory's entries overlap
    // the next ones' headers.
    put32(b, names + 16 + 8 * i + 4, 0x80000000u | (dir - L.rsrcOffset));
  }
  // at + 16 <= end keeps every patched header, and the count field at +12, inside the section.
  for (std::uint32_t at = firstLang; at + 16 <= L.rsrcOffset + L.rsrcSize; at += 8)
    put32(b, at + 12, 0x00400000u);  // 0 named, 64 ids at each possible header
  const std::string e = formatError(b);
  // Either message is accepted: the reader may meet the entry budget or an entry pointing past the
  // section first.
  EXPECT_TRUE(e.find("more entries than") != std::string::npos ||
              e.find("outside") != std::string::npos)
      << e;
  skin::Module m(b, skin::Reading::tolerant);
  // Even tolerantly, fewer resources are listed than one per 8 bytes of the section.
  EXPECT_LT(m.resources().size(), L.rsrcSize / 8);
}

}  // namespace
