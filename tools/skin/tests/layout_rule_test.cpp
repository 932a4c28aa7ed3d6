// The layout_values verify rule on a small JP_JP folder: the main window,
// the program rules page and the security level page with their scripts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "findings.h"
#include "module_builder.h"
#include "skin/verify.h"

namespace {

using skin::test::findingLines;

using skin::test::ModuleSpec;

using Files = std::map<std::string, std::string>;  // below JP_JP/, LF lines

// The values JP_JP must hold, written as its pages write them.
Files goodFolder() {
  // Besides the wanted values, the pages hold text a reader could mistake for them: a
  // SetWindowSize call inside a line comment, a regular expression holding a slash, an assignment
  // to top.g_menuon under an if, and a style that sets the top margin twice in different case. The
  // good folder passing shows none of these yields a finding. Single and double quotes are mixed
  // in g_menuon, yet the tab classes finding writes every element in double quotes.
  return {
      {"MAIN.HTM",
       "<html><head><title>Kestrix</title></head><body>\n"
       "<script type=\"text/javascript\" src=\"js/common.js\"></script>\n"
       "<script type=\"text/javascript\" src=\"js/main.js\"></script>\n"
       "<iframe name=\"frm_view\" src=\"about:blank\" width=\"432\" height=\"295\"></iframe>\n"
       "</body></html>\n"},
      {"JS/COMMON.JS", "var g_guard = 1;\n"},
      {"JS/MAIN.JS",
       "// g_external.SetWindowSize(1, 1) in a comment is no call\n"
       "var g_menuon = [\"tab96 selected1\", \"tab96 selected1\", 'selected2', \"selected2\", "
       "\"selected2\"];\n"
       "var g_menuoff = [\"tab96\", \"tab96\", \"\", \"\", \"\"];\n"
       "g_external.SetWindowSize(504, 457);\n"
       "if (g_menuoff == null || /[/]x/.test(\"a\")) top.g_menuon = [1];\n"},
      {"APPVIEW.HTM",
       "<html><head><title>Kestrix</title></head><body>\n"
       "<script type=\"text/javascript\" src=\"js/appview.js\"></script>\n"
       "<div id=\"div_applist\"><script type=\"text/javascript\">\n"
       "var g_applist_widths = [230, 200];\n"
       "</script></div>\n"
       "</body></html>\n"},
      {"JS/APPVIEW.JS",
       "function OnLoad() {\n"
       "\tg_appctrl.CreateAppList(div_applist, g_applist_cols, g_applist_widths);\n"
       "}\n"},
      {"SECVIEW.HTM",
       "<html><head><title>Kestrix</title></head><body>\n"
       "<script type=\"text/javascript\" src=\"js/secview.js\"></script>\n"
       "<div id=\"div_allow\" style=\"height:50px; margin-top:9px; MARGIN-TOP: 0px\"></div>\n"
       "</body></html>\n"},
      {"JS/SECVIEW.JS",
       "var g_allow_margin = [\"18px\", \"18px\", \"34px\"];\n"
       "function Apply(box, n) { box.style.marginTop = g_allow_margin[n]; }\n"},
  };
}

std::vector<skin::Finding> check(const Files& files) {
  ModuleSpec spec;
  for (const auto& [path, lf] : files) {
    std::string text;
    for (char c : lf) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    spec.html("JP_JP/" + path, text);
  }
  skin::Module m(skin::test::buildModule(spec));
  return skin::verify(m, {"layout_values"});
}

// Replaces `from` by `to` in one file of the folder.
Files with(const std::string& path, const std::string& from, const std::string& to) {
  // Each call starts from a fresh good folder and changes only the first place `from` occurs, so
  // cases pick text that is unique or whose first match is the one meant, such as the opening
  // bracket and first margin in secview.js. f.at throws if `path` is not in the folder.
  Files f = goodFolder();
  std::string& text = f.at(path);
  const auto at = text.find(from);
  // A `from` that is not found fails the test here, yet the unchanged folder is still returned, so
  // the case runs on.
  EXPECT_NE(at, std::string::npos) << path << ": " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return f;
}

// The baseline that every other case is one change away from.
TEST(LayoutValues, TheGoodFolderPasses) {
  const auto found = check(goodFolder());
  EXPECT_TRUE(found.empty()) << findingLines(found);
}

// One expected fragment per finding: the count must match exactly, and fragment k is looked for in
// finding k's message, so the order the rule reports in matters.
struct Case {
  const char* what;
  Files files;
  const char* page;                   // the resource every finding names
  std::vector<std::string> expected;  // a piece of each finding's message, in order
};

TEST(LayoutValues, EachValueThatDiffersOrCannotBeReadIsReported) {
  // The last case shows that one missing script gives three findings: the window size is looked
  // for in the scripts that remain, and both tab class lists are lost with main.js.
  const Case cases[] = {
      {"the window size of another locale",
       with("JS/MAIN.JS", "504, 457", "504, 450"),
       "JP_JP/MAIN.HTM",
       {"window size: found [504, 450] (js/main.js line 4), wanted [504, 457]"}},
      {"no window size asked for",
       with("JS/MAIN.JS", "g_external.SetWindowSize(504, 457);", ""),
       "JP_JP/MAIN.HTM",
       {"window size: no SetWindowSize call in js/common.js, js/main.js, wanted [504, 457]"}},
      {"a tab page asking for a window size",
       with("JS/APPVIEW.JS", "function", "window.external.SetWindowSize(420, 300);\nfunction"),
       "JP_JP/APPVIEW.HTM",
       {"window size: found [420, 300] (js/appview.js line 1), wanted none"}},
      {"a size computed at run time",
       with("JS/MAIN.JS", "504, 457", "504, 450 + 7"),
       "JP_JP/MAIN.HTM",
       {"window size: cannot read [504, 450 + 7] (js/main.js line 4): element 2 is not a plain "
        "number or string, wanted [504, 457]"}},
      {"the frame height of another locale",
       with("MAIN.HTM", "height=\"295\"", "height=\"280\""),
       "JP_JP/MAIN.HTM",
       {"inner frame height: found 280 (the page line 4), wanted 295"}},
      {"a column width in the inline script",
       with("APPVIEW.HTM", "[230, 200]", "[230, 210]"),
       "JP_JP/APPVIEW.HTM",
       {"program list column widths: found [230, 210] (the page line 4), wanted [230, 200]"}},
      {"a later assignment that differs",
       with("JS/APPVIEW.JS", "function", "g_applist_widths = [200, 230];\nfunction"),
       "JP_JP/APPVIEW.HTM",
       {"program list column widths: found [200, 230] (js/appview.js line 1), wanted [230, 200]"}},
      {"a tab class of another locale",
       with("JS/MAIN.JS", "'selected2'", "'selected3'"),
       "JP_JP/MAIN.HTM",
       {"tab classes when selected: found [\"tab96 selected1\", \"tab96 selected1\", "
        "\"selected3\", \"selected2\", \"selected2\"] (js/main.js line 2)"}},
      {"the script's margins of another locale",
       with("JS/SECVIEW.JS", "[\"18px\", \"18px\", \"34px\"]", "[\"57px\", \"26px\", \"42px\"]"),
       "JP_JP/SECVIEW.HTM",
       {"allow box top margin at High, Medium, Low: found [\"57px\", \"26px\", \"42px\"] "
        "(js/secview.js line 1), wanted [\"18px\", \"18px\", \"34px\"]"}},
      {"a margin built at run time",
       with("JS/SECVIEW.JS", "[\"18px\"", "[TOP + \"px\""),
       "JP_JP/SECVIEW.HTM",
       {"cannot read [TOP + \"px\", \"18px\", \"34px\"] (js/secview.js line 1): element 1 is not "
        "a plain number or string"}},
      {"the markup's first margin of another locale",
       with("SECVIEW.HTM", "MARGIN-TOP: 0px", "margin-top: 42px"),
       "JP_JP/SECVIEW.HTM",
       {"allow box top margin before a level is applied: found \"42px\" (the page line 3), "
        "wanted \"0px\""}},
      {"a page script the module lacks",
       with("MAIN.HTM", "js/main.js", "js/gone.js"),
       "JP_JP/MAIN.HTM",
       {"window size: no SetWindowSize call in js/common.js; js/gone.js is not in the module",
        "tab classes when selected: no assignment to g_menuon", "tab classes when not selected"}},
  };
  for (const Case& c : cases) {
    const auto found = check(c.files);
    // ASSERT ends the whole test at the first case whose count differs, so the loop below never
    // indexes expected past its end; the remaining cases then do not run.
    ASSERT_EQ(found.size(), c.expected.size()) << c.what << "\n" << findingLines(found);
    for (std::size_t k = 0; k < found.size(); ++k) {
      EXPECT_EQ(found[k].resource, c.page) << c.what;
      // A substring match, so each fragment need only be part of the finding's message, not all of
      // it.
      EXPECT_NE(found[k].message.find(c.expected[k]), std::string::npos)
          << c.what << ": wanted \"" << c.expected[k] << "\" in\n"
          << findingLines(found);
    }
  }
}

}  // namespace
