// The `references` verify rule on pages and scripts (style sheets:
// style_rule_test.cpp), and both page rules on the module's own sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "findings.h"
#include "module_builder.h"
#include "skin/io.h"
#include "skin/stage.h"
#include "skin/verify.h"

namespace {

using skin::test::crlf;
using skin::test::findingLines;

using skin::test::ModuleSpec;

std::vector<skin::Finding> check(const ModuleSpec& spec,
                                 std::vector<std::string> rules = {"references"}) {
  skin::Module m(skin::test::buildModule(spec));
  return skin::verify(m, rules);
}

// An EN_US folder with what the fixtures name, and an ES_LA image so that a
// reference climbing into the other folder finds something there.
ModuleSpec folder() {
  ModuleSpec spec;
  for (const char* gif : {"EN_US/IMG/BTN_CLOSE.GIF", "EN_US/IMG/BTN_CLOSE_ON.GIF",
                          "EN_US/IMG/SELECT_ARROW.GIF", "ES_LA/IMG/BTN_CLOSE.GIF"})
    spec.html(gif, skin::test::tinyGif());
  spec.html("EN_US/JS/COMMON.JS", "var g_a = 1;\r\n")
      .html("EN_US/STYLE/STYLE.CSS", "body { margin: 0; }\r\n")
      .html("EN_US/APPADD.HTM", "<html></html>\r\n");
  return spec;
}

struct Case {
  const char* what;
  const char* page;         // EN_US/APPVIEW.HTM, LF
  const char* script = "";  // EN_US/JS/APPVIEW.JS, LF; "" for none
  // Each finding as a piece of its message, in order; empty: none.
  std::vector<std::string> expected = {};
};

TEST(References, ReportsEveryReferenceOfPagesAndScriptsThatDoesNotResolve) {
  const Case cases[] = {
      {"a page whose references all resolve",
       "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n"
       "<link rel=\"stylesheet\" type=\"text/css\" href=\"style/style.css\">\n"
       "<script src=\"js/common.js\"></script><script src=\"js/appview.js\"></script>\n"
       "<a href=\"#\" onclick=\"OnClose()\"><img src=\"img/btn_close.gif\" border=\"0\"\n"
       "  onmouseover=\"this.src='img/btn_close_on.gif'\" "
       "onmouseout=\"this.src='img/btn_close.gif'\"></a>\n"
       "<select name=\"rule_action\" setupImage=\"img/select_arrow.gif; \"></select>\n"
       "<div id=\"div_applist\"><script>var g_appadd_page = \"appadd.htm\";</script></div>\n"
       "<iframe name=\"frm_view\" src=\"about:blank\"></iframe>\n",
       "// \"img/gone.gif\" in a comment names nothing\n"
       "function OnClose() { g_x.src = \"img/btn_close_on.gif\"; g_x.AppAddPage = 'appadd.htm'; "
       "}\n",
       {}},
      {"a missing image",
       "<img src=\"img/btn_close.gif\">\n<img src=\"img/gone.gif\">\n",
       "",
       {"line 2: src \"img/gone.gif\" resolves to EN_US/img/gone.gif, which the module does not "
        "hold"}},
      {"absolute addresses",
       "<img src=\"http://example.com/a.gif\">\n"
       "<img src=\"/en_us/img/btn_close.gif\">\n"
       "<img src=\"c:\\img\\btn_close.gif\">\n"
       "<img src=\"c:/img/btn_close.gif\">\n"
       "<script src=\"//host/js/common.js\"></script>\n"
       "<img src=\"about:blank\">\n",
       "",
       {"line 1: src \"http://example.com/a.gif\" is absolute",
        "line 2: src \"/en_us/img/btn_close.gif\" is absolute",
        "line 3: src \"c:\\img\\btn_close.gif\" uses a backslash",
        "line 4: src \"c:/img/btn_close.gif\" is absolute",
        "line 5: src \"//host/js/common.js\" is absolute",
        "line 6: src \"about:blank\" is absolute"}},
      {"references that climb out of the folder, even to come back",
       "<img src=\"../es_la/img/btn_close.gif\">\n"
       "<img src=\"../../EN_US/img/btn_close.gif\">\n"
       "<img src=\"../EN_US/img/btn_close.gif\">\n"
       "<img src=\"img/../img/btn_close.gif\">\n",
       "",
       {"line 1: src \"../es_la/img/btn_close.gif\" climbs out of its folder EN_US",
        "line 2: src \"../../EN_US/img/btn_close.gif\" is not in lower case",
        "line 2: src \"../../EN_US/img/btn_close.gif\" climbs out of its folder EN_US",
        "line 3: src \"../EN_US/img/btn_close.gif\" is not in lower case",
        "line 3: src \"../EN_US/img/btn_close.gif\" climbs out of its folder EN_US"}},
      {"a dialog page name not in the module, in an inline script and in the page script",
       "<div id=\"div_applist\"><script>\n"
       "var g_appadd_page = \"appadd.htm\"; var g_appedit_page = \"appedit.htm\";\n"
       "</script></div>\n",
       "g_appctrl.AppEditPage = \"apedit.htm\";\n",
       {"EN_US/APPVIEW.HTM: line 2: script string \"appedit.htm\" resolves to EN_US/appedit.htm, "
        "which the module does not hold",
        "EN_US/JS/APPVIEW.JS: line 1: script string \"apedit.htm\" resolves to "
        "EN_US/apedit.htm"}},
      {"a mouse-over swap naming a missing image, in a handler and in the page script",
       "<img src=\"img/btn_close.gif\" onmouseover=\"this.src='img/btn_close_of.gif'\">\n",
       "function Over(img)\n{\n\timg.src = \"img/btn_clse_on.gif\";\n}\n",
       {"line 1: script string \"img/btn_close_of.gif\" resolves to EN_US/img/btn_close_of.gif",
        "line 3: script string \"img/btn_clse_on.gif\" resolves to EN_US/img/btn_clse_on.gif"}},
      {"a name built at run time cannot be followed",
       "<img onmouseover=\"this.src='img/btn_close' + g_on + '.gif'\">\n",
       "",
       {"line 1: script string \".gif\" is part of a name built at run time"}},
      {"other attributes that name files, and a script that is missing",
       "<body background=\"img/body.gif\">\n"
       "<select setupImage=\"img/select_arrow.gif; img/select_arow.gif;\"></select>\n"
       "<div style=\"background: url(img/div.gif)\"></div>\n"
       "<style>\n.a { background: url(img/btn_close.gif) }\n.b { background: url(../x.gif) }\n"
       "</style>\n"
       "<script src=\"js/string.js\"></script><a href=\"appedit.htm\">e</a>\n",
       "",
       {"line 1: background \"img/body.gif\" resolves to EN_US/img/body.gif",
        "line 2: setupImage \"img/select_arow.gif\" resolves to EN_US/img/select_arow.gif",
        "line 3: url(img/div.gif) resolves to EN_US/img/div.gif",
        "line 6: url(../x.gif) climbs out of its folder EN_US",
        "line 8: src \"js/string.js\" resolves to EN_US/js/string.js",
        "line 8: href \"appedit.htm\" resolves to EN_US/appedit.htm"}},
      {"a control character in a reference is shown escaped",
       "<img src=\"img/a&#1;b.gif\">\n",
       "",
       {"line 1: src \"img/a\\x01b.gif\" resolves to EN_US/img/a\\x01b.gif"}},
      {"empty and unclosed references",
       "<img src=\"\">\n<select setupImage=\" \"></select>\n",
       "var a = \"img/btn_close.gif\nvar b = 1;\n",
       {"line 1: src \"\" names nothing", "line 2: setupImage \"\" names nothing",
        "line 1: script string \"img/btn_close.gif\" is not closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModuleSpec spec = folder();
    spec.html("EN_US/APPVIEW.HTM", crlf(c.page));
    if (*c.script)
      spec.html("EN_US/JS/APPVIEW.JS", crlf(c.script));
    else
      spec.html("EN_US/JS/APPVIEW.JS", "\r\n");
    const auto findings = check(spec);
    ASSERT_EQ(findings.size(), c.expected.size()) << findingLines(findings, true);
    for (std::size_t k = 0; k < findings.size(); ++k) {
      EXPECT_EQ(findings[k].rule, "references");
      const std::string line = findings[k].resource + ": " + findings[k].message;
      EXPECT_NE(line.find(c.expected[k]), std::string::npos)
          << "expected: " << c.expected[k] << "\ngot: " << line;
    }
  }
}

TEST(References, AScriptRunsInTheFolderOfThePageThatLoadsIt) {
  // A page in a subfolder loading a script of another: the script's image
  // names resolve against the page, not against the script's own folder.
  ModuleSpec spec;
  spec.html("EN_US/SUB/PAGE.HTM", "<script src=\"../js/swap.js\"></script>\r\n")
      .html("EN_US/SUB/IMG/A.GIF", skin::test::tinyGif())
      .html("EN_US/JS/SWAP.JS", "x.src = 'img/a.gif';\r\n")
      // Loaded by no page: resolved against its locale folder.
      .html("EN_US/JS/ALONE.JS", "x.src = 'img/a.gif';\r\n");
  const auto findings = check(spec);
  ASSERT_EQ(findings.size(), 1u) << findingLines(findings, true);
  EXPECT_EQ(findings[0].resource, "EN_US/JS/ALONE.JS");
  EXPECT_NE(findings[0].message.find("resolves to EN_US/img/a.gif"), std::string::npos);
}

// The module's sources as staging carries them (the shared files written
// into each folder, text in its character set with CR LF), with `change`
// applied to the staged text of each file (ASCII edits read the same in
// every folder's set) and one image left out.
ModuleSpec sources(const std::function<void(const std::string&, std::string&)>& change = {},
                   const std::string& dropImage = "") {
  ModuleSpec spec;
  for (skin::StagedFile& f : skin::prepareStage(SKIN_SOURCE_DIR)) {
    if (f.name == dropImage) continue;
    std::string bytes(f.bytes.begin(), f.bytes.end());
    if (change && !f.name.ends_with(".GIF")) change(f.name, bytes);
    spec.html(f.name, bytes);
  }
  return spec;
}

TEST(PageRules, TheSourcesPassBothRules) {
  const auto findings = check(sources(), {"references", "locale_structure"});
  EXPECT_TRUE(findings.empty()) << findingLines(findings, true);
}

TEST(PageRules, TheSourcesAreReallyRead) {
  // The main page loading an image that is not in the module.
  auto missingImage = check(sources([](const std::string& name, std::string& text) {
    if (name != "EN_US/MAIN.HTM") return;
    const auto at = text.find("img/img_fw.gif");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 14, "img/img_fx.gif");
  }));
  ASSERT_EQ(missingImage.size(), 1u) << findingLines(missingImage, true);
  EXPECT_EQ(missingImage[0].resource, "EN_US/MAIN.HTM");
  EXPECT_NE(missingImage[0].message.find("src \"img/img_fx.gif\""), std::string::npos);

  // A swap image of the title bar gone from one folder: every window of that folder that
  // draws a close button reports it, the main page among them.
  auto swap = check(sources({}, "KO_KR/IMG/BTN_CLOSE_ON.GIF"));
  ASSERT_FALSE(swap.empty());
  bool mainPage = false;
  for (const auto& f : swap) {
    EXPECT_EQ(f.resource.rfind("KO_KR/", 0), 0u) << findingLines(swap, true);
    EXPECT_NE(f.message.find("script string \"img/btn_close_on.gif\""), std::string::npos)
        << findingLines(swap, true);
    mainPage = mainPage || f.resource == "KO_KR/MAIN.HTM";
  }
  EXPECT_TRUE(mainPage) << findingLines(swap, true);

  // The tab pages the main page loads are followed: one gone from a folder.
  auto tab = check(sources({}, "JP_JP/SECVIEW.HTM"));
  ASSERT_EQ(tab.size(), 1u) << findingLines(tab, true);
  EXPECT_EQ(tab[0].resource, "JP_JP/JS/MAIN.JS");
  EXPECT_NE(tab[0].message.find("\"secview.htm\" resolves to JP_JP/secview.htm"),
            std::string::npos);
}

}  // namespace
