#include "skin/resources.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "module_builder.h"

namespace {

using skin::test::ModuleSpec;
using skin::test::named;

std::string text(std::span<const std::uint8_t> b) {
  return std::string(b.begin(), b.end());
}

// A name looked up in the HTML type, and the text it must find.
struct LookupCase {
  const char* name;
  const char* want;  // nullptr: not found
};

template <std::size_t N>
void expectLookups(const skin::Module& m, const LookupCase (&cases)[N]) {
  for (const auto& c : cases) {
    auto r = m.find(c.name);
    if (!c.want) {
      EXPECT_FALSE(r) << c.name;
    } else {
      ASSERT_TRUE(r) << c.name;
      EXPECT_EQ(text(r->bytes()), c.want) << c.name;
    }
  }
}

TEST(ResourceTree, ReadsTypesNamesLanguagesAndBytesInFileOrder) {
  ModuleSpec spec;
  spec.html("EN_US/MAIN.HTM", "main").html("EN_US/JS/COMMON.JS", "common");
  spec.add({skin::test::id(23), named("KO_KR/MAIN.HTM"), 1033, 1252, skin::test::bytesOf("en")});
  skin::Module m(skin::test::buildModule(spec));
  const auto& tree = m.tree();
  ASSERT_EQ(tree.types.size(), 2u);
  EXPECT_EQ(tree.namedCount, 0);
  EXPECT_EQ(tree.types[0].id.str(), "16");
  EXPECT_EQ(tree.types[1].id.str(), "23");
  const auto& html = tree.types[1];
  EXPECT_EQ(html.namedCount, 3);
  std::vector<std::string> names;
  for (const auto& n : html.names) names.push_back(n.id.str());
  EXPECT_EQ(names,
            (std::vector<std::string>{"EN_US/JS/COMMON.JS", "EN_US/MAIN.HTM", "KO_KR/MAIN.HTM"}));
  const auto& ko = html.names[2].langs.at(0);
  EXPECT_EQ(ko.id.id, 1033);
  EXPECT_EQ(ko.data.codepage, 1252u);
  EXPECT_EQ(text(ko.data.bytes), "en");
  auto all = m.resources();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].type->id, 16);
  EXPECT_EQ(text(all[2].bytes()), "main");
}

TEST(ResourceTree, EmptyResourceDirectoryGivesAnEmptyTree) {
  ModuleSpec spec;
  spec.version.reset();
  skin::Module m(skin::test::buildModule(spec));
  EXPECT_TRUE(m.tree().types.empty());
  EXPECT_FALSE(m.find("EN_US/MAIN.HTM"));
}

TEST(ResId, StrTurnsUtf16IntoUtf8) {
  EXPECT_EQ(skin::test::id(23).str(), "23");
  EXPECT_EQ(named("EN_US/MAIN.HTM").str(), "EN_US/MAIN.HTM");
  EXPECT_EQ(skin::test::named16(u"\u00E9\U0001F600").str(), "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(skin::test::named16(std::u16string(1, char16_t(0xD800)) + u"A").str(),
            "\xEF\xBF\xBD"
            "A");
}

TEST(Lookup, IgnoresCaseAndLanguageAsTheLoaderDoes) {
  ModuleSpec spec;
  spec.html("EN_US/JS/COMMON.JS", "en").html("JP_JP/JS/COMMON.JS", "jp");
  spec.add({skin::test::id(23), named("EN_US/MAIN.HTM"), 1033, 0, skin::test::bytesOf("main")});
  skin::Module m(skin::test::buildModule(spec));
  const LookupCase cases[] = {
      {"EN_US/JS/COMMON.JS", "en"},     {"en_us/js/common.js", "en"},
      {"En_Us/Js/Common.Js", "en"},     {"jp_jp/js/common.js", "jp"},
      {"en_us/main.htm", "main"},       {"EN_US/JS/COMMON", nullptr},
      {"EN_US/JS/COMMON.JS ", nullptr}, {"", nullptr},
      {"KO_KR/JS/COMMON.JS", nullptr},
  };
  expectLookups(m, cases);
  EXPECT_FALSE(m.find("EN_US/MAIN.HTM", 16));
  ASSERT_TRUE(m.findId(1, skin::kRtVersion));
  EXPECT_EQ(m.findId(1, skin::kRtVersion)->lang->id.id, skin::kLangKorean);
  EXPECT_FALSE(m.findId(2, skin::kRtVersion));
}

