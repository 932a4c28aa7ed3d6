// The reference graph: the `reachable` verify rule on small folders and on
// the module's own sources, and `skin refs`, which prints the graph.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "findings.h"
#include "module_builder.h"
#include "run_skin.h"
#include "skin/inventory.h"
#include "skin/stage.h"
#include "skin/verify.h"
#include "temp_dir.h"

namespace {

using skin::test::crlf;
using skin::test::findingLines;

using skin::test::ModuleSpec;

// Builds a module from the spec and runs only the named rules, by default just reachable.
std::vector<skin::Finding> check(const ModuleSpec& spec,
                                 std::vector<std::string> rules = {"reachable"}) {
  skin::Module m(skin::test::buildModule(spec));
  return skin::verify(m, rules);
}

// A small EN_US folder in which everything is reached: the main page with
// its script, sheet and an image; the main script naming a tab page; the
// tab page handing a dialog name to the host; the sheet naming a frame
// image; the log window with its dialog; one file the inventory lists as
// named by nothing. Text in LF; "GIF" stands for an image.
std::map<std::string, std::string> folder() {
  // References are written in lower case, relative to the referrer's folder, while resources are
  // upper case. The cases below still expect them to resolve: "img/img_fw.gif" in EN_US/MAIN.HTM
  // reaches EN_US/IMG/IMG_FW.GIF. The chain MAIN.HTM, JS/MAIN.JS, APPVIEW.HTM, JS/APPVIEW.JS,
  // APPADD.HTM, IMG/BTN_CLOSE.GIF is what the cases cut at different points.
  return {
      {"EN_US/MAIN.HTM",
       "<link rel=\"stylesheet\" href=\"style/style.css\">\n"
       "<script src=\"js/main.js\"></script>\n<img src=\"img/img_fw.gif\">\n"},
      {"EN_US/JS/MAIN.JS", "var g_menupage = [\"appview.htm\"];\n"},
      {"EN_US/STYLE/STYLE.CSS", ".top { background: url(../img/top_504.gif) }\n"},
      {"EN_US/APPVIEW.HTM", "<script src=\"js/appview.js\"></script>\n"},
      {"EN_US/JS/APPVIEW.JS", "g_ctrl.AppAddPage = \"appadd.htm\";\n"},
      {"EN_US/APPADD.HTM", "<img src=\"img/btn_close.gif\">\n"},
      {"EN_US/LOGVIEW.HTM", "<script>var p = \"logdetail.htm\";</script>\n"},
      {"EN_US/LOGDETAIL.HTM", "\n"},
      {"EN_US/IMG/IMG_FW.GIF", "GIF"},
      {"EN_US/IMG/TOP_504.GIF", "GIF"},
      {"EN_US/IMG/BTN_CLOSE.GIF", "GIF"},
      {"EN_US/IMG/BLANK.GIF", "GIF"},
  };
}

// files overlays folder() by name, and findings must match expected one for one, in the order they
// are reported.
struct Case {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // replaced or added (LF text)
  // Each finding as resource and a piece of its message, in order; empty: none.
  std::vector<std::pair<std::string, std::string>> expected = {};
};

TEST(Reachable, ReportsFilesNeitherReachedNorListedAndListedFilesThatAreNamed) {
  // This is the message for a file no root reaches. The roots are EN_US/MAIN.HTM and
  // EN_US/LOGVIEW.HTM, and files the inventory lists as named by nothing are exempt.
  const std::string unreached =
      "is reached from neither EN_US/MAIN.HTM nor EN_US/LOGVIEW.HTM, and the inventory does "
      "not list it as named by nothing in EN_US";
  // Wherever a case has several findings, the expected list runs in resource-name order, e.g.
  // EN_US/APPADD.HTM, EN_US/APPVIEW.HTM, EN_US/IMG/BTN_CLOSE.GIF, EN_US/JS/APPVIEW.JS. Cutting a
  // link upstream takes with it everything only that link reached. A listed file that some page
  // names is reported even when that page is itself unreached, and a file outside the inventory
  // draws no finding from this rule.
  const Case cases[] = {
      {"every file reached or listed", {}},
      {"an image nothing names",
       {{"EN_US/IMG/ICON_ADD.GIF", "GIF"}},
       {{"EN_US/IMG/ICON_ADD.GIF", unreached}}},
      {"a dialog whose name no list page hands over, and the image only it shows",
       {{"EN_US/JS/APPVIEW.JS", "g_ctrl.AppAddPage = \"\";\n"}},
       {{"EN_US/APPADD.HTM", unreached}, {"EN_US/IMG/BTN_CLOSE.GIF", unreached}}},
      {"a tab page the main script no longer loads takes its script and dialog with it",
       {{"EN_US/JS/MAIN.JS", "var g_menupage = [];\n"}},
       {{"EN_US/APPADD.HTM", unreached},
        {"EN_US/APPVIEW.HTM", unreached},
        {"EN_US/IMG/BTN_CLOSE.GIF", unreached},
        {"EN_US/JS/APPVIEW.JS", unreached}}},
      {"the log window's dialog is reached from the log window alone",
       {{"EN_US/MAIN.HTM",
         "<link rel=\"stylesheet\" href=\"style/style.css\">\n"
         "<script src=\"js/main.js\"></script>\n<img src=\"img/img_fw.gif\">\n"
         "<script>var p = \"logdetail.htm\";</script>\n"},
        {"EN_US/LOGVIEW.HTM", "\n"}},
       {}},
      {"an image named by a sheet no page links",
       {{"EN_US/MAIN.HTM", "<script src=\"js/main.js\"></script>\n<img src=\"img/img_fw.gif\">\n"}},
       {{"EN_US/IMG/TOP_504.GIF", unreached}, {"EN_US/STYLE/STYLE.CSS", unreached}}},
      {"a file the inventory lists as named by nothing, named by a page",
       {{"EN_US/APPADD.HTM", "<img src=\"img/btn_close.gif\">\n\n<img src=\"img/blank.gif\">\n"}},
       {{"EN_US/IMG/BLANK.GIF",
         "the inventory lists it as named by nothing in EN_US, but EN_US/APPADD.HTM names it "
         "(line 3: src \"img/blank.gif\")"}}},
      {"named by an unreached page: still not named by nothing",
       {{"EN_US/APPEDIT.HTM", "<img src=\"img/blank.gif\">\n"}},
       {{"EN_US/APPEDIT.HTM", unreached}, {"EN_US/IMG/BLANK.GIF", "EN_US/APPEDIT.HTM names it"}}},
      {"a reference that does not resolve reaches nothing",
       {{"EN_US/MAIN.HTM",
         "<link rel=\"stylesheet\" href=\"style/style.css\">\n"
         "<script src=\"js/main.js\"></script>\n"
         "<img src=\"../en_us/img/img_fw.gif\">\n"}},
       {{"EN_US/IMG/IMG_FW.GIF", unreached}}},
      {"the list is per folder: ES_LA's unnamed tab face, EN_US's must be reached",
       {{"ES_LA/IMG/TAB04.GIF", "GIF"}, {"EN_US/IMG/TAB04.GIF", "GIF"}},
       {{"EN_US/IMG/TAB04.GIF", unreached}}},
      {"a page that names the main window, which only the host opens",
       {{"EN_US/APPADD.HTM", "<img src=\"img/btn_close.gif\">\n<a href=\"main.htm\">x</a>\n"}},
       {{"EN_US/MAIN.HTM",
         "only the host opens MAIN.HTM, but EN_US/APPADD.HTM names it (line 2: href "
         "\"main.htm\")"}}},
      {"a file outside the inventory is the inventory rule's to report",
       {{"EN_US/IMG/EXTRA.GIF", "GIF"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // folder() is a map, so overrides replace entries by name, and the module's resources are
    // added in name order.
    auto files = folder();
    for (const auto& [name, text] : c.files) files[name] = text;
    ModuleSpec spec;
    for (const auto& [name, text] : files) {
      // "GIF" marks an image, which is stored as a real GIF. All other text has its LF line ends
      // turned into CR LF, which keeps the line numbers the messages quote.
      if (text == "GIF")
        spec.html(name, skin::test::tinyGif());
      else
        spec.html(name, crlf(text));
    }
    const auto findings = check(spec);
    ASSERT_EQ(findings.size(), c.expected.size()) << findingLines(findings, true);
    for (std::size_t k = 0; k < findings.size(); ++k) {
      // Only the reachable rule runs, so every finding must carry its name.
      EXPECT_EQ(findings[k].rule, "reachable");
      EXPECT_EQ(findings[k].resource, c.expected[k].first) << findingLines(findings, true);
      EXPECT_NE(findings[k].message.find(c.expected[k].second), std::string::npos)
          << "expected: " << c.expected[k].second << "\ngot: " << findings[k].message;
    }
  }
}

// The module's sources as staging carries them, with `change` applied to
// the staged text of each file.
ModuleSpec sources(const std::function<void(const std::string&, std::string&)>& change = {}) {
  ModuleSpec spec;
  // The staged files come from the module's source tree, so this test checks whatever the sources
  // hold when it runs.
  for (skin::StagedFile& f : skin::prepareStage(SKIN_SOURCE_DIR)) {
    std::string bytes(f.bytes.begin(), f.bytes.end());
    // GIF files are never passed to change, so a text edit cannot touch image bytes.
    if (change && !f.name.ends_with(".GIF")) change(f.name, bytes);
    spec.html(f.name, bytes);
  }
  return spec;
}

TEST(Reachable, TheSourcesReachEveryFileOrListIt) {
  // Both reachable and references run here, and the untouched sources must give no finding from
  // either.
  const auto clean = check(sources(), {"reachable", "references"});
  EXPECT_TRUE(clean.empty()) << findingLines(clean, true);

  // The PT_BR main page showing the spacer where its shield was: the shield
  // is reached no more, and the spacer's mark is stale.
  const auto swapped = check(sources([](const std::string& name, std::string& text) {
    if (name != "PT_BR/MAIN.HTM") return;
    const auto at = text.find("img/img_fw.gif");
    // ASSERT_NE inside this void lambda returns only from the lambda, but its failure still fails
    // the test.
    ASSERT_NE(at, std::string::npos);
    // 14 is the length of "img/img_fw.gif", so exactly that reference becomes "img/blank.gif".
    text.replace(at, 14, "img/blank.gif");
  }));
  // The two findings come in resource order. First is BLANK.GIF, now named while listed as named
  // by nothing; second is IMG_FW.GIF, now unreached.
  ASSERT_EQ(swapped.size(), 2u) << findingLines(swapped, true);
  EXPECT_EQ(swapped[0].resource, "PT_BR/IMG/BLANK.GIF");
  EXPECT_NE(swapped[0].message.find("PT_BR/MAIN.HTM names it"), std::string::npos);
  EXPECT_EQ(swapped[1].resource, "PT_BR/IMG/IMG_FW.GIF");
  EXPECT_NE(swapped[1].message.find("is reached from neither"), std::string::npos);
}

TEST(Reachable, TheInventoryMarksOnlyFilesItsFoldersHold) {
  // Folder by folder: JP_JP's spare catalogue and sheet, the tab face ES_LA
  // does not use but EN_US does, and English tab faces where a folder holds
  // none at all.
  namespace inv = skin::inventory;
  // unnamed is the answer namedByNothing must give for that path in that locale's folder. The same
  // path can get different answers in different folders, and a path the inventory does not know
  // gives false.
  const struct {
    const char* locale;
    const char* path;
    bool unnamed;
  } cases[] = {
      {"JP_JP", "STYLE/STYLE_BACK.CSS", true}, {"JP_JP", "JS/STRING_JIS.JS", true},
      {"JP_JP", "JS/STRING.JS", false},        {"ES_LA", "IMG/TAB04.GIF", true},
      {"EN_US", "IMG/TAB04.GIF", false},       {"PT_BR", "IMG/BTN170_C.GIF", true},
      {"ES_LA", "IMG/BTN170_C.GIF", false},    {"KO_KR", "IMG/EN_TAB01.GIF", false},
      {"PT_BR", "IMG/EN_TAB01.GIF", true},     {"EN_US", "IMG/NO_SUCH.GIF", false},
  };
  // localeIndex is dereferenced directly, so each locale here must be one it knows.
  for (const auto& c : cases)
    EXPECT_EQ(inv::namedByNothing(*inv::localeIndex(c.locale), c.path), c.unnamed)
        << c.locale << "/" << c.path;
}

TEST(RefsCommand, PrintsEveryReferenceWithItsBaseAndResource) {
  ModuleSpec spec;
  // SWAP.JS sits in EN_US/JS but is loaded from EN_US/SUB/PAGE.HTM, so its references resolve
  // against EN_US/SUB, as the base column shows. The tab inside the CSS URL shows how a control
  // character is escaped: \x09 in the TSV and \t in the JSON.
  spec.html("EN_US/SUB/PAGE.HTM", crlf("<script src=\"../js/swap.js\"></script>\n"
                                       "<iframe src=\"about:blank\"></iframe>\n"))
      .html("EN_US/SUB/IMG/A.GIF", skin::test::tinyGif())
      .html("EN_US/JS/SWAP.JS", crlf("x.src = 'img/a.gif';\ny.src = 'img/gone.gif';\n"))
      .html("EN_US/STYLE/STYLE.CSS", crlf("a { background: url(\"../img/a\tb.gif\") }\n"));
  const skin::test::TempDir dir;
  const auto module = dir.path / "m.dll";
  // The built module is written to disk because skin refs is given a file path.
  dir.write("m.dll", [&] {
    const skin::Bytes b = skin::test::buildModule(spec);
    return std::string(b.begin(), b.end());
  }());

  const auto tsv = skin::test::runSkin({"refs", module.string()});
  ASSERT_EQ(tsv.code, 0) << tsv.err;
  // The output is one header row, then one row per reference. A resolved reference names its
  // resource, an about: URL is a frame start with no resource, and a missing one states the path
  // it resolved to.
  EXPECT_EQ(tsv.out,
            "referrer\tline\thow\treference\tbase\tresource\tstatus\tproblem\n"
            "EN_US/SUB/PAGE.HTM\t1\tsrc\t../js/swap.js\tEN_US/SUB\tEN_US/JS/SWAP.JS\tresolved\t\n"
            "EN_US/SUB/PAGE.HTM\t2\tsrc\tabout:blank\tEN_US/SUB\t-\tframe-start\t\n"
            "EN_US/JS/SWAP.JS\t1\tscript\timg/a.gif\tEN_US/SUB\tEN_US/SUB/IMG/A.GIF\tresolved\t\n"
            "EN_US/JS/SWAP.JS\t2\tscript\timg/gone.gif\tEN_US/SUB\t-\tmissing\tresolves to "
            "EN_US/SUB/img/gone.gif, which the module does not hold\n"
            "EN_US/STYLE/STYLE.CSS\t1\turl\t../img/a\\x09b.gif\tEN_US/STYLE\t-\tmissing\tresolves "
            "to EN_US/img/a\\x09b.gif, which the module does not hold\n");

  const auto json = skin::test::runSkin({"refs", module.string(), "--json"});
  ASSERT_EQ(json.code, 0) << json.err;
  EXPECT_NE(json.out.find("{\"referrer\":\"EN_US/JS/SWAP.JS\",\"kind\":\"script\",\"line\":1,"
                          "\"how\":\"script\",\"reference\":\"img/a.gif\",\"base\":\"EN_US/SUB\","
                          "\"resource\":\"EN_US/SUB/IMG/A.GIF\",\"status\":\"resolved\","
                          "\"problem\":\"\"}"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"reference\":\"../img/a\\tb.gif\""), std::string::npos) << json.out;
  // A missing reference's resource is JSON null, not an empty string.
  EXPECT_NE(json.out.find("\"resource\":null,\"status\":\"missing\""), std::string::npos);

  // The exit code is 2 for a missing argument or an unknown option, and 1 for a module file that
  // does not exist.
  EXPECT_EQ(skin::test::runSkin({"refs"}).code, 2);
  EXPECT_EQ(skin::test::runSkin({"refs", module.string(), "--bogus"}).code, 2);
  EXPECT_EQ(skin::test::runSkin({"refs", (dir.path / "none.dll").string()}).code, 1);
}

}  // namespace
