// The copies of a page script that differ by folder in layout values only:
// compared with those values masked, a change of logic in one copy is found
// at its line, and a change of a layout value alone is not a problem.
#include "skin/scriptcopies.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "skin/inventory.h"

namespace {

// A main window script as every folder holds it, values and all.
const std::string kScript =
    "// The main window.\n"                                   // 1
    "var g_menuon = [\"tab82 selected1\", \"selected2\"];\n"  // 2
    "var g_menuoff = [\"tab82\", \"tab113\"];\n"              // 3
    "g_external.SetWindowSize(504, 450);\n"                   // 4
    "\n"                                                      // 5
    "function OnTab(n) {\n"                                   // 6
    "  document.all(\"tab\" + n).className = g_menuon[n];\n"  // 7
    "}\n";                                                    // 8

// Replaces only the first occurrence, and fails the running test when `from` is absent, so a case
// whose edit no longer matches the script is reported rather than quietly compared as an unchanged
// copy.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The expected messages name the other folders in this same order, e.g. "EN_US, ES_LA, KO_KR,
// PT_BR" for a problem in JP_JP.
constexpr std::array<const char*, 5> kFolders = {"EN_US", "ES_LA", "JP_JP", "KO_KR", "PT_BR"};

// One text replacement in one folder's copy; several edits may name the same folder and are
// applied one after another.
struct Edit {
  const char* folder;
  const char* from;
  const char* to;
};

// The problems of five copies of kScript with `edits` made, one line each:
// "FOLDER:LINE:COLUMN: message".
std::vector<std::string> problems(const std::vector<Edit>& edits) {
  // texts[i] belongs to kFolders[i]; each copy starts as kScript and receives only the edits
  // naming its own folder.
  std::array<std::string, 5> texts;
  texts.fill(kScript);
  for (const Edit& e : edits)
    for (std::size_t i = 0; i < kFolders.size(); ++i)
      if (kFolders[i] == std::string(e.folder)) texts[i] = replaced(texts[i], e.from, e.to);
  // Each copy carries its folder, the path shown in problems and its text; the shown path is what
  // every formatted problem begins with.
  std::vector<skin::ScriptCopy> copies;
  for (std::size_t i = 0; i < kFolders.size(); ++i)
    copies.push_back({kFolders[i], std::string(kFolders[i]) + "/JS/MAIN.JS", texts[i]});
  std::vector<std::string> out;
  // The formatted line is "shown:line:column: message", e.g. "JP_JP/JS/MAIN.JS:7:46: the logic
  // differs ...", matched by prefix against the cases' `want`.
  for (const auto& p : skin::compareScriptCopies(copies))
    out.push_back(p.shown + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": " +
                  p.message);
  return out;
}

TEST(ScriptCopies, LayoutValuesMayDifferAndNothingElse) {
  struct Case {
    const char* what;
    std::vector<Edit> edits;
    // Each problem's start ("JP_JP/JS/MAIN.JS:7:31: ") and a part of its message.
    std::vector<std::pair<std::string, std::string>> want;
  };
  const Case cases[] = {
      // Values of the layout table, masked.
      {"tab classes of one folder", {{"JP_JP", "\"tab82 selected1\"", "\"tab96 selected1\""}}, {}},
      {"tab classes of every folder but one",
       {{"EN_US", "\"tab113\"", "\"\""},
        {"ES_LA", "\"tab113\"", "\"\""},
        {"KO_KR", "\"tab113\"", "\"\""},
        {"PT_BR", "\"tab113\"", "\"\""}},
       {}},
      {"more tab classes in one folder",
       {{"ES_LA", "\"selected2\"]", "\"selected2\", \"x\"]"}},
       {}},
      {"a window size", {{"JP_JP", "504, 450", "504, 457"}}, {}},
      {"a window size written otherwise", {{"KO_KR", "504, 450", "504,457"}}, {}},
      {"a value's quotes", {{"PT_BR", "\"tab82\", \"tab113\"", "'tab82', 'tab113'"}}, {}},

      // Logic: a change in one copy alone is found where it is.
      {"a statement changed",
       {{"JP_JP", "className = g_menuon[n]", "className = g_menuoff[n]"}},
       {{"JP_JP/JS/MAIN.JS:7:46: ",
         "the logic differs from the copies in EN_US, ES_LA, KO_KR, PT_BR, which read here "
         "\"document.all(\"tab\" + n).className = g_menuon[n];\""}}},
      {"a comment changed",
       {{"EN_US", "The main window.", "The main window"}},
       {{"EN_US/JS/MAIN.JS:1:19: ", "the copies in ES_LA, JP_JP, KO_KR, PT_BR"}}},
      {"a blank changed",
       {{"ES_LA", "  document", "    document"}},
       {{"ES_LA/JS/MAIN.JS:7:3: ", "differs"}}},
      {"the statement around a value changed",
       {{"PT_BR", "var g_menuon", "g_menuon"}},
       {{"PT_BR/JS/MAIN.JS:2:1: ", "read here \"var g_menuon = [ ... ] ;\""}}},
      {"the call around a window size changed",
       {{"KO_KR", "g_external.SetWindowSize", "window.external.SetWindowSize"}},
       {{"KO_KR/JS/MAIN.JS:4:1: ", "differs"}}},
      {"an array the layout table does not hold",
       {{"ES_LA", "var g_menuon", "var g_tabs = [1];\nvar g_menuon"}},
       {{"ES_LA/JS/MAIN.JS:2:1: ", "read here \"var g_menuon = [ ... ] ;\""}}},
      {"a line more at the end",
       {{"JP_JP", "}\n", "}\nOnTab(0);\n"}},
       {{"JP_JP/JS/MAIN.JS:9:1: ", "goes on past the end of the copies in EN_US"}}},
      {"a line less at the end",
       {{"KO_KR", "}\n", ""}},
       {{"KO_KR/JS/MAIN.JS:7:1: ",
         "ends here, where the copies in EN_US, ES_LA, JP_JP, PT_BR go on with \"}\""}}},
      {"no line end at the end",
       {{"KO_KR", "}\n", "}"}},
       {{"KO_KR/JS/MAIN.JS:8:1: ", "ends without a line end, where the copies in EN_US"}}},
      {"two folders changed alike",
       {{"JP_JP", "g_menuon[n]", "g_menuoff[n]"}, {"KO_KR", "g_menuon[n]", "g_menuoff[n]"}},
       {{"JP_JP/JS/MAIN.JS:7:", "the copies in EN_US, ES_LA, PT_BR"},
        {"KO_KR/JS/MAIN.JS:7:", "the copies in EN_US, ES_LA, PT_BR"}}},
      {"a value changed along with logic on another line",
       {{"JP_JP", "504, 450", "504, 457"}, {"JP_JP", "(n) {", "(n, m) {"}},
       {{"JP_JP/JS/MAIN.JS:6:", "differs"}}},
  };
  // SCOPED_TRACE puts the case's description into every failure raised while it is in scope.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto got = problems(c.edits);
    // A wrong count stops this case's checks, since the index pairing below would be meaningless;
    // the first problem found is printed to show what came out.
    ASSERT_EQ(got.size(), c.want.size()) << (got.empty() ? "" : got.front());
    for (std::size_t i = 0; i < got.size(); ++i) {
      // rfind with position 0 only matches at the start, so this is a starts-with test for the
      // "shown:line:column: " prefix.
      EXPECT_EQ(got[i].rfind(c.want[i].first, 0), 0u) << got[i];
      EXPECT_NE(got[i].find(c.want[i].second), std::string::npos) << got[i];
      // Every problem, whatever its kind, is expected to end with the same advice.
      EXPECT_NE(got[i].find("make the change in every folder's copy"), std::string::npos) << got[i];
    }
  }
}

