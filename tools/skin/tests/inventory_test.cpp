// The inventory as other programs read it (skin inventory --json), what it
// shares between folders, and the one file-name rule.
#include "skin/inventory.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "run_skin.h"
#include "skin/layout.h"

namespace inv = skin::inventory;
using Json = nlohmann::json;

namespace {

TEST(InventoryShare, OneCopyOnlyWhereEveryHolderHasTheSameBytes) {
  const struct {
    const char* path;
    bool shared;
  } cases[] = {
      {"JS/COMMON.JS", true},         // AAAAA
      {"IMG/BTN170_N.GIF", true},     // -A--A: two folders, the same bytes
      {"IMG/EN_TAB04_ON.GIF", true},  // AA--A
      {"JS/APPADD.JS", false},        // AA*AA: JP_JP has its own
      {"IMG/TAB04.GIF", false},       // AABBC: two groups
      {"JS/STRING_EUC.JS", false},    // --*--: one folder
      {"IMG/TAB01_2.GIF", false},     // -A---: one folder
      {"MAIN.HTM", false},            // *****
  };
  for (const auto& c : cases) EXPECT_EQ(inv::isShared(*inv::find(c.path)), c.shared) << c.path;
}

// Every script is the same in all five folders except the catalogue, the
// main window's script, the security level script (EN_US and PT_BR alike)
// and the add program rule script (JP_JP's window height), so the page
// scripts to come are kept once wherever they can be.
TEST(InventoryShare, ScriptsDifferOnlyWhereTheLocalesNeedIt) {
  for (const inv::FileSpec& f : inv::files()) {
    if (inv::kindName(f) != "script") continue;
    std::string_view p = f.path;
    if (p == "JS/STRING.JS" || p == "JS/MAIN.JS")
      EXPECT_EQ(f.sharing, "*****") << p;
    else if (p == "JS/SECVIEW.JS")
      EXPECT_EQ(f.sharing, "A*BBA");
    else if (p == "JS/APPADD.JS")
      EXPECT_EQ(f.sharing, "AA*AA");
    else if (p == "JS/STRING_EUC.JS" || p == "JS/STRING_JIS.JS")
      EXPECT_EQ(f.sharing, "--*--") << p;
    else
      EXPECT_TRUE(inv::isShared(f) && f.sharing == "AAAAA") << p << " " << f.sharing;
  }
}

TEST(InventoryEncoding, FolderSetsAndTheFilesWithTheirOwn) {
  const struct {
    const char* locale;
    const char* path;
    const char* charset;
  } cases[] = {
      {"EN_US", "MAIN.HTM", "ascii"},
      {"EN_US", "STYLE/STYLE.CSS", "euc-kr"},
      {"ES_LA", "JS/COMMON.JS", "windows-1252"},
      {"JP_JP", "JS/STRING_JIS.JS", "shift_jis"},
      {"JP_JP", "STYLE/STYLE.CSS", "utf-8-bom"},
      {"JP_JP", "STYLE/STYLE_BACK.CSS", "euc-jp"},
      {"KO_KR", "IMG/BTN_SEARCH.GIF", "binary"},
      {"PT_BR", "JS/NOT_LISTED.JS", "windows-1252"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(inv::charsetId(inv::encodingOf(*inv::localeIndex(c.locale), c.path).charset),
              c.charset)
        << c.locale << "/" << c.path;
  EXPECT_FALSE(inv::encodingOf(0, "STYLE/STYLE.CSS").onlyWord.empty());
  EXPECT_TRUE(inv::encodingOf(3, "STYLE/STYLE.CSS").onlyWord.empty());
}

TEST(InventoryNames, OneRuleForStagingAndVerify) {
  const struct {
    const char* sub;
    const char* name;
    const char* says;  // "" for a good name
  } cases[] = {
      {"", "MAIN.HTM", ""},
      {"IMG", "BTN81_N_02.GIF", ""},
      {"JS", "STRING_EUC.JS", ""},
      {"STYLE", "STYLE.CSS", ""},
      {"IMG", "A-B.GIF", "holds '-'"},
      {"", "My.HTM", "not upper case (the resource name would be MY.HTM)"},
      {"JS", "A B.JS", "a space"},
      {"JS", "\xc3\x89.JS", "a non-ASCII character"},
      {"JS", "A\x01.JS", "a control character"},
      {"JS", ".JS", "must be NAME.JS"},
      {"JS", "A.JS.JS", "must be NAME.JS"},
      {"IMG", "A.PNG", "must be NAME.GIF"},
      {"", "A.JS", "a file in the locale folder must be NAME.HTM"},
      {"", "README", "must be NAME.HTM"},
      {"CSS", "A.CSS", "not one of the subfolders"},
  };
  for (const auto& c : cases) {
    std::string why = inv::fileNameProblem(c.sub, c.name);
    if (!*c.says)
      EXPECT_EQ(why, "") << c.name;
    else
      EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
  }
}

// The JSON other programs read (the browser tests, the preview shell), as
// `skin inventory --json` prints it, read by a JSON parser we did not write:
// its shape, and known entries of each part.
TEST(InventoryJson, HasTheShapeAndTheKnownEntries) {
  const skin::test::Result r = skin::test::runSkin({"inventory", "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(r.out.ends_with("}\n")) << "one line of JSON and its newline";
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
  EXPECT_EQ(r.out, inv::toJson() + "\n");
  const Json d = Json::parse(r.out);

  auto keys = [](const Json& o) {
    std::set<std::string> out;
    for (const auto& [k, v] : o.items()) out.insert(k);
    return out;
  };
  using Keys = std::set<std::string>;
  ASSERT_TRUE(d.is_object());
  EXPECT_EQ(keys(d), (Keys{"locales", "sharedSource", "files", "layout"}));
  EXPECT_EQ(d["sharedSource"], "SHARED");

  // Locales: in folder order, each with its sets and its file count.
  ASSERT_EQ(d["locales"].size(), inv::kLocaleCount);
  for (std::size_t li = 0; li < inv::kLocaleCount; ++li) {
    const Json& l = d["locales"][li];
    EXPECT_EQ(keys(l), (Keys{"name", "charset", "declared", "count"})) << l;
    EXPECT_EQ(l["name"], inv::kLocales[li]);
    EXPECT_EQ(l["count"], inv::resourceNames(inv::kLocales[li]).size());
  }
  EXPECT_EQ(d["locales"][0]["charset"], "ascii");
  EXPECT_EQ(d["locales"][2]["name"], "JP_JP");
  EXPECT_EQ(d["locales"][2]["charset"], "euc-jp");

  // Files: every file once, in ascending path order, each with the folders
  // that hold it; images with their sizes, other files without.
  const Json& files = d["files"];
  ASSERT_EQ(files.size(), inv::files().size());
  std::map<std::string, const Json*> byPath;
  std::string last;
  for (const Json& f : files) {
    EXPECT_EQ(keys(f), (Keys{"path", "kind", "sharing", "shared", "catalogue", "in"})) << f;
    const std::string path = f["path"];
    EXPECT_LT(last, path);
    last = path;
    byPath[path] = &f;
    const Keys inKeys = f["kind"] == "image" ? Keys{"charset", "named", "width", "height"}
                                             : Keys{"charset", "named"};
    for (const auto& [locale, in] : f["in"].items())
      EXPECT_EQ(keys(in), inKeys) << path << " in " << locale;
  }
  ASSERT_TRUE(byPath.count("JS/COMMON.JS") && byPath.count("IMG/TAB01.GIF") &&
              byPath.count("JS/STRING_EUC.JS") && byPath.count("MAIN.HTM"));
  const Json& common = *byPath["JS/COMMON.JS"];
  EXPECT_EQ(common["kind"], "script");
  EXPECT_EQ(common["sharing"], "AAAAA");
  EXPECT_EQ(common["shared"], true);
  EXPECT_EQ(common["catalogue"], false);
  EXPECT_EQ(keys(common["in"]), (Keys{"EN_US", "ES_LA", "JP_JP", "KO_KR", "PT_BR"}));
  const Json& tab = *byPath["IMG/TAB01.GIF"];
  EXPECT_EQ(tab["kind"], "image");
  EXPECT_EQ(tab["sharing"], "ABCCD");
  EXPECT_EQ(tab["shared"], false);
  EXPECT_EQ(tab["in"]["EN_US"]["charset"], "binary");
  EXPECT_EQ(tab["in"]["EN_US"]["width"], 96);
  EXPECT_EQ(tab["in"]["EN_US"]["height"], 25);
  EXPECT_EQ(tab["in"]["PT_BR"]["width"], 54);
  const Json& euc = *byPath["JS/STRING_EUC.JS"];
  EXPECT_EQ(euc["catalogue"], true);
  EXPECT_EQ(keys(euc["in"]), (Keys{"JP_JP"}));
  EXPECT_EQ(euc["in"]["JP_JP"]["charset"], "euc-jp");
  EXPECT_EQ((*byPath["MAIN.HTM"])["kind"], "page");
  EXPECT_EQ((*byPath["MAIN.HTM"])["sharing"], "*****");

  // The layout table: every value, each with a value for every locale.
  const Json& layout = d["layout"];
  ASSERT_EQ(layout.size(), skin::layout::values().size());
  for (const Json& v : layout) {
    EXPECT_EQ(keys(v), (Keys{"page", "what", "where", "name", "attribute", "values"})) << v;
    EXPECT_EQ(keys(v["values"]), (Keys{"EN_US", "ES_LA", "JP_JP", "KO_KR", "PT_BR"})) << v;
  }
  const Json& size = layout[0];
  EXPECT_EQ(size["page"], "MAIN.HTM");
  EXPECT_EQ(size["where"], "SetWindowSize");
  EXPECT_EQ(size["values"]["EN_US"], Json::parse("[504, 450]"));
  EXPECT_EQ(size["values"]["JP_JP"], Json::parse("[504, 457]"));
}

TEST(InventoryCommand, PrintsTheLocaleListAndRefusesUnknownOptions) {
  auto run = [](std::vector<std::string> args) {
    args.insert(args.begin(), "inventory");
    const skin::test::Result r = skin::test::runSkin(args);
    return std::make_pair(r.code, r.out);
  };
  EXPECT_EQ(run({"--locales"}),
            std::make_pair(0, std::string("EN_US\nES_LA\nJP_JP\nKO_KR\nPT_BR\n")));
  auto table = run({});
  EXPECT_EQ(table.first, 0);
  EXPECT_NE(table.second.find("JS/COMMON.JS"), std::string::npos);
  EXPECT_EQ(run({"--bogus"}).first, 2);
  EXPECT_EQ(run({"--json", "--locales"}).first, 2);
}

}  // namespace
