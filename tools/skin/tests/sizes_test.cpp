// The least bytes a PE file needs for a module's content, part by part, and
// the bytes the module spends, on small modules whose figures are worked out
// by hand below.
#include "skin/sizes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "module_builder.h"
#include "run_skin.h"
#include "temp_dir.h"

namespace {

using skin::test::ModuleSpec;

// Two pages (5 and 8 bytes) and the version record; the builder's image has
// a 6-byte entry point in .text, KERNEL32.dll's one function
// "ImportedFunction" in .rdata and a 12-byte .reloc.
ModuleSpec twoPages() {
  ModuleSpec s;
  s.html("EN_US/A.HTM", "abcde").html("EN_US/B.GIF", "01234567");
  return s;
}

const std::uint64_t kVersion = skin::test::versionRecord().size();
std::uint64_t pad4(std::uint64_t n) {
  return (4 - n % 4) % 4;
}

struct Case {
  const char* what;
  ModuleSpec spec;
  std::map<std::string, std::uint64_t> least;  // the parts checked
};

std::vector<Case> cases() {
  std::vector<Case> out;
  {
    // Imports: descriptor and terminator 40, lookup and address tables 2 x 16,
    // hint/name 2 + 16 + 1 -> 20, "KERNEL32.dll" 13: 105, padded to 108.
    out.push_back({"two pages, an import, relocations",
                   twoPages(),
                   {{"DOS header", 64},
                    {"PE signature and file header", 24},
                    {"optional header", 112 + 8 * 6},  // up to the base relocations
                    {"section headers", 40 * 2},       // code; everything else read-only
                    {"resource directory tables", 16 * (1 + 2 + 3)},
                    {"resource directory entries", 8 * (2 + 3 + 3)},
                    {"name strings", 2 * (2 + 2 * 11)},
                    {"resource data entries", 16 * 3},
                    {"resource data", 13},
                    {"version record", kVersion},
                    {"alignment of data", 3 + pad4(kVersion) + 3},
                    {"code", 6},
                    {"writable data", 0},
                    {"imports", 105},
                    {"base relocations", 12}}});
  }
  {
    // A name under two types is one string; a type name is a string too.
    ModuleSpec s;
    s.version.reset();
    s.imports.clear();
    s.relocations = false;
    s.html("EN_US/A.HTM", "abcd");
    s.add({skin::test::named("X"), skin::test::named("EN_US/A.HTM"), skin::kLangKorean, 0,
           skin::test::bytesOf("abcdefgh")});
    out.push_back({"one name under two types, no imports",
                   s,
                   {{"optional header", 112 + 8 * 3},  // up to the resource directory
                    {"resource directory tables", 16 * (1 + 2 + 2)},
                    {"resource directory entries", 8 * (2 + 2 + 2)},
                    {"name strings", (2 + 2 * 11) + (2 + 2 * 1)},
                    {"resource data", 12},
                    {"version record", 0},
                    {"alignment of data", 0},
                    {"imports", 0},
                    {"base relocations", 0}}});
  }
  {
    ModuleSpec s = twoPages();
    s.pe32 = true;
    // 32-bit thunks: lookup and address tables 2 x 8, descriptors 40: 89, padded to 92.
    out.push_back({"a PE32 image",
                   s,
                   {{"optional header", 96 + 8 * 6},
                    {"imports", 89},
                    {"alignment of data", 3 + pad4(kVersion) + 3}}});
  }
  return out;
}

TEST(Sizes, TheLeastForTheContentPartByPart) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const skin::Module m(skin::test::buildModule(c.spec));
    const skin::SizeBudget b = skin::sizeBudget(m);
    for (const auto& [part, bytes] : c.least) EXPECT_EQ(b.least(part), bytes) << part;

    // Both sides add up; the least is whole file-aligned blocks and no more
    // than the module.
    std::uint64_t least = 0, spent = 0;
    for (const auto& p : b.minimum) least += p.bytes;
    for (const auto& p : b.module) spent += p.bytes;
    EXPECT_EQ(least, b.minimumTotal);
    EXPECT_EQ(spent, b.fileSize);
    EXPECT_EQ(b.minimumTotal % skin::SizeBudget::kFileAlignment, 0u);
    EXPECT_LE(b.minimumTotal, b.fileSize);
  }
}

std::string dataNote(const skin::SizeBudget& b) {
  for (const auto& p : b.minimum)
    if (p.part == "resource data") return p.note;
  return "";
}

