// The preview's findings point at the edit: the problems of the files that
// changed come first, the others follow marked; the checks of a saved page or
// script come back with file, line and column; the preview serves the faces
// the pages name from the machine's fonts, and only those.

#include <gtest/gtest.h>

#include <fstream>

#include "skin/fonts.h"
#include "skin/watch.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using skin::serve::Problem;

namespace {

std::vector<std::string> described(const std::vector<Problem>& ps) {
  std::vector<std::string> out;
  for (const auto& p : ps) out.push_back(p.file + ":" + std::to_string(p.line) + " " + p.message);
  return out;
}

}  // namespace

TEST(WatchOrderByEdit, TheEditedFileFirstTheOthersMarked) {
  const fs::path src = "/src";
  struct Case {
    const char* name;
    std::vector<Problem> problems;
    std::vector<fs::path> changed;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"the edited page's finding moves ahead of the other locales'",
       {{"ES_LA/APPVIEW.HTM", 0, "structure: differs"},
        {"JP_JP/APPVIEW.HTM", 0, "structure: differs"},
        {"EN_US/APPVIEW.HTM", 12, "column 9: markup: not closed"}},
       {"/src/EN_US/APPVIEW.HTM"},
       {"EN_US/APPVIEW.HTM:12 column 9: markup: not closed",
        "ES_LA/APPVIEW.HTM:0 follows from the edit of EN_US/APPVIEW.HTM: structure: differs",
        "JP_JP/APPVIEW.HTM:0 follows from the edit of EN_US/APPVIEW.HTM: structure: differs"}},
      {"a shared file's edit owns the findings of every locale's copy",
       {{"KO_KR/MAIN.HTM", 3, "references: x"}, {"EN_US/JS/NETVIEW.JS", 4, "syntax"}},
       {"/src/SHARED/JS/NETVIEW.JS"},
       {"EN_US/JS/NETVIEW.JS:4 syntax",
        "KO_KR/MAIN.HTM:3 follows from the edit of SHARED/JS/NETVIEW.JS: references: x"}},
      {"with no finding in the edited file, every finding names the edit",
       {{"ES_LA/MAIN.HTM", 2, "a"}},
       {"/src/EN_US/MAIN.HTM"},
       {"ES_LA/MAIN.HTM:2 follows from the edit of EN_US/MAIN.HTM: a"}},
      {"no change known (the first build): the order stays",
       {{"ES_LA/MAIN.HTM", 2, "a"}, {"EN_US/MAIN.HTM", 1, "b"}},
       {},
       {"ES_LA/MAIN.HTM:2 a", "EN_US/MAIN.HTM:1 b"}},
      {"a path outside the source tree is no edit",
       {{"EN_US/MAIN.HTM", 1, "b"}},
       {"/elsewhere/EN_US/MAIN.HTM"},
       {"EN_US/MAIN.HTM:1 b"}},
  };
  for (const auto& c : cases) {
    auto ps = c.problems;
    skin::serve::orderByEdit(ps, c.changed, src);
    EXPECT_EQ(described(ps), c.want) << c.name;
    // Ordering twice marks nothing twice.
    skin::serve::orderByEdit(ps, c.changed, src);
    EXPECT_EQ(described(ps), c.want) << c.name << " (twice)";
  }
}

TEST(WatchCheckEdits, FindingsComeBackWithFileLineAndColumn) {
  skin::test::TempDir dir;
  const fs::path src = dir.path / "src";
  fs::create_directories(src / "EN_US");
  // A stand-in checker with the real one's interface: prints its findings and exits 1.
  const fs::path checker = dir.path / "check.mjs";
  std::ofstream(checker)
      << "console.log('EN_US/MAIN.HTM:12:9: markup: the tag <div> is not closed');\n"
         "console.log('not a finding');\n"
         "console.log('EN_US/JS/X.JS:3:1: script: Unexpected token');\n"
         "process.exit(1);\n";
  std::ofstream(src / "EN_US" / "MAIN.HTM") << "<div\n";
  auto found = skin::serve::checkEdits(checker, src, {src / "EN_US" / "MAIN.HTM"});
  EXPECT_EQ(described(found), (std::vector<std::string>{
                                  "EN_US/MAIN.HTM:12 column 9: markup: the tag <div> is not closed",
                                  "EN_US/JS/X.JS:3 column 1: script: Unexpected token"}));
  // Only pages and scripts are checked; an image's change runs nothing.
  EXPECT_TRUE(skin::serve::checkEdits(checker, src, {src / "EN_US" / "IMG" / "A.GIF"}).empty());
  // A checker that is not there finds nothing (the build still reports its own).
  EXPECT_TRUE(
      skin::serve::checkEdits(dir.path / "none.mjs", src, {src / "EN_US" / "MAIN.HTM"}).empty());
}

TEST(PreviewFonts, OnlyTheTableOfFaces) {
  for (const char* name :
       {"../../etc/passwd", "/etc/passwd", "tahoma.ttf/..", "TAHOMA.TTF", "", "fonts.css"}) {
    auto r = skin::serve::previewFont(name);
    EXPECT_EQ(r.status, 404) << name;
    EXPECT_EQ(r.body.size(), r.storage->size()) << name;
  }
  // Wine's Tahoma (Debian's fonts-wine, a test package)
  auto r = skin::serve::previewFont("tahoma.ttf");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.contentType, "font/ttf");
  ASSERT_GE(r.body.size(), 4u);
  // a TrueType file begins with its version 1.0
  EXPECT_EQ(std::vector<std::uint8_t>(r.body.begin(), r.body.begin() + 4),
            (std::vector<std::uint8_t>{0, 1, 0, 0}));
}
