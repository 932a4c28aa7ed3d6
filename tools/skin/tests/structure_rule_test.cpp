// The `locale_structure` verify rule: a page's five copies against EN_US.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "findings.h"
#include "module_builder.h"
#include "skin/inventory.h"
#include "skin/verify.h"

namespace {

using skin::test::findingLines;

using skin::test::ModuleSpec;

// A dialog as every folder carries it, texts aside.
const char* const kDialog =
    "<html>\r\n<head><title>Kestrix</title>\r\n"
    "<link rel=\"stylesheet\" href=\"style/style.css\"></head>\r\n"
    "<body scroll=\"no\">\r\n"
    "<script src=\"js/common.js\"></script>\r\n"
    "<script src=\"js/string.js\"></script>\r\n"
    "<script src=\"js/appadd.js\"></script>\r\n"
    "<div class=\"close\"><a href=\"#\" onclick=\"g_appadd.OnCancel()\"><img "
    "src=\"img/btn_close.gif\"\r\n"
    "  onmouseover=\"this.src='img/btn_close_on.gif'\" "
    "onmouseout=\"this.src='img/btn_close.gif'\"></a></div>\r\n"
    "<div id=\"div_appaddlist\"></div><div id=\"rule_name\">&nbsp;</div>\r\n"
    "<a href=\"#\" onclick=\"g_appadd.OnFind()\"><img src=\"img/btn_search.gif\"></a>\r\n"
    "<select name=\"rule_action\"><option value=\"0\">TEXT</option></select>\r\n"
    "<ul><li><a href=\"#\" onclick=\"OnOk()\">TEXT</a></li>"
    "<li><a href=\"#\" onclick=\"g_appadd.OnCancel()\">TEXT</a></li></ul>\r\n"
    "</body></html>\r\n";

// Replaces only the first occurrence of `from`. If `from` is missing, EXPECT_NE fails the current
// test without stopping it, and the text comes back unedited. A case whose edit no longer matches
// kDialog therefore shows as a failure rather than quietly testing an unchanged copy. For example,
// replacing "onclick=\"g_appadd.OnCancel()\"" removes the close button's handler and leaves the
// one in the list.
std::string replaced(std::string s, std::string_view from, std::string_view to) {
  const auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// The same page in all five folders under `path`, with `edit` applied to
// the copy of one folder.
ModuleSpec fiveCopies(const std::string& path, const std::string& page,
                      std::string_view editedLocale = "",
                      const std::function<std::string(std::string)>& edit = {}) {
  ModuleSpec spec;
  // Writes one copy for each locale in kLocales under "<locale>/<path>", such as
  // "PT_BR/APPADD.HTM". Only the copy whose folder equals editedLocale is edited, and only when
  // `edit` is set, so with the default empty `edit` all copies are byte for byte the same.
  for (std::string_view locale : skin::inventory::kLocales) {
    std::string text = page;
    if (locale == editedLocale && edit) text = edit(text);
    spec.html(std::string(locale) + "/" + path, text);
  }
  return spec;
}

// Runs the locale_structure rule alone, so findings of other rules never enter the counts the
// tests compare.
std::vector<skin::Finding> check(const ModuleSpec& spec) {
  skin::Module m(skin::test::buildModule(spec));
  return skin::verify(m, {"locale_structure"});
}

// One edit made to one locale's copy of kDialog. `what` labels the case in failure output through
// SCOPED_TRACE.
struct Case {
  const char* what;
  const char* locale;
  std::function<std::string(std::string)> edit;
  std::vector<std::string> expected;  // pieces of the findings' messages, in order
};

TEST(LocaleStructure, ReportsEachWayACopyDiffersFromEnUs) {
  // The reference copy, as the expected messages name it.
  const std::string en = "EN_US/APPADD.HTM";
  const Case cases[] = {
      {"texts, classes, sizes and layout differ freely",
       "JP_JP",
       [](std::string s) {
         // Classes, inline sizes, a wrapping table and line breaks inside handler code are all
         // expected to give no finding. This case pins down what the rule must not count as
         // structure.
         s = replaced(s, "<div class=\"close\">", "<div class=\"close_jp\" style=\"width:9px\">");
         s = replaced(s, "<select name=\"rule_action\">",
                      "<table><tr><td width=\"91\"></td><td>\r\n  <select\r\n"
                      "name=\"rule_action\" style=\"width:130px\">");
         // Handler code broken over lines differently is the same code.
         s = replaced(s, "onclick=\"OnOk()\"", "onclick=\" OnOk(\r\n)\"");
         // Spaces around '=' inside a handler must also compare equal to EN_US's handler.
         return replaced(s, "this.src='img/btn_close.gif'", "this.src = 'img/btn_close.gif'");
       },
       {}},
      {"scripts in another order",
       "ES_LA",
       [](std::string s) {
         // Moving string.js after appadd.js keeps the same set of scripts in a new order. That is
         // expected as one finding that lists both orders, the edited copy's first.
         s = replaced(s, "<script src=\"js/string.js\"></script>\r\n", "");
         return replaced(s, "<script src=\"js/appadd.js\"></script>\r\n",
                         "<script src=\"js/appadd.js\"></script>\r\n"
                         "<script src=\"js/string.js\"></script>\r\n");
       },
       {"ES_LA/APPADD.HTM: loads the scripts js/common.js, js/appadd.js, js/string.js; " + en +
        " loads js/common.js, js/string.js, js/appadd.js"}},
      {"a missing id and a renamed name",
       "ES_LA",
       [](std::string s) {
         // A removed id gives one "has no" finding. A renamed name gives two: one for the name
         // that is gone and one for the name that is new.
         s = replaced(s, "<div id=\"rule_name\">", "<div>");
         return replaced(s, "name=\"rule_action\"", "name=\"rule_actoin\"");
       },
       {"has no id \"rule_name\", which " + en + " has",
        "has no name \"rule_action\", which " + en + " has",
        "has name \"rule_actoin\", which " + en + " does not have"}},
      {"a handler missing, one changed and an image extra",
       "KO_KR",
       [](std::string s) {
         // The expected order puts the extra image first, then the handlers. For the changed
         // onmouseover, the missing handler comes before the extra one.
         s = replaced(s, " onclick=\"OnOk()\"", "");
         s = replaced(s, "this.src='img/btn_close_on.gif'", "this.src='img/btn_close_over.gif'");
         return replaced(s, "</body>", "<img src=\"img/icon_warn.gif\"></body>");
       },
       {"has image \"img/icon_warn.gif\", which " + en + " does not have",
        "has no handler onclick=OnOk(), which " + en + " has",
        "has no handler onmouseover=this.src='img/btn_close_on.gif', which " + en + " has",
        "has handler onmouseover=this.src='img/btn_close_over.gif', which " + en +
            " does not have"}},
      {"a handler once where EN_US has it twice",
       "PT_BR",
       [](std::string s) { return replaced(s, "onclick=\"g_appadd.OnCancel()\"", ""); },
       {"has handler onclick=g_appadd.OnCancel() once, " + en + " twice"}},
      {"the text Browse button of ES_LA and PT_BR is a known difference",
       "PT_BR",
       [](std::string s) {
         // In PT_BR, a text button in place of the search image is an accepted difference. The
         // next case expects the same change in KO_KR to be reported.
         return replaced(s, "<img src=\"img/btn_search.gif\">",
                         "<div class=\"btn\"><ul><li>Procurar..</li></ul></div>");
       },
       {}},
      {"but not in KO_KR",
       "KO_KR",
       [](std::string s) { return replaced(s, "<img src=\"img/btn_search.gif\">", "Browse"); },
       {"has no image \"img/btn_search.gif\", which " + en + " has"}},
      {"a document type that EN_US does not declare",
       "JP_JP",
       [](std::string s) {
         // A document type only in the JP_JP copy is reported with its full declaration and a note
         // that EN_US declares none.
         return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n" + s;
       },
       {"JP_JP/APPADD.HTM: declares <!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 "
        "Transitional//EN\">; " +
        en + " declares no document type"}},
  };
  // Each case builds all five copies fresh, with only c.locale edited. An ASSERT_EQ count mismatch
  // returns from the whole test, so cases after it are not checked in that run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto findings = check(fiveCopies("APPADD.HTM", kDialog, c.locale, c.edit));
    ASSERT_EQ(findings.size(), c.expected.size()) << findingLines(findings);
    for (std::size_t k = 0; k < findings.size(); ++k) {
      EXPECT_EQ(findings[k].rule, "locale_structure");
      // Every finding must be filed on the edited copy, never on EN_US or an untouched folder.
      EXPECT_EQ(findings[k].resource, std::string(c.locale) + "/APPADD.HTM");
      // The resource is joined to the message because some expected pieces, like the script-order
      // one, begin with the page path.
      const std::string line = findings[k].resource + ": " + findings[k].message;
      EXPECT_NE(line.find(c.expected[k]), std::string::npos)
          << "expected: " << c.expected[k] << "\ngot: " << line;
    }
  }
}

// The exemption needs both ES_LA and APPVIEW.HTM. The same doctype added in PT_BR, or added to
// NETVIEW.HTM, gives exactly one finding.
TEST(LocaleStructure, TheDoctypeOfTheEsLaProgramRulesPageIsAKnownDifference) {
  const std::string page = "<html><body><div id=\"div_applist\"></div></body></html>\r\n";
  auto addDoctype = [](std::string s) { return "<!DOCTYPE HTML>\r\n" + s; };
  EXPECT_TRUE(check(fiveCopies("APPVIEW.HTM", page, "ES_LA", addDoctype)).empty());
  EXPECT_EQ(check(fiveCopies("APPVIEW.HTM", page, "PT_BR", addDoctype)).size(), 1u);
  EXPECT_EQ(check(fiveCopies("NETVIEW.HTM", page, "ES_LA", addDoctype)).size(), 1u);
}

// LOGVIEW.HTM exists in four folders only, and ES_LA's copy has an id the others lack, yet no
// finding is expected. MAIN.JS differs between folders but is not a page.
TEST(LocaleStructure, OnlyPagesInEveryFolderAreCompared) {
  ModuleSpec spec = fiveCopies("MAIN.HTM", kDialog);
  // Not yet written in KO_KR: the other four may differ for now.
  for (std::string_view locale : {"EN_US", "ES_LA", "JP_JP", "PT_BR"})
    spec.html(std::string(locale) + "/LOGVIEW.HTM",
              locale == "ES_LA" ? "<div id=\"x\"></div>\r\n" : "<div></div>\r\n");
  // Scripts and sheets are not pages.
  spec.html("EN_US/JS/MAIN.JS", "var a;\r\n").html("ES_LA/JS/MAIN.JS", "var b;\r\n");
  // The second check call only builds the failure text.
  EXPECT_TRUE(check(spec).empty()) << findingLines(check(spec));
}

}  // namespace