TEST(Lookup, ComparesCodeUnitsNotCaseFoldedText) {
  // '_' (0x5F) sorts after the upper-case letters but before the lower-case
  // ones: by code units "BTNA" < "BTN_BG", while a lower-case-folded order
  // would say the opposite. The tree is sorted by code units and the key is
  // upper-cased before the search, so both are found.
  ModuleSpec spec;
  spec.html("EN_US/IMG/BTN81_N.GIF", "a")
      .html("EN_US/IMG/BTN81_N_02.GIF", "b")
      .html("EN_US/IMG/BTN_BG.GIF", "c")
      .html("EN_US/IMG/BTNA.GIF", "d");
  skin::Module m(skin::test::buildModule(spec));
  for (const char* n : {"en_us/img/btn81_n.gif", "en_us/img/btn81_n_02.gif", "en_us/img/btn_bg.gif",
                        "en_us/img/btna.gif"})
    EXPECT_TRUE(m.find(n)) << n;
}

TEST(Lookup, NamesBeyondAsciiAreComparedAsUtf16) {
  // Only ASCII letters are upper-cased; other characters are compared as
  // UTF-16 code units, a malformed byte as U+FFFD, and a name that is a
  // prefix of another is a name of its own.
  ModuleSpec spec;
  auto add = [&](std::u16string name, const char* body) {
    spec.add({skin::test::id(23), skin::test::named16(std::move(name)), 1042, 0,
              skin::test::bytesOf(body)});
  };
  add(u"EN_US/\u00E9T\u00C9.HTM", "e");
  add(u"EN_US/\U0001F600.HTM", "smile");
  add(u"EN_US/\uFFFD.HTM", "bad");
  add(u"EN_US/A", "a");
  add(u"EN_US/A.HTM", "a.htm");
  add(u"EN_US/\u00E0", "a-grave");
  skin::Module m(skin::test::buildModule(spec));
  const LookupCase cases[] = {
      {"EN_US/\xC3\xA9T\xC3\x89.HTM", "e"},
      {"en_us/\xC3\xA9t\xC3\x89.htm", "e"},
      {"EN_US/\xC3\x89T\xC3\x89.HTM", nullptr},  // no case folding beyond ASCII
      {"en_us/\xF0\x9F\x98\x80.htm", "smile"},
      {"EN_US/\xFF.HTM", "bad"},
      {"EN_US/\xEF\xBF\xBD.HTM", "bad"},
      {"en_us/a", "a"},
      {"en_us/a.htm", "a.htm"},
      {"en_us/a.h", nullptr},
      {"en_us/\xC3\xA0", "a-grave"},
      {"en_us/\xC3\xA0x", nullptr},
      {"EN_US/", nullptr},
  };
  expectLookups(m, cases);
}

TEST(Lookup, AMisSortedDirectoryLosesNamesAsUnderWindows) {
  ModuleSpec spec;
  spec.sortTree = false;
  // Written in descending order: a binary search for the first or last
  // name goes the wrong way and misses it.
  const char* names[] = {"EN_US/E.HTM", "EN_US/D.HTM", "EN_US/C.HTM", "EN_US/B.HTM", "EN_US/A.HTM"};
  for (const char* n : names) spec.html(n, n);
  skin::Module m(skin::test::buildModule(spec));
  ASSERT_EQ(m.resources().size(), 6u);  // the reader itself sees them all
  EXPECT_TRUE(m.find("EN_US/C.HTM"));   // the middle one is hit first
  EXPECT_FALSE(m.find("EN_US/A.HTM"));
  EXPECT_FALSE(m.find("EN_US/E.HTM"));
}

