// The inventory as other programs read it (skin inventory --json), what it
// shares between folders, and the one file-name rule.
#include "skin/inventory.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "run_skin.h"
#include "skin/layout.h"

namespace inv = skin::inventory;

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

// The JSON other programs read: checked by a JSON reader against the
// inventory's own functions.
TEST(InventoryJson, DescribesEveryFileAsTheInventoryDoes) {
  const std::string json = inv::toJson() + "\n";  // as the command prints it
  const std::string file = ::testing::TempDir() + "inventory_test.json";
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(json.data(), 1, json.size(), f);
  std::fclose(f);

  // What the JSON must say, written out by the inventory itself.
  std::string want = "{";
  want += "\"locales\":[";
  for (std::size_t li = 0; li < inv::kLocaleCount; ++li)
    want += std::string(li ? "," : "") + "[\"" + std::string(inv::kLocales[li]) + "\",\"" +
            std::string(inv::charsetId(inv::folderCharset(li))) + "\",\"" +
            std::string(inv::declaredCharset(li)) + "\"," +
            std::to_string(inv::resourceNames(inv::kLocales[li]).size()) + "]";
  want += "],\"files\":[";
  bool first = true;
  for (const inv::FileSpec& s : inv::files()) {
    want += std::string(first ? "" : ",") + "[\"" + std::string(s.path) + "\",\"" +
            std::string(inv::kindName(s)) + "\",\"" + std::string(s.sharing) + "\"," +
            (inv::isShared(s) ? "true" : "false") + "," +
            (inv::isCatalogue(s.path) ? "true" : "false") + ",{";
    first = false;
    bool firstIn = true;
    for (std::size_t li = 0; li < inv::kLocaleCount; ++li) {
      if (!s.present(li)) continue;
      want += std::string(firstIn ? "" : ",") + "\"" + std::string(inv::kLocales[li]) + "\":[\"" +
              std::string(inv::charsetId(inv::encodingOf(li, s.path).charset)) + "\"";
      want += inv::namedByNothing(li, s.path) ? ",false" : ",true";
      if (s.isImage())
        want += "," + std::to_string(s.size[li].width) + "," + std::to_string(s.size[li].height);
      want += "]";
      firstIn = false;
    }
    want += "}]";
  }
  // The layout table, its values as the literals the table writes.
  want += "],\"layout\":[";
  first = true;
  for (const skin::layout::Value& v : skin::layout::values()) {
    want += std::string(first ? "" : ",") + "[\"" + std::string(v.page) + "\",\"" +
            std::string(v.what) + "\",\"" + std::string(skin::layout::whereName(v.where)) +
            "\",\"" + std::string(v.name) + "\",\"" + std::string(v.attribute) + "\",{";
    first = false;
    for (std::size_t li = 0; li < inv::kLocaleCount; ++li)
      want += std::string(li ? "," : "") + "\"" + std::string(inv::kLocales[li]) +
              "\":" + std::string(v.wanted[li]);
    want += "}]";
  }
  want += "]}";
  const std::string wantFile = ::testing::TempDir() + "inventory_test.want";
  f = std::fopen(wantFile.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(want.data(), 1, want.size(), f);
  std::fclose(f);

  // Reads the JSON, checks its shape strictly, and flattens it to the
  // form above.
  const char* script = R"(
import json, sys
d = json.load(open(sys.argv[1]))
assert set(d) == {"locales", "sharedSource", "files", "layout"}, d.keys()
assert d["sharedSource"] == "SHARED"
out = {"locales": [], "files": [], "layout": []}
for l in d["locales"]:
    assert set(l) == {"name", "charset", "declared", "count"}, l
    out["locales"].append([l["name"], l["charset"], l["declared"], l["count"]])
for f in d["files"]:
    assert set(f) == {"path", "kind", "sharing", "shared", "catalogue", "in"}, f
    ins = {}
    for loc, v in f["in"].items():
        keys = {"charset", "named", "width", "height"} if f["kind"] == "image" else {"charset", "named"}
        assert set(v) == keys, (f["path"], v)
        ins[loc] = [v["charset"], v["named"]] + ([v["width"], v["height"]] if f["kind"] == "image" else [])
    out["files"].append([f["path"], f["kind"], f["sharing"], f["shared"], f["catalogue"], ins])
for v in d["layout"]:
    assert set(v) == {"page", "what", "where", "name", "attribute", "values"}, v
    assert list(v["values"]) == [l["name"] for l in d["locales"]], v
    out["layout"].append([v["page"], v["what"], v["where"], v["name"], v["attribute"], v["values"]])
got = json.dumps(out, separators=(",", ":"))
want = json.dumps(json.load(open(sys.argv[2])), separators=(",", ":"))
if got != want:
    i = next(i for i in range(min(len(got), len(want))) if got[i] != want[i])
    sys.exit("differs at %d: %s | %s" % (i, got[i-60:i+60], want[i-60:i+60]))
)";
  const std::string py = ::testing::TempDir() + "inventory_test.py";
  f = std::fopen(py.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fputs(script, f);
  std::fclose(f);
  const std::string cmd = "/usr/bin/python3 " + py + " " + file + " " + wantFile;
  int st = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);

  // The command prints the same text.
  const std::string cli = std::string(SKIN_BINARY) + " inventory --json | cmp -s - " + file;
  st = std::system(cli.c_str());
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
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