// With only two copies there is no majority; the expectation is that the second one listed is
// reported and the first named as "the copy" in the singular. "function OnTab(" is 15 characters,
// so 'k' against 'n' gives column 16.
TEST(ScriptCopies, TwoCopiesThatDisagreeNameTheSecond) {
  const std::string other = replaced(kScript, "OnTab(n)", "OnTab(k)");
  const auto got = skin::compareScriptCopies(
      {{"EN_US", "EN_US/JS/APPADD.JS", kScript}, {"JP_JP", "JP_JP/JS/APPADD.JS", other}});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].shown, "JP_JP/JS/APPADD.JS");
  EXPECT_EQ(got[0].line, 6u);
  EXPECT_EQ(got[0].column, 16u);
  EXPECT_NE(got[0].message.find("the copy in EN_US, which reads here \"function OnTab(n) {\""),
            std::string::npos)
      << got[0].message;
}

// The expected output shows the masking: array elements and call arguments become "...", a masked
// line is rewritten as tokens joined by single spaces ("x . SetWindowSize ( ... ) ;"), the
// trailing "// High" comment is dropped, a SetWindowSize without arguments and a g_menuon assigned
// a string rather than an array stay as written, and the text's final line end yields a last empty
// line, so six line ends give seven entries.
TEST(ScriptCopies, MaskedLines) {
  const auto lines = skin::maskedLines(
      "var g_allow_margin = [\n"
      "  \"57px\", // High\n"
      "  \"26px\"];\n"
      "x.SetWindowSize(f(1), [2]); y.SetWindowSize;\n"
      "var g_menuon = \"a\";\n"
      "\n");
  EXPECT_EQ(lines, (std::vector<std::string>{"var g_allow_margin = [", "...", "... ] ;",
                                             "x . SetWindowSize ( ... ) ; y . SetWindowSize ;",
                                             "var g_menuon = \"a\";", "", ""}));
}

// Which scripts of the inventory are held to one logic: the three that
// differ by folder, not the catalogues nor those kept once.
TEST(ScriptCopies, InventoryNamesTheScriptsWithOneLogic) {
  // Walks the whole inventory and keeps the paths of the entries it marks as differing only in
  // layout values.
  std::vector<std::string> names;
  for (const auto& f : skin::inventory::files())
    if (skin::inventory::differsOnlyInLayout(f)) names.emplace_back(f.path);
  EXPECT_EQ(names, (std::vector<std::string>{"JS/APPADD.JS", "JS/MAIN.JS", "JS/SECVIEW.JS"}));
}

}  // namespace
