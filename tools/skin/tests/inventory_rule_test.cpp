// The inventory table and the rules that check a module against it:
// inventory (exact set of files), image_size, identical_copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "module_builder.h"
#include "skin/inventory.h"
#include "skin/io.h"
#include "skin/verify.h"

namespace {

namespace inv = skin::inventory;
using skin::Bytes;
using Files = std::map<std::string, Bytes>;

// ---- The table itself ----

TEST(Inventory, FolderCountsAsTheModuleCarriesThem) {
  // Per-folder file totals and counts by upper-case extension; JP_JP has more scripts and sheets
  // than the others, and the image counts differ in every folder.
  struct Want {
    std::string_view locale;
    std::size_t files, pages, scripts, sheets, images;
  };
  // In each row the four kinds add up to the total (EN_US 14 + 17 + 1 + 84 = 116), so every name
  // ends in one of the four extensions.
  const Want wants[] = {{"EN_US", 116, 14, 17, 1, 84},
                        {"ES_LA", 122, 14, 17, 1, 90},
                        {"JP_JP", 112, 14, 19, 2, 77},
                        {"KO_KR", 109, 14, 17, 1, 77},
                        {"PT_BR", 121, 14, 17, 1, 89}};
  for (const Want& w : wants) {
    SCOPED_TRACE(std::string(w.locale));
    auto names = inv::resourceNames(w.locale);
    auto count = [&](std::string_view suffix) {
      return std::count_if(names.begin(), names.end(),
                           [&](const std::string& n) { return n.ends_with(suffix); });
    };
    EXPECT_EQ(names.size(), w.files);
    EXPECT_EQ(std::size_t(count(".HTM")), w.pages);
    EXPECT_EQ(std::size_t(count(".JS")), w.scripts);
    EXPECT_EQ(std::size_t(count(".CSS")), w.sheets);
    EXPECT_EQ(std::size_t(count(".GIF")), w.images);
  }
  // With no locale, the names of all five folders together: 116 + 122 + 112 + 109 + 121 = 580,
  // sorted and with no duplicate, since each name starts with its folder.
  auto all = inv::resourceNames();
  EXPECT_EQ(all.size(), 580u);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
}

// A nonzero width and height are recorded exactly where an image is present, and every member of
// an identical-copies group must record the size of the group's first folder, since the same bytes
// give the same logical screen.
TEST(Inventory, SizesExactlyWhereAFolderHoldsAnImageAndSharedCopiesAgree) {
  for (const inv::FileSpec& f : inv::files()) {
    SCOPED_TRACE(std::string(f.path));
    // sharing holds one character per locale, in kLocales order.
    ASSERT_EQ(f.sharing.size(), inv::kLocaleCount);
    for (std::size_t li = 0; li < inv::kLocaleCount; ++li) {
      bool sized = f.size[li].width && f.size[li].height;
      EXPECT_EQ(sized, f.isImage() && f.present(li)) << inv::kLocales[li];
    }
    for (const auto& group : inv::identicalGroups(f))
      for (std::size_t li : group) EXPECT_EQ(f.size[li], f.size[group.front()]);
  }
}

// imageSize gives a size only for an image present in the named folder; an absent image, a
// non-image and an unknown folder all give nullopt, and the same path can have a different size in
// each folder.
TEST(Inventory, LooksUpSizesAndNames) {
  struct Case {
    std::string_view locale, path;
    std::optional<inv::Size> size;
  };
  const Case cases[] = {
      {"EN_US", "IMG/TAB01.GIF", inv::Size{96, 25}},
      {"ES_LA", "IMG/TAB01.GIF", inv::Size{77, 25}},
      {"JP_JP", "IMG/TAB02.GIF", inv::Size{110, 24}},
      {"PT_BR", "IMG/TAB02_ON.GIF", inv::Size{94, 26}},
      {"EN_US", "IMG/EN_TAB04.GIF", inv::Size{92, 25}},
      {"PT_BR", "IMG/EN_TAB04.GIF", inv::Size{43, 25}},
      {"KO_KR", "IMG/EN_TAB01.GIF", std::nullopt},  // not in KO_KR
      {"EN_US", "IMG/BTN170_N.GIF", std::nullopt},  // ES_LA and PT_BR only
      {"EN_US", "JS/COMMON.JS", std::nullopt},      // not an image
      {"XX_YY", "IMG/TAB01.GIF", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + "/" + std::string(c.path));
    EXPECT_EQ(inv::imageSize(c.locale, c.path), c.size);
  }
  // splitName needs a locale folder, in its exact upper-case spelling, as the first part; a bare
  // name or a lower-case folder gives nothing.
  auto split = inv::splitName("JP_JP/JS/STRING_EUC.JS");
  ASSERT_TRUE(split);
  EXPECT_EQ(inv::kLocales[split->locale], "JP_JP");
  EXPECT_EQ(split->path, "JS/STRING_EUC.JS");
  EXPECT_FALSE(inv::splitName("MAIN.HTM"));
  EXPECT_FALSE(inv::splitName("en_us/MAIN.HTM"));
}

// identicalGroups lists, in folder order, groups of two or more folders that must hold the same
// bytes; with TAB04's sharing AABBC that is {0,1} and {2,3}, PT_BR's lone C forming none.
// drawGroups also gives each folder with its own copy as a group of one.
TEST(Inventory, GroupsOfIdenticalCopies) {
  using G = std::vector<std::vector<std::size_t>>;
  // EN_US 0, ES_LA 1, JP_JP 2, KO_KR 3, PT_BR 4.
  EXPECT_EQ(inv::identicalGroups(*inv::find("JS/COMMON.JS")), (G{{0, 1, 2, 3, 4}}));
  EXPECT_EQ(inv::identicalGroups(*inv::find("JS/STRING.JS")), G{});
  EXPECT_EQ(inv::identicalGroups(*inv::find("JS/SECVIEW.JS")), (G{{0, 4}, {2, 3}}));
  EXPECT_EQ(inv::identicalGroups(*inv::find("JS/APPADD.JS")), (G{{0, 1, 3, 4}}));
  EXPECT_EQ(inv::identicalGroups(*inv::find("IMG/TAB04.GIF")), (G{{0, 1}, {2, 3}}));
  EXPECT_EQ(inv::identicalGroups(*inv::find("IMG/BTN_SEARCH.GIF")), (G{{0, 1, 4}}));
  EXPECT_EQ(inv::drawGroups(*inv::find("IMG/BTN_SEARCH.GIF")), (G{{0, 1, 4}, {2}, {3}}));
  EXPECT_EQ(inv::drawGroups(*inv::find("IMG/TAB05.GIF")), (G{{4}}));
}

// ---- The rules ----

const std::vector<std::string> kRules = {"inventory", "image_size", "identical_copies"};

// Every file of the inventory: the committed images, and for each text file
// one placeholder that is the same in every folder.
const Files& baseline() {
  // Built once on first call; each case copies it before changing anything. Text files all get one
  // placeholder so their identical-copies groups agree.
  static const Files files = [] {
    Files out;
    for (const std::string& name : inv::resourceNames()) {
      if (name.ends_with(".GIF")) {
        // A shared image is kept once, in SHARED.
        const std::string_view path = inv::splitName(name)->path;
        // An image whose holders all carry the same bytes is read from SHARED/ and its path,
        // otherwise from the folder's own copy, so the size and copy rules see the committed
        // bytes.
        const bool shared = inv::isShared(*inv::find(path));
        out[name] = skin::readFile(std::filesystem::path(SKIN_SOURCE_DIR) /
                                   (shared ? "SHARED/" + std::string(path) : name));
      } else
        out[name] = skin::test::bytesOf("text\r\n");
    }
    return out;
  }();
  return files;
}

// Packs every file as an HTML resource under its own name and runs only the three rules under
// test, so findings of other rules never mix in.
std::vector<skin::Finding> check(const Files& files) {
  skin::test::ModuleSpec spec;
  for (const auto& [name, bytes] : files) spec.html(name, bytes);
  skin::Module m(skin::test::buildModule(spec));
  return skin::verify(m, kRules);
}

// A GIF89a file whose logical screen is w x h (one 1 x 1 image inside).
Bytes gif(unsigned w, unsigned h) {
  // After the six-byte signature, width and then height go in as two bytes each, low byte first:
  // gif(94, 25) stores 94, 0, 25, 0. Values above 65535 lose their high bits.
  Bytes b = skin::test::bytesOf("GIF89a");
  b.insert(b.end(), {std::uint8_t(w),
                     std::uint8_t(w >> 8),
                     std::uint8_t(h),
                     std::uint8_t(h >> 8),
                     0x80,
                     0,
                     0,
                     0,
                     0,
                     0,
                     255,
                     255,
                     255,  // two-colour table
                     0x2C,
                     0,
                     0,
                     0,
                     0,
                     1,
                     0,
                     1,
                     0,
                     0,  // image descriptor
                     2,
                     2,
                     0x44,
                     0x01,
                     0,
                     0x3B});
  return b;
}

// The baseline must give no finding; each one found fails on its own, naming its rule, resource
// and message.
TEST(InventoryRules, TheCommittedImagesAndAFullSetOfNamesPass) {
  auto findings = check(baseline());
  for (const auto& f : findings) ADD_FAILURE() << f.rule << " " << f.resource << ": " << f.message;
}

// messagePart need only appear somewhere in the finding's message.
struct Expect {
  std::string rule, resource, messagePart;
};

struct BreakCase {
  const char* what;
  std::function<void(Files&)> change;
  std::vector<Expect> expect;  // exactly these findings
};

// Each case starts from a fresh copy of the baseline and must give exactly its listed findings.
// The truncated BLANK.GIF gives two: the size rule cannot read it, and the copy no longer matches
// ES_LA's.
TEST(InventoryRules, EachFaultGivesItsFinding) {
  const BreakCase cases[] = {
      {"a script missing",
       [](Files& f) { f.erase("ES_LA/JS/COMMON.JS"); },
       {{"inventory", "ES_LA/JS/COMMON.JS", "missing"}}},
      {"a per-locale image missing",
       [](Files& f) { f.erase("KO_KR/IMG/TAB04.GIF"); },
       {{"inventory", "KO_KR/IMG/TAB04.GIF", "missing"}}},
      {"the JP_JP extra sheet missing",
       [](Files& f) { f.erase("JP_JP/STYLE/STYLE_BACK.CSS"); },
       {{"inventory", "JP_JP/STYLE/STYLE_BACK.CSS", "missing"}}},
      {"a file no folder has",
       [](Files& f) { f["EN_US/IMG/EXTRA.GIF"] = gif(1, 1); },
       {{"inventory", "EN_US/IMG/EXTRA.GIF", "not in the inventory of EN_US"}}},
      {"a file of another folder: English tabs in JP_JP",
       [](Files& f) { f["JP_JP/IMG/EN_TAB01.GIF"] = f.at("EN_US/IMG/EN_TAB01.GIF"); },
       {{"inventory", "JP_JP/IMG/EN_TAB01.GIF", "not in the inventory of JP_JP"}}},
      {"the JP_JP catalogue variant in KO_KR",
       [](Files& f) { f["KO_KR/JS/STRING_EUC.JS"] = skin::test::bytesOf("x\r\n"); },
       {{"inventory", "KO_KR/JS/STRING_EUC.JS", "not in the inventory of KO_KR"}}},
      {"a folder that is no locale",
       [](Files& f) { f["FR_FR/MAIN.HTM"] = skin::test::bytesOf("x\r\n"); },
       {{"inventory", "FR_FR/MAIN.HTM", "not in any locale folder"}}},
      {"a name in lower case instead of upper case",
       [](Files& f) {
         // The lower-case name is absent from the inventory and the upper-case one is now missing,
         // yet exactly one finding is expected, naming the right spelling, so a name wrong only in
         // case is not also reported as missing.
         f["EN_US/js/common.js"] = f.at("EN_US/JS/COMMON.JS");
         f.erase("EN_US/JS/COMMON.JS");
       },
       {{"inventory", "EN_US/js/common.js", "named EN_US/JS/COMMON.JS"}}},
      {"an image of the wrong size for its folder",
       [](Files& f) { f["ES_LA/IMG/TAB01.GIF"] = f.at("EN_US/IMG/TAB01.GIF"); },
       {{"image_size", "ES_LA/IMG/TAB01.GIF",
         "logical screen 96 x 25, the inventory gives 77 x 25"}}},
      {"an image one pixel too low",
       [](Files& f) { f["PT_BR/IMG/TAB02_ON.GIF"] = gif(94, 25); },
       {{"image_size", "PT_BR/IMG/TAB02_ON.GIF", "94 x 25, the inventory gives 94 x 26"}}},
      {"a truncated image",
       [](Files& f) { f["EN_US/IMG/BLANK.GIF"].pop_back(); },
       {{"image_size", "EN_US/IMG/BLANK.GIF", "truncated"},
        // BLANK.GIF is the same in every folder.
        {"identical_copies", "EN_US/IMG/BLANK.GIF", "differs from ES_LA/IMG/BLANK.GIF"}}},
      {"a shared script that differs in one folder",
       [](Files& f) { f["PT_BR/JS/COMMON.JS"] = skin::test::bytesOf("text \r\n"); },
       {{"identical_copies", "PT_BR/JS/COMMON.JS", "differs from EN_US/JS/COMMON.JS"}}},
      {"the security level script of PT_BR differs from EN_US, KO_KR's from JP_JP's",
       [](Files& f) {
         // Both get the same new bytes, yet each is reported against the first folder of its own
         // group, EN_US for {0,4} and JP_JP for {2,3}.
         f["PT_BR/JS/SECVIEW.JS"] = skin::test::bytesOf("other\r\n");
         f["KO_KR/JS/SECVIEW.JS"] = skin::test::bytesOf("other\r\n");
       },
       {{"identical_copies", "PT_BR/JS/SECVIEW.JS", "differs from EN_US/JS/SECVIEW.JS"},
        {"identical_copies", "KO_KR/JS/SECVIEW.JS", "differs from JP_JP/JS/SECVIEW.JS"}}},
      {"ES_LA's TAB04.GIF is not the EN_US one",
       [](Files& f) { f["ES_LA/IMG/TAB04.GIF"] = gif(74, 25); },
       {{"identical_copies", "ES_LA/IMG/TAB04.GIF", "differs from EN_US/IMG/TAB04.GIF"}}},
      {"KO_KR tab face differs from JP_JP's",
       [](Files& f) { f["KO_KR/IMG/TAB01.GIF"] = gif(110, 25); },
       {{"identical_copies", "KO_KR/IMG/TAB01.GIF", "differs from JP_JP/IMG/TAB01.GIF"}}},
      {"files that may differ do: catalogues, sheets, pages, JP_JP scripts, captions",
       [](Files& f) {
         // These are entries the inventory lets differ: STRING.JS and MAIN.JS are "*****", JP_JP's
         // APPADD.JS is the "*" of AA*AA and ES_LA's SECVIEW.JS the "*" of A*BBA.
         for (auto n : {"EN_US/JS/STRING.JS", "KO_KR/JS/MAIN.JS", "JP_JP/JS/APPADD.JS",
                        "ES_LA/JS/SECVIEW.JS", "PT_BR/STYLE/STYLE.CSS", "ES_LA/MAIN.HTM"})
           f[n] = skin::test::bytesOf(std::string(n) + "\r\n");
         // JP_JP's BTN_SEARCH.GIF is a group of one and PT_BR's TAB01.GIF is the lone D of ABCCD;
         // the sizes given are the ones the inventory records there, so the size rule stays quiet
         // too.
         f["JP_JP/IMG/BTN_SEARCH.GIF"] = gif(81, 21);
         f["PT_BR/IMG/TAB01.GIF"] = gif(54, 25);
       },
       {}},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.what);
    Files files = baseline();
    c.change(files);
    auto findings = check(files);
    for (const Expect& e : c.expect) {
      // A finding must match rule and resource exactly and contain the message part; the first
      // match is erased, so one finding cannot satisfy two expectations, and whatever is left over
      // is unexpected.
      auto it = std::find_if(findings.begin(), findings.end(), [&](const skin::Finding& f) {
        return f.rule == e.rule && f.resource == e.resource &&
               f.message.find(e.messagePart) != std::string::npos;
      });
      if (it == findings.end())
        ADD_FAILURE() << "no finding " << e.rule << " " << e.resource << " ~ " << e.messagePart;
      else
        findings.erase(it);
    }
    for (const auto& f : findings)
      ADD_FAILURE() << "unexpected: " << f.rule << " " << f.resource << ": " << f.message;
  }
}

// With only EN_US/MAIN.HTM present, each other of the 580 names is missing: 579 findings, all from
// the inventory rule, the other two rules adding none.
TEST(InventoryRules, AnEmptyFolderSetReportsEveryName) {
  Files files;
  files["EN_US/MAIN.HTM"] = skin::test::bytesOf("x\r\n");
  auto findings = check(files);
  EXPECT_EQ(findings.size(), 579u);
  for (const auto& f : findings) {
    EXPECT_EQ(f.rule, "inventory");
    EXPECT_NE(f.message.find("missing"), std::string::npos);
  }
}

}  // namespace
