// The `references` verify rule on style sheets: their url()s and @imports.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "findings.h"
#include "module_builder.h"
#include "skin/charset.h"
#include "skin/inventory.h"
#include "skin/io.h"
#include "skin/verify.h"

namespace {

using skin::test::crlf;
using skin::test::findingLines;

using skin::test::ModuleSpec;

// A small EN_US folder with a few images, and one image in ES_LA so that a
// reference climbing into the other folder finds something there.
ModuleSpec folders() {
  // Paths here are upper case while the sheets below refer to lower-case names. The test cases
  // expect lookups to resolve anyway, ignoring case.
  ModuleSpec spec;
  spec.html("EN_US/MAIN.HTM", "<html>\r\n</html>\r\n")
      .html("EN_US/IMG/TOP_504.GIF", skin::test::tinyGif())
      .html("EN_US/IMG/BG_504.GIF", skin::test::tinyGif())
      .html("EN_US/IMG/BTN81_N.GIF", skin::test::tinyGif())
      .html("ES_LA/IMG/TOP_504.GIF", skin::test::tinyGif());
  return spec;
}

// Runs the references rule alone, so only style and reference findings are counted.
std::vector<skin::Finding> check(const ModuleSpec& spec) {
  skin::Module m(skin::test::buildModule(spec));
  return skin::verify(m, {"references"});
}

// One style sheet, placed at EN_US/STYLE/STYLE.CSS, and the findings expected for it.
struct SheetCase {
  const char* what;
  const char* css;  // LF; written with CR LF as the module carries it
  // Each expected finding as a piece of its message ("line 2: url(x) is ..."),
  // in order. Empty: the sheet is fine.
  std::vector<std::string> expected;
};

TEST(StyleUrls, ReportsEveryReferenceThatDoesNotResolveInsideTheFolder) {
  // The sheet sits in EN_US/STYLE, so "../img/x" resolves to EN_US/img/x and "img/x" to
  // EN_US/STYLE/img/x. "../../es_la/..." climbs above EN_US and is reported even though ES_LA
  // holds the image. "./", "?v=1" and "#a" are accepted. References inside comments or quoted
  // strings are not read. An unclosed url() quotes the rest of its line.
  const SheetCase cases[] = {
      {"relative lower-case references in every quoting",
       "/* frame */\n"
       ".w504_top { background: url(../img/top_504.gif) no-repeat; }\n"
       ".w504_contents { background: url( \"../img/bg_504.gif\" ) repeat-y; }\n"
       ".btn li { background: URL('../img/btn81_n.gif'); }\n"
       ".x { background-image: url(../img/./top_504.gif?v=1#a); }\n",
       {}},
      {"a reference inside a comment is no reference",
       "/* .old { background: url(../img/gone.gif); } */\n"
       ".a { color: #000000; }\n",
       {}},
      {"a quoted font name is skipped, the url after it is read",
       ".t { font-family: \"url(nothing)\"; background: url(../img/missing.gif); }\n",
       {"line 1: url(../img/missing.gif) resolves to EN_US/img/missing.gif, which the module does "
        "not hold"}},
      {"absolute references",
       ".a { background: url(/en_us/img/top_504.gif); }\n"
       ".b { background: url(res://vdskin.dll/23/en_us/img/top_504.gif); }\n"
       ".c { background: url(//host/top_504.gif); }\n"
       ".d { background: url(http://example.com/top_504.gif); }\n",
       {"line 1: url(/en_us/img/top_504.gif) is absolute",
        "line 2: url(res://vdskin.dll/23/en_us/img/top_504.gif) is absolute",
        "line 3: url(//host/top_504.gif) is absolute",
        "line 4: url(http://example.com/top_504.gif) is absolute"}},
      {"upper case resolves (lookups ignore case) but is reported",
       "\n.a { background: url(../IMG/TOP_504.GIF); }\n",
       {"line 2: url(../IMG/TOP_504.GIF) is not in lower case"}},
      {"a missing image",
       ".a { background: url(../img/top_505.gif); }\n",
       {"line 1: url(../img/top_505.gif) resolves to EN_US/img/top_505.gif, which the module does "
        "not hold"}},
      {"the folder is relative to the sheet, not to a page",
       ".a { background: url(img/top_504.gif); }\n",
       {"line 1: url(img/top_504.gif) resolves to EN_US/STYLE/img/top_504.gif, which the module "
        "does not hold"}},
      {"climbing into another locale folder, where the image exists",
       ".a { background: url(../../es_la/img/top_504.gif); }\n",
       {"line 1: url(../../es_la/img/top_504.gif) climbs out of its folder EN_US"}},
      {"climbing above the module's root",
       ".a {\n  background: url(../../../img/top_504.gif);\n}\n",
       {"line 2: url(../../../img/top_504.gif) climbs out of its folder EN_US"}},
      {"an imported sheet is a reference too",
       "@import \"other.css\";\n"
       "@import url(../style/style.css);\n"
       "@IMPORT 'STYLE.CSS';\n",
       {"line 1: url(other.css) resolves to EN_US/STYLE/other.css, which the module does not hold",
        "line 3: url(STYLE.CSS) is not in lower case"}},
      {"backslashes, an empty and an unclosed reference",
       ".a { background: url(..\\img\\top_504.gif); }\n"
       ".b { background: url(); }\n"
       ".c { background: url(\"../img/top_504.gif); }\n",
       {"line 1: url(..\\img\\top_504.gif) uses a backslash", "line 2: url() names nothing",
        "line 3: url(../img/top_504.gif); }) is not closed"}},
  };
  // Each case starts from a fresh folders() spec, so one case's sheet cannot affect another.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModuleSpec spec = folders();
    spec.html("EN_US/STYLE/STYLE.CSS", crlf(c.css));
    auto findings = check(spec);
    ASSERT_EQ(findings.size(), c.expected.size()) << findingLines(findings);
    for (std::size_t k = 0; k < findings.size(); ++k) {
      EXPECT_EQ(findings[k].rule, "references");
      // Every finding, of any kind, is filed on the sheet itself, never on the image it names.
      EXPECT_EQ(findings[k].resource, "EN_US/STYLE/STYLE.CSS");
      EXPECT_NE(findings[k].message.find(c.expected[k]), std::string::npos)
          << "expected: " << c.expected[k] << "\ngot: " << findings[k].message;
    }
  }
}