TEST(Sizes, EqualContentsCountOnceAndTheSavingIsSaid) {
  // A and B hold the same five bytes, C their first three (a prefix is a
  // content of its own). The builder stores each resource apart; the least
  // stores the five bytes once.
  ModuleSpec s;
  s.html("EN_US/A.HTM", "abcde").html("EN_US/B.HTM", "abcde").html("EN_US/C.HTM", "abc");
  const skin::Module m(skin::test::buildModule(s));
  const skin::SizeBudget b = skin::sizeBudget(m);
  const std::map<std::string, std::uint64_t> least = {
      {"resource directory tables", 16 * (1 + 2 + 4)},
      {"resource directory entries", 8 * (2 + 4 + 4)},
      {"name strings", 3 * (2 + 2 * 11)},
      {"resource data entries", 16 * 4},  // every resource keeps its entry
      {"resource data", 5 + 3},
      {"version record", kVersion},
      {"alignment of data", 3 + 1 + pad4(kVersion) + 3},  // "abcde", "abc", ..., the imports' 105
  };
  for (const auto& [part, bytes] : least) EXPECT_EQ(b.least(part), bytes) << part;
  EXPECT_EQ(b.sharing.contents, 3u);  // "abcde", "abc", the version record
  EXPECT_EQ(b.sharing.reusing, 1u);   // B
  EXPECT_EQ(b.sharing.bytes, 13u + kVersion);
  EXPECT_EQ(b.sharing.saved, 5u);
  EXPECT_NE(dataNote(b).find("3 resources, 2 distinct contents, each stored once"),
            std::string::npos);

  skin::test::TempDir dir;
  const auto bytes = skin::test::buildModule(s);
  dir.write("m.dll", std::string(bytes.begin(), bytes.end()));
  auto r = skin::test::runSkin({"ls", (dir.path / "m.dll").string(), "--sizes"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string want =
      "shared content: 1 of 4 resources hold bytes an earlier one holds; stored once, " +
      std::to_string(8 + kVersion) + " of " + std::to_string(13 + kVersion) +
      " bytes suffice (5 saved)\n";
  EXPECT_NE(r.out.find(want), std::string::npos) << r.out;
  r = skin::test::runSkin({"ls", (dir.path / "m.dll").string(), "--sizes", "--json"});
  EXPECT_NE(r.out.find("\"sharing\": {\"contents\":3,\"reusing\":1,\"bytes\":" +
                       std::to_string(13 + kVersion) + ",\"saved\":5}"),
            std::string::npos)
      << r.out;
}

TEST(Sizes, TheModuleSideNamesEachSectionAndTheHeaders) {
  const skin::Module m(skin::test::buildModule(twoPages()));
  const skin::SizeBudget b = skin::sizeBudget(m);
  std::vector<std::string> parts;
  for (const auto& p : b.module) parts.push_back(p.part);
  EXPECT_EQ(parts, (std::vector<std::string>{"headers", "section .text", "section .rdata",
                                             "section .rsrc", "section .reloc"}));
  EXPECT_EQ(b.module[0].bytes, 0x400u);
  EXPECT_EQ(b.module[1].note, "content 6");
  // The resource section's note: the tree's least is its tables, names, data entries and
  // DWORD-aligned data.
  const std::uint64_t tree = 16 * 6 + 8 * 8 + 48 + 16 * 3 + 16 + kVersion + pad4(kVersion);
  EXPECT_NE(b.module[3].note.find(", the resource tree at least " + std::to_string(tree)),
            std::string::npos)
      << b.module[3].note;
}

TEST(Sizes, ASignatureCountsAsItIsOnBothSides) {
  // A 16-byte certificate table appended and named by the security directory
  // (a file offset, not an address): the least keeps it, the module spends it.
  skin::Bytes b = skin::test::buildModule(twoPages());
  const std::uint32_t at = static_cast<std::uint32_t>(b.size());
  b.resize(b.size() + 16, 0xAB);
  const std::size_t entry = (b[0x3C] | (b[0x3D] << 8)) + 24 + 112 + 8 * 4;
  for (int i = 0; i < 4; ++i) {
    b[entry + i] = static_cast<std::uint8_t>(at >> (8 * i));
    b[entry + 4 + i] = static_cast<std::uint8_t>(16 >> (8 * i));
  }
  const skin::Module m(b);
  const skin::SizeBudget budget = skin::sizeBudget(m);
  EXPECT_EQ(budget.least("signature"), 16u);
  EXPECT_EQ(budget.module.back().part, "signature");
  EXPECT_EQ(budget.module.back().bytes, 16u);
  std::uint64_t spent = 0;
  for (const auto& p : budget.module) spent += p.bytes;
  EXPECT_EQ(spent, b.size());
  EXPECT_EQ(budget.minimumTotal % skin::SizeBudget::kFileAlignment, 16u);
}

TEST(Sizes, LsPrintsThemForPeopleAndAsJson) {
  skin::test::TempDir dir;
  const auto bytes = skin::test::buildModule(twoPages());
  dir.write("m.dll", std::string(bytes.begin(), bytes.end()));
  const std::string path = (dir.path / "m.dll").string();

  auto r = skin::test::runSkin({"ls", path, "--sizes"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("least for this content:\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  name strings                           48  2 names\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("this module:\n  headers                              1024"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("over the least: "), std::string::npos) << r.out;

  r = skin::test::runSkin({"ls", path, "--sizes", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("{\"part\":\"name strings\",\"bytes\":48,\"note\":\"2 names\"}"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"size\": " + std::to_string(bytes.size())), std::string::npos) << r.out;
}

}  // namespace
