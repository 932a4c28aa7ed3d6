// The corpus of broken modules in tests/corpus/broken: each file is made
// here from the in-memory builder and a few patched bytes (the recipes
// below), kept in the repository so that fuzzers can start from it, and run
// through the real `skin ls`, `skin verify` and `skin version`: the exit code
// is the one expected, the message is one clear line naming the file, the
// output holds no raw control characters, and nothing crashes.
//
// After changing a recipe or the builder, write the files again with
//   SKIN_WRITE_CORPUS=1 build/host/skin_tests --gtest_filter='BrokenCorpus.*'
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "damaged_headers.h"
#include "module_builder.h"
#include "run_skin.h"

namespace fs = std::filesystem;

namespace {

using skin::Bytes;
using skin::test::get32;
using skin::test::ModuleLayout;
using skin::test::ModuleSpec;
using skin::test::put16;
using skin::test::put32;
using skin::test::smallSpec;

// A good small module and where its parts are, for recipes to patch.
struct Base {
  Bytes bytes;
  ModuleLayout at;
  std::size_t opt() const { return at.optionalHeaderOffset; }
  // Section headers: 0 .text, 1 .rdata, 2 .rsrc, 3 .reloc.
  std::size_t section(unsigned i) const { return at.sectionTableOffset + 40 * i; }
  std::uint32_t rel(std::uint32_t fileOffset) const { return fileOffset - at.rsrcOffset; }
};

Base base(const ModuleSpec& s = smallSpec()) {
  Base b;
  b.bytes = skin::test::buildModule(s, &b.at);
  return b;
}

Bytes patched(std::function<void(Base&)> f, const ModuleSpec& s = smallSpec()) {
  Base b = base(s);
  f(b);
  return b.bytes;
}

Bytes cut(std::size_t n) {
  Bytes b = base().bytes;
  b.resize(std::min(n, b.size()));
  return b;
}

struct Recipe {
  const char* file;  // in tests/corpus/broken
  std::function<Bytes()> make;
  int ls, verify, version;  // expected exit codes
  const char* says;         // in the first message of `skin verify` (or of ls, when it is 0/1)
};

// Exit codes: 2 for a file that cannot be read whole (ls lists what it can),
// 1 from verify for a module that reads but breaks a rule, 0 for a listing
// that is whole.
std::vector<Recipe> recipes() {
  constexpr std::uint32_t kDir = 0x80000000u;
  std::vector<Recipe> r = {
      // Not a module at all.
      {"empty.dll", [] { return Bytes{}; }, 2, 2, 2, "not a PE file"},
      {"text.dll", [] { return skin::test::bytesOf("this is a text file, not a library\n"); }, 2, 2,
       2, "not a PE file"},
      {"mz-only.dll", [] { return skin::test::bytesOf("MZ"); }, 2, 2, 2, "too short"},
      {"cut-in-dos-header.dll", [] { return cut(40); }, 2, 2, 2, "too short"},
      {"cut-in-section-table.dll", [] { return cut(base().at.sectionTableOffset + 60); }, 2, 2, 2,
       "section table"},
      // Cut short: the headers read, the sections do not.
      {"cut-after-headers.dll", [] { return cut(0x400); }, 2, 2, 2, "outside the 1024-byte file"},
      {"cut-in-resources.dll",
       [] {
         const Base b = base();
         return cut(b.at.rsrcOffset + b.at.rsrcSize - 40);
       },
       2, 2, 2, "outside"},
      // The resource tree: loops, wraps, bad counts, names past the section.
      {"tree-name-loops-to-root.dll",
       [] {
         return patched([](Base& b) {
           put32(b.bytes, b.at.directoryOffsets[2] + 16 + 4,
                 kDir | b.rel(b.at.directoryOffsets[0]));
         });
       },
       2, 2, 2, "loops"},
      {"tree-type-loops-to-root.dll",
       [] {
         return patched([](Base& b) { put32(b.bytes, b.at.directoryOffsets[0] + 16 + 4, kDir); });
       },
       2, 2, 2, "loops"},
      {"tree-language-loops-to-itself.dll",
       [] {
         return patched([](Base& b) {
           put32(b.bytes, b.at.directoryOffsets[4] + 16 + 4,
                 kDir | b.rel(b.at.directoryOffsets[4]));
         });
       },
       2, 2, 2, "loops"},
      {"tree-four-levels.dll",
       [] {
         return patched([](Base& b) {
           put32(b.bytes, b.at.directoryOffsets[4] + 16 + 4,
                 kDir | b.rel(b.at.directoryOffsets[5]));
         });
       },
       2, 2, 2, "deeper than three levels"},
      {"tree-shared-directory.dll",
       [] {
         return patched([](Base& b) {
           put32(b.bytes, b.at.directoryOffsets[2] + 16 + 8 + 4,
                 kDir | b.rel(b.at.directoryOffsets[4]));
         });
       },
       2, 2, 2, "second time"},
      {"tree-too-shallow.dll",
       [] {
         return patched([](Base& b) {
           put32(b.bytes, b.at.directoryOffsets[2] + 16 + 4, b.rel(b.at.firstDataEntryOffset));
         });
       },
       2, 2, 2, "too shallow"},
      {"tree-subdirectory-outside.dll",
       [] {
         return patched(
             [](Base& b) { put32(b.bytes, b.at.directoryOffsets[0] + 16 + 4, 0x80FFFFF0u); });
       },
       2, 2, 2, "outside"},
      {"tree-data-entry-outside.dll",
       [] {
         return patched(
             [](Base& b) { put32(b.bytes, b.at.directoryOffsets[4] + 16 + 4, 0x00FFFFF0u); });
       },
       2, 2, 2, "outside"},
      {"tree-name-outside.dll",
       [] {
         return patched(
             [](Base& b) { put32(b.bytes, b.at.directoryOffsets[2] + 16, 0x80FFFFF0u); });
       },
       2, 2, 2, "outside"},
      {"tree-name-length-past-section.dll",
       [] {
         return patched([](Base& b) {
           const std::uint32_t name = get32(b.bytes, b.at.directoryOffsets[2] + 16) & 0x7FFFFFFFu;
           put16(b.bytes, b.at.rsrcOffset + name, 0xFFFF);
         });
       },
       2, 2, 2, "outside"},
      {"tree-entry-count.dll",
       [] {
         return patched(
             [](Base& b) { put32(b.bytes, b.at.directoryOffsets[2] + 12, 0xFFFFFFFFu); });
       },
       2, 2, 2, "outside"},
      {"tree-data-rva-outside.dll",
       [] {
         return patched([](Base& b) { put32(b.bytes, b.at.firstDataEntryOffset, 0x7FFF0000u); });
       },
       2, 2, 2, "does not lie within"},
      {"tree-data-size-too-large.dll",
       [] {
         return patched(
             [](Base& b) { put32(b.bytes, b.at.firstDataEntryOffset + 4, 0x10000000u); });
       },
       2, 2, 2, "does not lie within"},
      {"tree-data-size-wraps.dll",
       [] {
         return patched(
             [](Base& b) { put32(b.bytes, b.at.firstDataEntryOffset + 4, 0xFFFFFFFFu); });
       },
       2, 2, 2, "does not lie within"},
      {"tree-id-beyond-16-bits.dll",
       [] {
         return patched(
             [](Base& b) { put32(b.bytes, b.at.directoryOffsets[0] + 16, 0x00010017u); });
       },
       2, 2, 2, "16 bits"},
      {"tree-shared-long-name.dll",
       [] {
         ModuleSpec s;
         s.version.reset();
         for (int i = 0; i < 60; ++i) s.html("EN_US/P" + std::to_string(1000 + i) + ".HTM", "");
         return patched(
             [](Base& b) {
               const std::uint32_t names = b.at.directoryOffsets[1];
               const std::uint32_t first = get32(b.bytes, names + 16);
               for (int i = 0; i < 60; ++i) put32(b.bytes, names + 16 + 8 * i, first);
               const std::uint32_t at = first & 0x7FFFFFFFu;
               put16(b.bytes, b.at.rsrcOffset + at,
                     static_cast<std::uint16_t>((b.at.rsrcSize - at - 2) / 2));
             },
             s);
       },
       2, 2, 2, "more text than"},
      // Readable modules that break a rule on the file's shape.
      {"sections-overlap-in-memory.dll",
       [] {
         return patched(
             [](Base& b) { put32(b.bytes, b.section(3) + 12, get32(b.bytes, b.section(2) + 12)); });
       },
       0, 1, 0, "overlaps section 4 '.reloc'"},
      {"text-at-rsrc-address.dll",
       [] {
         return patched(
             [](Base& b) { put32(b.bytes, b.section(0) + 12, get32(b.bytes, b.section(2) + 12)); });
       },
       0, 1, 0, "in memory"},
      {"sections-overlap-in-file.dll",
       [] {
         return patched(
             [](Base& b) { put32(b.bytes, b.section(3) + 20, get32(b.bytes, b.section(2) + 20)); });
       },
       0, 1, 0, "in the file"},
      {"entry-point-outside.dll",
       [] { return patched([](Base& b) { put32(b.bytes, b.opt() + 16, 0x7FFF0000); }); }, 0, 1, 0,
       "outside the file data of every section"},
      {"entry-point-in-data.dll",
       [] {
         return patched(
             [](Base& b) { put32(b.bytes, b.opt() + 16, get32(b.bytes, b.section(2) + 12)); });
       },
       0, 1, 0, "not executable"},
      // Hostile names: readable, listed escaped and shortened.
      {"name-control-characters.dll",
       [] {
         // An escape sequence that would set the terminal's title, line
         // ends, a NUL, DEL, the C1 CSI and a right-to-left override.
         const std::string name = std::string("EN_US/") + "\x1b]0;owned\x07" + "\n\r" +
                                  std::string(1, '\0') + "\x7f" + "\xc2\x9b" + "\xe2\x80\xae" +
                                  "X.HTM";
         ModuleSpec s = smallSpec();
         s.html(name, "x");
         return skin::test::buildModule(s);
       },
       0, 1, 0, "\\x1b]0;owned\\x07\\x0a\\x0d\\x00\\x7f\\u009B\\u202EX.HTM"},
      {"name-30000-characters.dll",
       [] {
         ModuleSpec s = smallSpec();
         s.html("EN_US/" + std::string(30000, 'A') + ".HTM", "x");
         return skin::test::buildModule(s);
       },
       0, 1, 0, "AAA...(30010 characters)"},
      // Version records: the module reads; verify reports the record, and
      // `skin version` refuses what it cannot parse.
      {"version-length-past-record.dll",
       [] {
         ModuleSpec s = smallSpec();
         Bytes v = skin::test::versionRecord();
         put16(v, 0, 0xFFF0);
         s.version = v;
         return skin::test::buildModule(s);
       },
       0, 1, 2, "version"},
      {"version-key-unterminated.dll",
       [] {
         ModuleSpec s = smallSpec();
         Bytes v = skin::test::versionRecord();
         v.resize(40);
         put16(v, 0, 40);
         for (std::size_t i = 6; i < 40; i += 2) put16(v, i, 'A');
         s.version = v;
         return skin::test::buildModule(s);
       },
       0, 1, 2, "version"},
      {"version-child-too-short.dll",
       [] {
         ModuleSpec s = smallSpec();
         Bytes v = skin::test::versionRecord();
         // The first child (after the key and the fixed part) claims 2 bytes.
         put16(v, 6 + 32 + 2 + 52, 2);
         s.version = v;
         return skin::test::buildModule(s);
       },
       0, 1, 2, "version"},
  };
  // Header fields damaged one at a time (the table malformed_test reads too).
  for (const skin::test::DamagedHeader& d : skin::test::damagedHeaders())
    r.push_back({d.file, [d] { return patched([d](Base& b) { d.damage(b.bytes, b.at); }); }, 2, 2,
                 2, d.says});
  return r;
}

using skin::test::Result;

class BrokenCorpus : public ::testing::Test {
 protected:
  static Result run(const std::vector<std::string>& args) { return skin::test::runSkin(args); }
  static fs::path dir() { return fs::path(SKIN_SOURCE_DIR) / "tests" / "corpus" / "broken"; }
};

// Raw control characters other than the line end (an escape sequence, a
// carriage return, a NUL) in what a command printed.
bool hasRawControl(const std::string& s) {
  for (unsigned char c : s)
    if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
  return false;
}

TEST_F(BrokenCorpus, FilesAreMadeByTheirRecipes) {
  const bool write = std::getenv("SKIN_WRITE_CORPUS") != nullptr;
  const auto all = recipes();
  EXPECT_GE(all.size(), 30u);
  std::set<std::string> names;
  for (const Recipe& r : all) {
    const Bytes b = r.make();
    EXPECT_LE(b.size(), 64u * 1024) << r.file;
    names.insert(r.file);
    if (write) {
      skin::writeFileAtomic(dir() / r.file, b);
      continue;
    }
    ASSERT_TRUE(fs::exists(dir() / r.file))
        << r.file << ": write the corpus (see the top of this file)";
    EXPECT_TRUE(skin::readFile(dir() / r.file) == b)
        << r.file << " differs from its recipe: write the corpus again (see the top of this file)";
  }
  // No file without a recipe.
  for (const auto& e : fs::directory_iterator(dir()))
    if (e.path().extension() == ".dll") {
      EXPECT_TRUE(names.count(e.path().filename().string())) << e.path() << " has no recipe";
    }
}

class BrokenModule : public BrokenCorpus, public ::testing::WithParamInterface<Recipe> {};

TEST_P(BrokenModule, GetsItsExitCodeAndOneClearMessage) {
  {
    const Recipe& rc = GetParam();
    const fs::path file = dir() / rc.file;
    const std::string f = file.string();
    // ls: a listing (possibly partial) on stdout, damage on stderr.
    Result ls = run({"ls", f});
    EXPECT_EQ(ls.code, rc.ls) << ls.err;
    EXPECT_FALSE(hasRawControl(ls.out) || hasRawControl(ls.err)) << ls.out << ls.err;
    EXPECT_LT(ls.out.size(), 4096u) << "a listing of a few resources";
    if (rc.ls == 2) {
      ASSERT_FALSE(ls.err.empty());
      std::istringstream lines(ls.err);
      for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("skin ls: " + f + ": ", 0), 0u) << line;
    } else {
      EXPECT_EQ(ls.err, "");
    }
    Result json = run({"ls", f, "--json"});
    EXPECT_EQ(json.code, rc.ls) << json.err;
    EXPECT_FALSE(hasRawControl(json.out)) << json.out;
    // The size budget reads only what the tolerant read could: same exit code.
    Result sizes = run({"ls", f, "--sizes"});
    EXPECT_EQ(sizes.code, rc.ls) << sizes.err;
    EXPECT_FALSE(hasRawControl(sizes.out)) << sizes.out;

    // verify: one line and no findings for a file it cannot read; findings
    // for a readable one.
    Result v = run({"verify", f});
    EXPECT_EQ(v.code, rc.verify) << v.out << v.err;
    EXPECT_FALSE(hasRawControl(v.out) || hasRawControl(v.err)) << v.out << v.err;
    if (rc.verify == 2) {
      EXPECT_EQ(v.out, "");
      EXPECT_EQ(std::count(v.err.begin(), v.err.end(), '\n'), 1) << v.err;
      EXPECT_EQ(v.err.rfind("skin verify: " + f + ": ", 0), 0u) << v.err;
      EXPECT_NE(v.err.find(rc.says), std::string::npos) << v.err;
    } else {
      EXPECT_NE(v.out.find(rc.says), std::string::npos) << v.out;
      EXPECT_LT(v.out.size(), 64u * 1024) << "findings stay short";
    }

    Result ver = run({"version", f});
    EXPECT_EQ(ver.code, rc.version) << ver.err;
    if (rc.version == 2) {
      EXPECT_EQ(std::count(ver.err.begin(), ver.err.end(), '\n'), 1) << ver.err;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, BrokenModule, ::testing::ValuesIn(recipes()),
                         [](const ::testing::TestParamInfo<Recipe>& info) {
                           std::string n = info.param.file;
                           n = n.substr(0, n.rfind('.'));
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