TEST(Lookup, NamesAfterTheIdsAreNotFound) {
  ModuleSpec spec;
  spec.sortTree = false;
  spec.add({skin::test::id(23), skin::test::id(5), 1042, 0, skin::test::bytesOf("five")});
  spec.html("EN_US/MAIN.HTM", "main");
  skin::Module m(skin::test::buildModule(spec));
  // The header counts one name and one id, but the name stands second.
  EXPECT_FALSE(m.find("EN_US/MAIN.HTM"));
  EXPECT_FALSE(m.findId(5, 23));
}

TEST(ResolveReference, ResolvesAgainstTheReferrersFolder) {
  struct Case {
    const char* referrer;
    const char* ref;
    const char* want;  // nullptr: refused
  } cases[] = {
      {"EN_US/APPVIEW.HTM", "js/common.js", "EN_US/js/common.js"},
      {"EN_US/APPVIEW.HTM", "appadd.htm", "EN_US/appadd.htm"},
      {"JP_JP/APPVIEW.HTM", "appadd.htm", "JP_JP/appadd.htm"},
      {"PT_BR/STYLE/STYLE.CSS", "../img/tab01.gif", "PT_BR/img/tab01.gif"},
      {"EN_US/MAIN.HTM", "./img/./btn_close.gif", "EN_US/img/btn_close.gif"},
      {"EN_US/MAIN.HTM", "js/common.js?v=1#top", "EN_US/js/common.js"},
      {"EN_US/MAIN.HTM", "../KO_KR/MAIN.HTM", "KO_KR/MAIN.HTM"},
      {"EN_US/STYLE/STYLE.CSS", "../../x.htm", "x.htm"},
      {"MAIN.HTM", "img/a.gif", "img/a.gif"},
      {"EN_US/MAIN.HTM", "", "EN_US/MAIN.HTM"},
      // Climbing above the module's root.
      {"EN_US/MAIN.HTM", "../../x.htm", nullptr},
      {"EN_US/STYLE/STYLE.CSS", "../../../img/a.gif", nullptr},
      {"MAIN.HTM", "../a.htm", nullptr},
      // Absolute references.
      {"EN_US/MAIN.HTM", "/EN_US/MAIN.HTM", nullptr},
      {"EN_US/MAIN.HTM", "\\EN_US\\MAIN.HTM", nullptr},
      {"EN_US/MAIN.HTM", "about:blank", nullptr},
      {"EN_US/MAIN.HTM", "res://VDSkin.dll/23/EN_US/MAIN.HTM", nullptr},
      {"EN_US/MAIN.HTM", "http://example.com/x.js", nullptr},
      {"EN_US/MAIN.HTM", "C:/x.htm", nullptr},
  };
  for (const auto& c : cases) {
    auto got = skin::resolveReference(c.referrer, c.ref);
    if (!c.want)
      EXPECT_FALSE(got) << c.referrer << " + " << c.ref << " gave " << got.value_or("");
    else
      EXPECT_EQ(got.value_or("<refused>"), c.want) << c.referrer << " + " << c.ref;
  }
}

TEST(ResolveReference, ResolvedNamesAreFoundIgnoringCase) {
  ModuleSpec spec;
  spec.html("EN_US/JS/COMMON.JS", "c").html("PT_BR/IMG/TAB01.GIF", skin::test::tinyGif());
  skin::Module m(skin::test::buildModule(spec));
  EXPECT_TRUE(m.find(*skin::resolveReference("EN_US/APPVIEW.HTM", "js/common.js")));
  EXPECT_TRUE(m.find(*skin::resolveReference("PT_BR/STYLE/STYLE.CSS", "../img/tab01.gif")));
  EXPECT_FALSE(m.find(*skin::resolveReference("EN_US/STYLE/STYLE.CSS", "../img/tab01.gif")));
}

}  // namespace