TEST(StyleUrls, ReadsEachSheetInItsOwnCharacterSetAndChecksEverySheet) {
  ModuleSpec spec = folders();
  // JP_JP gets its own TOP_504.GIF so that its sheet's lower-case reference resolves and only the
  // upper-case one is reported.
  spec.html("JP_JP/IMG/TOP_504.GIF", skin::test::tinyGif());
  // EN_US: the Korean font name in EUC-KR bytes before the references.
  spec.html("EN_US/STYLE/STYLE.CSS",
            ".titlebar { font-family: Tahoma, \"\xB1\xBC\xB8\xB2\"; }\r\n"
            ".a { background: url(../img/top_504.gif); }\r\n"
            ".b { background: url(../img/gone.gif); }\r\n");
  // JP_JP: a UTF-8 byte order mark, then ASCII.
  spec.html("JP_JP/STYLE/STYLE.CSS",
            "\xEF\xBB\xBF.a { background: url(../img/top_504.gif); }\r\n"
            ".b { background: url(../IMG/TOP_504.GIF); }\r\n");
  // The earlier JP_JP sheet, which no page links, is checked all the same.
  spec.html("JP_JP/STYLE/STYLE_BACK.CSS", ".a { background: url(../img/top_100.gif); }\r\n");
  // Pages and scripts are not style sheets.
  spec.html("EN_US/JS/MAIN.JS", "var s = 'url(/absolute.gif)';\r\n");
  auto findings = check(spec);
  ASSERT_EQ(findings.size(), 3u) << findingLines(findings);
  EXPECT_EQ(findings[0].resource, "EN_US/STYLE/STYLE.CSS");
  EXPECT_NE(findings[0].message.find("line 3: url(../img/gone.gif)"), std::string::npos);
  EXPECT_EQ(findings[1].resource, "JP_JP/STYLE/STYLE.CSS");
  EXPECT_NE(findings[1].message.find("line 2: url(../IMG/TOP_504.GIF) is not in lower case"),
            std::string::npos);
  EXPECT_EQ(findings[2].resource, "JP_JP/STYLE/STYLE_BACK.CSS");
  EXPECT_NE(findings[2].message.find("JP_JP/img/top_100.gif, which the module does not hold"),
            std::string::npos);
}

// The sheets of the source tree, carried as staging carries them, against a
// module that holds exactly the inventory's images of each folder.
ModuleSpec sourceSheets(const std::string& dropImage = "") {
  namespace fs = std::filesystem;
  // GIF names from the inventory each get a tiny image, except the one equal to dropImage, which
  // must be spelled exactly as the inventory spells it. CSS names are read from SKIN_SOURCE_DIR,
  // passed to encodeText as UTF-8, encoded into charsetFor(name) and given CR LF endings. A sheet
  // that fails to encode fails the test with file, line and column, and is left out of the module.
  // All other names are skipped.
  ModuleSpec spec;
  for (std::string_view locale : skin::inventory::kLocales) {
    for (const std::string& name : skin::inventory::resourceNames(locale)) {
      if (name.ends_with(".GIF")) {
        if (name != dropImage) spec.html(name, skin::test::tinyGif());
        continue;
      }
      if (!name.ends_with(".CSS")) continue;
      fs::path file = fs::path(SKIN_SOURCE_DIR) / name;
      skin::Bytes raw = skin::readFile(file);
      std::string utf8(raw.begin(), raw.end());
      skin::CharsetProblem problem;
      auto encoded = skin::encodeText(utf8, skin::charsetFor(name), &problem);
      EXPECT_TRUE(encoded) << name << ":" << problem.line << ":" << problem.column << ": "
                           << problem.message;
      if (encoded) spec.html(name, crlf(*encoded));
    }
  }
  return spec;
}

TEST(StyleUrls, TheSourceSheetsNameOnlyImagesOfTheirOwnFolder) {
  // With every inventory image present, no sheet may report anything.
  auto findings = check(sourceSheets());
  EXPECT_TRUE(findings.empty()) << findingLines(findings);

  // Not vacuous: each folder's sheet is read and its references looked up.
  for (std::string_view locale : skin::inventory::kLocales) {
    // Dropping one folder's TOP_504.GIF must make that folder's STYLE.CSS report
    // url(../img/top_504.gif) first. That shows each folder's sheet is read and looked up in its
    // own folder only.
    std::string image = std::string(locale) + "/IMG/TOP_504.GIF";
    auto missing = check(sourceSheets(image));
    ASSERT_FALSE(missing.empty()) << locale;
    EXPECT_EQ(missing[0].resource, std::string(locale) + "/STYLE/STYLE.CSS");
    EXPECT_NE(missing[0].message.find("url(../img/top_504.gif)"), std::string::npos);
  }
}

}  // namespace
