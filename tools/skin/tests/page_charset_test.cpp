// The page_charset verify rule: each page declares its folder's character
// set once, in its head's content type, early enough to be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "findings.h"
#include "module_builder.h"
#include "skin/inventory.h"
#include "skin/verify.h"

namespace {

using skin::test::findingLines;

using skin::test::ModuleSpec;

// A page whose head holds `head` (CR LF lines).
std::string page(const std::string& head, const std::string& body = "") {
  return "<html>\r\n<head>\r\n" + head + "<title>Kestrix</title>\r\n</head>\r\n<body>\r\n" + body +
         "</body>\r\n</html>\r\n";
}

// The result is always exactly one CR LF line, so each declaration adds one line to the page.
std::string meta(const std::string& content) {
  return "<meta http-equiv=\"Content-Type\" content=\"" + content + "\">\r\n";
}

// Each locale folder gets one MAIN.HTM declaring the set the inventory gives that folder's index,
// and together they must yield no finding. The last check pins index 0's name to "en".
TEST(PageCharset, EveryFolderDeclaresTheNameTheInventoryGivesIt) {
  ModuleSpec spec;
  for (std::size_t li = 0; li < skin::inventory::kLocaleCount; ++li)
    spec.html(
        std::string(skin::inventory::kLocales[li]) + "/MAIN.HTM",
        page(meta("text/html; charset=" + std::string(skin::inventory::declaredCharset(li)))));
  // Case and blanks are the engine's to ignore; a script is no page.
  spec.html("JP_JP/APPVIEW.HTM",
            page("<META HTTP-EQUIV=\"content-type\" CONTENT=\"Text/HTML;  Charset=EUC-JP\">\r\n"))
      .html("JP_JP/JS/MAIN.JS", "var a = 1;\r\n");
  skin::Module m(skin::test::buildModule(spec));
  const auto found = skin::verify(m, {"page_charset"});
  EXPECT_TRUE(found.empty()) << findingLines(found);
  EXPECT_EQ(skin::inventory::declaredCharset(0), "en");
}

struct Case {
  const char* what;
  const char* name;
  std::string text;
  std::vector<std::string> expected;  // a piece of each finding's message, in order
};

TEST(PageCharset, EachFaultIsReportedOnItsPage) {
  const std::string pad = "<!-- " + std::string(1100, '-') + " -->\r\n";
  const Case cases[] = {
      {"no declaration",
       "KO_KR/MAIN.HTM",
       page(""),
       {"declares no character set: its head needs <meta http-equiv=\"Content-Type\" "
        "content=\"text/html; charset=euc-kr\">"}},
      {"a declaration in a comment is none",
       "KO_KR/MAIN.HTM",
       page("<!-- " + meta("text/html; charset=euc-kr") + " -->\r\n"),
       {"declares no character set"}},
      {"another folder's set",
       "JP_JP/MAIN.HTM",
       page(meta("text/html; charset=shift_jis")),
       {"line 3: declares shift_jis, but JP_JP pages declare euc-jp"}},
      {"a real set where EN_US carries en",
       "EN_US/MAIN.HTM",
       page(meta("text/html; charset=utf-8")),
       {"declares utf-8, but EN_US pages declare en (\"text/html; charset=en\")"}},
      {"declared twice, the second differing",
       "ES_LA/MAIN.HTM",
       page(meta("text/html; charset=windows-1252") + meta("text/html; charset=iso-8859-1")),
       {"more than once (lines 3, 4)", "line 4: declares iso-8859-1"}},
      {"the charset attribute in place of the content type",
       "PT_BR/MAIN.HTM",
       page("<meta charset=\"windows-1252\">\r\n"),
       {"line 3: names the set in a charset attribute (\"windows-1252\")"}},
      {"a content type without a set",
       "PT_BR/MAIN.HTM",
       page(meta("text/html")),
       {"line 3: content \"text/html\" is not \"text/html; charset=windows-1252\""}},
      {"in the body",
       "ES_LA/MAIN.HTM",
       page("", meta("text/html; charset=windows-1252")),
       {"line 6: the declaration stands outside the page's head"}},
      {"past the first 1024 bytes",
       "JP_JP/MAIN.HTM",
       page(pad + meta("text/html; charset=euc-jp")),
       {"line 4: the declaration ends at byte 1195, past the first 1024 bytes"}},
  };
  // Each case builds its own one-page module. The count is asserted before messages are matched by
  // position, so a count mismatch ends the whole test at that case.
  for (const Case& c : cases) {
    ModuleSpec spec;
    spec.html(c.name, c.text);
    skin::Module m(skin::test::buildModule(spec));
    const auto found = skin::verify(m, {"page_charset"});
    ASSERT_EQ(found.size(), c.expected.size()) << c.what << "\n" << findingLines(found);
    for (std::size_t k = 0; k < found.size(); ++k) {
      // Each finding must name the page itself as its resource.
      EXPECT_EQ(found[k].resource, c.name) << c.what;
      EXPECT_NE(found[k].message.find(c.expected[k]), std::string::npos)
          << c.what << ": wanted \"" << c.expected[k] << "\" in\n"
          << findingLines(found);
    }
  }
}

}  // namespace
