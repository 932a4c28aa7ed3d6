// The message catalogue reader and the `catalogue` verify rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "module_builder.h"
#include "skin/catalogue.h"
#include "skin/charset.h"
#include "skin/io.h"
#include "skin/verify.h"

namespace {

using skin::CatalogueValue;
using Kind = skin::CatalogueValue::Kind;

// ---------------------------------------------------------------------------
// Reader

struct ValueCase {
  // The value exactly as the catalogue would spell it, so it can hold quotes, escapes, line breaks
  // and whole array forms.
  const char* source;  // the value as written after "var X = "
  // The kind the reader must report. The strings are compared for every kind, so number cases
  // expect an empty list.
  Kind kind;
  double number;
  std::vector<std::string> strings;
  // Expected true whenever a string holds a newline escape or a backslash line continuation. For
  // an array it is true when any one entry does, as in ["a", "b\nc"].
  bool multiline;
};

TEST(CatalogueReader, ReadsValuesAsTheOldEngineDoes) {
  const ValueCase cases[] = {
      // numbers: leading-zero literals are octal unless they hold an 8 or a 9
      {"00000004", Kind::Number, 4, {}, false},
      {"00000000", Kind::Number, 0, {}, false},
      {"010", Kind::Number, 8, {}, false},
      {"08", Kind::Number, 8, {}, false},
      {"0019", Kind::Number, 19, {}, false},
      {"183", Kind::Number, 183, {}, false},
      {"0x32A1E508", Kind::Number, 849470728, {}, false},
      {"0XfF", Kind::Number, 255, {}, false},
      {"1.5e2", Kind::Number, 150, {}, false},
      {"-7", Kind::Number, -7, {}, false},
      // strings: both quotes, every escape form, UTF-8 kept
      {"\"plain\"", Kind::String, 0, {"plain"}, false},
      {"'single \"quoted\"'", Kind::String, 0, {"single \"quoted\""}, false},
      {R"("a\"b\\c\'d")", Kind::String, 0, {"a\"b\\c'd"}, false},
      {R"("\x41\u3042\101\0")",
       Kind::String,
       0,
       {std::string("A\xE3\x81\x82"
                    "A") +
        '\0'},
       false},
      {R"("\uD83D\uDE00")", Kind::String, 0, {"\xF0\x9F\x98\x80"}, false},
      {R"("tab\there")", Kind::String, 0, {"tab\there"}, false},
      {"\"\xE3\x83\x97\xE3\x83\xAD \xEF\xBC\x9F\"",
       Kind::String,
       0,
       {"\xE3\x83\x97\xE3\x83\xAD \xEF\xBC\x9F"},
       false},
      {"\"trailing blank \"", Kind::String, 0, {"trailing blank "}, false},
      // strings that hold or continue over a line break
      {R"("one\ntwo")", Kind::String, 0, {"one\ntwo"}, true},
      {"\"one\\\r\ntwo\"", Kind::String, 0, {"onetwo"}, true},
      // arrays of strings
      {"[]", Kind::Strings, 0, {}, false},
      {"[\"a\", 'b',\n \"c\"]", Kind::Strings, 0, {"a", "b", "c"}, false},
      {"new Array(\"a\", \"b\")", Kind::Strings, 0, {"a", "b"}, false},
      {"[\"a\", \"b\\nc\"]", Kind::Strings, 0, {"a", "b\nc"}, true},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.source);
    // Each case becomes a whole definition "var X = <source>;\n", so the reader also has to find
    // the end of the value.
    auto p = skin::parseCatalogue(std::string("var X = ") + c.source + ";\n");
    // ASSERT returns from the whole test, so one case that fails to parse skips every case after
    // it.
    ASSERT_EQ(p.error, "");
    ASSERT_EQ(p.vars.size(), 1u);
    const CatalogueValue& v = p.vars[0].value;
    EXPECT_EQ(v.kind, c.kind);
    // The table puts 0 in number for non-number kinds. Only Number cases compare it.
    if (c.kind == Kind::Number) {
      // The comparison is exact, which works because every expected number here is an integer a
      // double holds exactly.
      EXPECT_EQ(v.number, c.number);
    }
    EXPECT_EQ(v.strings, c.strings);
    EXPECT_EQ(v.multiline, c.multiline);
  }
}

TEST(CatalogueReader, CountsLinesAcrossCommentsAndLineEnds) {
  // The source has a UTF-8 BOM, CR LF line ends, a block comment spanning two lines, a trailing
  // line comment, and a definition split over five lines.
  auto p = skin::parseCatalogue(
      "\xEF\xBB\xBF// heading\r\n/* a\r\n   block */ var A = 1;\r\n\r\nvar B = \"x\"; // tail\n"
      "var\nC\n=\n[\"y\"]\n;");
  ASSERT_EQ(p.error, "");
  ASSERT_EQ(p.vars.size(), 3u);
  EXPECT_EQ(p.vars[0].line, 3u);
  EXPECT_EQ(p.vars[1].line, 5u);
  EXPECT_EQ(p.vars[2].line, 7u);
  // The literal keeps the value as written, separate from the number it was read as.
  EXPECT_EQ(p.vars[0].value.literal, "1");
}

struct ErrorCase {
  const char* source;
  const char* message;  // a part of the error
  // 0 skips the line check (see below). Every case here gives a line.
  std::size_t line;
};

TEST(CatalogueReader, RefusesWhatIsNotAPlainDefinition) {
  const ErrorCase cases[] = {
      {"var A = 1;\nvar B = [\"a\", \"b\",];", "empty entry", 2},
      {"var B = [\"a\", , \"b\"];", "empty entry", 1},
      {"var A = 1\nvar B = 2;", "expected ';'", 1},
      {"A = 1;", "expected 'var'", 1},
      {"var A = \"open\n\";", "not closed", 1},
      {"var A = 1;\n/* open", "comment is not closed", 2},
      {"var A = B;", "neither a number", 1},
      {"var A = \"a\" + \"b\";", "unexpected character '+'", 1},
      {"var A = 1a;", "malformed number", 1},
      {"var A = 0x;", "hex number without digits", 1},
      {"var A = \"\\xZZ\";", "bad \\x escape", 1},
      {"var A = \"\\u12\";", "bad \\u escape", 1},
      {"var A = [1, 2];", "expected a string", 1},
      {"var A = new Object();", "expected 'Array'", 1},
      {"var var = 1;", "variable name", 1},
      {"var A = 1, B = 2;", "expected ';'", 1},
      {"var A = 1; @", "unexpected character '@'", 1},
      {"var A = 1e999;", "out of range", 1},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.source);
    auto p = skin::parseCatalogue(c.source);
    // ASSERT ends the test at the first source that parses cleanly.
    ASSERT_NE(p.error, "");
    EXPECT_NE(p.error.find(c.message), std::string::npos) << p.error;
    if (c.line) {
      EXPECT_EQ(p.errorLine, c.line);
    }
  }
}

// ---------------------------------------------------------------------------
// Check against the shared layout

// A correct catalogue, one definition a line (line i + 2 holds slot i), in
// the forms the real files use.
std::vector<std::string> validLines() {
  // The heading takes index 0, so slot i is at index i + 1, which is file line i + 2.
  std::vector<std::string> lines{"// test catalogue"};
  // The layout order is the order the check demands, so the fixture follows it slot by slot.
  for (const skin::CatalogueSlot& s : skin::catalogueLayout()) {
    std::string name = s.name, value;
    switch (s.kind) {
      case Kind::Number:
        if (name.rfind("MB_", 0) == 0) {
          // A single-digit value gives the eight-character form used by the real files, e.g. 4
          // becomes "00000004". Read as octal or as decimal it is the same value.
          value = "0000000" + std::to_string(static_cast<int>(s.value));
        } else if (name.rfind("VD_", 0) == 0) {
          char buf[16];
          // Error codes are written in upper-case hex, e.g. 849470729 becomes 0x32A1E509.
          std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(s.value));
          value = buf;
        } else {
          value = std::to_string(static_cast<int>(s.value));
        }
        break;
      case Kind::String:
        // Each message is unique, non-empty and on one line, so it breaks none of the string
        // rules.
        value = "\"Text of " + name + ".\"";
        break;
      case Kind::Strings:
        value = "[";
        for (std::size_t i = 0; i < s.entries; ++i)
          value += (i ? ", \"" : "\"") + name + " " + std::to_string(i) + "\"";
        value += "]";
        break;
    }
    lines.push_back("var " + name + " = " + value + ";");
  }
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string s;
  // Every line gets a newline, including the last one.
  for (const auto& l : lines) s += l + "\n";
  return s;
}

std::size_t lineOf(const std::vector<std::string>& lines, const std::string& name) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("var " + name + " ", 0) == 0) return i;
  // ADD_FAILURE lets the test go on. The returned 0 then points at the heading line.
  ADD_FAILURE() << name << " not in fixture";
  return 0;
}

void setValue(std::vector<std::string>& lines, const std::string& name, const std::string& value) {
  // The whole line is replaced, so the variable keeps its place and line number.
  lines[lineOf(lines, name)] = "var " + name + " = " + value + ";";
}

std::vector<std::string> findingsFor(const std::vector<std::string>& lines) {
  // Parse errors come back as findings too, as the syntax-error case shows.
  return skin::checkCatalogue(skin::parseCatalogue(joinLines(lines)));
}

TEST(CatalogueCheck, LayoutHasTheSharedNamesAndValues) {
  auto layout = skin::catalogueLayout();
  // Fifty slots in total, 32 of them messages. The untouched fixture must yield no findings, since
  // every fault case is measured against it.
  ASSERT_EQ(layout.size(), 50u);
  EXPECT_STREQ(layout[0].name, "MB_OK");
  EXPECT_STREQ(layout[49].name, "ALERT_FORCE_LOW");
  std::size_t messages = 0;
  for (const auto& s : layout) messages += s.kind == Kind::String;
  EXPECT_EQ(messages, 32u);
  EXPECT_TRUE(findingsFor(validLines()).empty());
}

struct FaultCase {
  const char* what;
  std::function<void(std::vector<std::string>&)> breakIt;
  // Findings must match these in both count and order.
  std::vector<std::string> expected;  // each a part of one finding, in order
};

TEST(CatalogueCheck, ReportsEachFaultOnce) {
  using L = std::vector<std::string>;
  const FaultCase cases[] = {
      {"renamed variable",
       [](L& l) { l[lineOf(l, "ALERT_PORT")] = "var ALERT_PORTS = \"x\";"; },
       {"ALERT_PORTS (line 39) is not a catalogue variable: ALERT_PORT is expected in its place"}},
      {"renamed variable next to a missing one",
       [](L& l) {
         // The rename comes first. The lookup that follows still finds ALERT_PORT_INVALID, because
         // "var ALERT_PORTS " does not start with "var ALERT_PORT_INVALID ".
         l[lineOf(l, "ALERT_PORT")] = "var ALERT_PORTS = \"x\";";
         l.erase(l.begin() + lineOf(l, "ALERT_PORT_INVALID"));
       },
       {"ALERT_PORTS (line 39) is not a catalogue variable", "ALERT_PORT is not defined",
        "ALERT_PORT_INVALID is not defined"}},
      {"extra variable",
       [](L& l) { l.push_back("var ALERT_EXTRA = \"x\";"); },
       {"ALERT_EXTRA (line 52) is not a catalogue variable"}},
      {"missing variable",
       [](L& l) { l.erase(l.begin() + lineOf(l, "IDNO")); },
       {"IDNO is not defined"}},
      {"wrong box type",
       [](L& l) { setValue(l, "MB_YESNO", "00000005"); },
       {"MB_YESNO (line 6) is 5 (written 00000005), expected 4"}},
      {"box type read as octal",
       [](L& l) { setValue(l, "MB_YESNO", "00000010"); },
       {"MB_YESNO (line 6) is 8 (written 00000010), expected 4"}},
      {"wrong result code",
       [](L& l) { setValue(l, "IDYES", "7"); },
       {"IDYES (line 13) is 7 (written 7), expected 6"}},
      {"error code one off",
       [](L& l) { setValue(l, "VD_ERROR_OVER_MAX_RULE", "0x32A1E508"); },
       {"VD_ERROR_OVER_MAX_RULE (line 17) is 849470728 (0x32A1E508) (written 0x32A1E508), "
        "expected 849470729 (0x32A1E509)"}},
      {"error code as a string",
       [](L& l) { setValue(l, "ERROR_ALREADY_EXISTS", "\"183\""); },
       {"ERROR_ALREADY_EXISTS (line 15) is a string, expected a number"}},
      {"reordered pair",
       [](L& l) { std::swap(l[lineOf(l, "ALERT_PORT")], l[lineOf(l, "ALERT_PORT_INVALID")]); },
       {"is out of order"}},
      {"variable moved to the end",
       [](L& l) {
         auto i = lineOf(l, "MB_OK");
         l.push_back(l[i]);
         l.erase(l.begin() + i);
       },
       {"MB_OK (line 51) is out of order: it belongs first"}},
      {"array with 8 entries",
       [](L& l) {
         // An eighth entry, one more than the fixture's seven.
         setValue(l, "g_log_category", "[\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\"]");
       },
       {"g_log_category (line 18) has 8 entries, expected 7"}},
      {"array with 4 entries",
       [](L& l) { setValue(l, "g_log_action", "new Array(\"a\",\"b\",\"c\",\"d\")"); },
       {"g_log_action (line 19) has 4 entries, expected 5"}},
      {"caption array as a string",
       [](L& l) { setValue(l, "g_log_action", "\"a,b,c,d,e\""); },
       {"g_log_action (line 19) is a string, expected an array of strings"}},
      {"empty caption",
       [](L& l) { setValue(l, "g_log_action", "[\"a\",\"b\",\"\",\"d\",\"e\"]"); },
       {"g_log_action (line 19) entry 2 is empty"}},
      {"message over two lines",
       [](L& l) { setValue(l, "ALERT_DEL_RULE", "\"Delete?\\nSure?\""); },
       {"ALERT_DEL_RULE (line 25) is not a single-line string"}},
      {"message continued over lines",
       [](L& l) { setValue(l, "ALERT_DEL_RULE", "\"Delete?\\\nSure?\""); },
       {"ALERT_DEL_RULE (line 25) is not a single-line string"}},
      {"empty message",
       [](L& l) { setValue(l, "ALERT_FORCE_LOW", "\"\""); },
       {"ALERT_FORCE_LOW (line 51) is empty"}},
      {"message as an array",
       [](L& l) { setValue(l, "ALERT_PORT", "[\"x\"]"); },
       {"ALERT_PORT (line 39) is an array of strings, expected a string"}},
      {"defined twice",
       [](L& l) { l.push_back("var IDOK = 1;"); },
       {"IDOK (line 52) is defined again (first at line 8)"}},
      {"syntax error stops the check",
       [](L& l) { l[10] += " oops"; },
       {"line 11: expected 'var' but found 'oops'"}},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh fixture, so the faults never add up.
    auto lines = validLines();
    c.breakIt(lines);
    auto findings = findingsFor(lines);
    ASSERT_EQ(findings.size(), c.expected.size()) << ::testing::PrintToString(findings);
    for (std::size_t i = 0; i < findings.size(); ++i)
      EXPECT_NE(findings[i].find(c.expected[i]), std::string::npos) << findings[i];
  }
}

// The check compares values, not spellings. Decimal 849470728 equals 0x32A1E508, 0xB7 equals 183,
// and "0" equals MB_OK's zero-padded form.
TEST(CatalogueCheck, DecimalErrorCodesAreTheSameValues) {
  auto lines = validLines();
  setValue(lines, "VD_ERROR_SHAREADD_LOCALIP", "849470728");
  setValue(lines, "VD_ERROR_OVER_MAX_RULE", "849470729");
  setValue(lines, "ERROR_ALREADY_EXISTS", "0xB7");
  setValue(lines, "MB_OK", "0");
  EXPECT_TRUE(findingsFor(lines).empty());
}

// ---------------------------------------------------------------------------
// The real catalogues

const char* const kSources[] = {
    "EN_US/JS/STRING.JS", "ES_LA/JS/STRING.JS",     "JP_JP/JS/STRING.JS",     "KO_KR/JS/STRING.JS",
    "PT_BR/JS/STRING.JS", "JP_JP/JS/STRING_EUC.JS", "JP_JP/JS/STRING_JIS.JS",
};

std::string sourceText(const std::string& name) {
  // Read byte for byte with no decoding. The sources in the tree are UTF-8.
  auto bytes = skin::readFile(std::filesystem::path(SKIN_SOURCE_DIR) / name);
  return std::string(bytes.begin(), bytes.end());
}

// The source as the module carries it: in its character set, CR LF.
skin::Bytes staged(const std::string& name, const std::string& utf8) {
  std::string crlf;
  // Inserts a CR before every LF. Input that already had CR LF would end up with CR CR LF, so the
  // sources are expected to use bare LF.
  for (char c : utf8) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  skin::CharsetProblem problem;
  // The target character set follows the resource name, which is why the Shift_JIS test below can
  // stage JIS text under the EUC name.
  auto encoded = skin::encodeFor(name, crlf, &problem);
  // The failure is recorded and empty bytes are returned, so the module still builds and the later
  // checks report on their own.
  if (!encoded) {
    ADD_FAILURE() << name << ":" << problem.line << ":" << problem.column << " " << problem.message;
    return {};
  }
  return skin::Bytes(encoded->begin(), encoded->end());
}

skin::test::ModuleSpec realCatalogues() {
  skin::test::ModuleSpec spec;
  // All seven catalogues go into one module, each in its own character set with CR LF.
  for (const char* name : kSources) spec.html(name, staged(name, sourceText(name)));
  return spec;
}

std::vector<skin::Finding> catalogueFindings(const skin::test::ModuleSpec& spec) {
  skin::Module m(skin::test::buildModule(spec));
  // Only the catalogue rule runs, so findings from other rules cannot mix in.
  return skin::verify(m, {"catalogue"});
}

std::string describe(const std::vector<skin::Finding>& f) {
  std::string s;
  // One "resource: message" line per finding, for failure output.
  for (const auto& x : f) s += x.resource + ": " + x.message + "\n";
  return s;
}

TEST(CatalogueSources, EachFollowsTheLayout) {
  // The resources the rule knows must be exactly kSources, in the same order.
  EXPECT_EQ(std::vector<std::string>(skin::catalogueResources().begin(),
                                     skin::catalogueResources().end()),
            std::vector<std::string>(std::begin(kSources), std::end(kSources)));
  for (const char* name : kSources) {
    SCOPED_TRACE(name);
    // The UTF-8 sources are parsed as they are, before any encoding, and must pass the check on
    // their own.
    auto parsed = skin::parseCatalogue(sourceText(name));
    EXPECT_EQ(skin::checkCatalogue(parsed), std::vector<std::string>{});
  }
}

TEST(CatalogueSources, JapaneseVariantsDifferFromTheCatalogueInThreeMessagesOnly) {
  auto main = skin::parseCatalogue(sourceText("JP_JP/JS/STRING.JS"));
  auto euc = skin::parseCatalogue(sourceText("JP_JP/JS/STRING_EUC.JS"));
  auto jis = skin::parseCatalogue(sourceText("JP_JP/JS/STRING_JIS.JS"));
  ASSERT_EQ(main.vars.size(), 50u);
  ASSERT_EQ(euc.vars.size(), 50u);
  ASSERT_EQ(jis.vars.size(), 50u);
  std::vector<std::string> differ;
  for (std::size_t i = 0; i < 50; ++i) {
    // The two encoded variants must agree value by value. == covers both kind and contents.
    EXPECT_EQ(euc.vars[i].value, jis.vars[i].value) << euc.vars[i].name;
    if (!(main.vars[i].value == euc.vars[i].value)) differ.push_back(main.vars[i].name);
  }
  // These three, in layout order, are the only slots where STRING.JS differs.
  EXPECT_EQ(differ, (std::vector<std::string>{"ALERT_IP_INVALID", "ALERT_PORT_INVALID",
                                              "ALERT_FORCE_LOW"}));
  // Slot 38 is ALERT_PORT_INVALID. The variants say 65535 where STRING.JS says 65534.
  EXPECT_NE(euc.vars[38].value.strings[0].find("65535"), std::string::npos);
  EXPECT_NE(main.vars[38].value.strings[0].find("65534"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The rule over a module

TEST(CatalogueRule, RealCataloguesStagedPass) {
  auto findings = catalogueFindings(realCatalogues());
  // This clean staged set is the baseline the fault cases below change one resource at a time.
  EXPECT_TRUE(findings.empty()) << describe(findings);
}

TEST(CatalogueRule, ModuleWithoutCataloguesIsLeftToTheInventory) {
  skin::test::ModuleSpec spec;
  spec.html("EN_US/MAIN.HTM", "<html></html>\r\n");
  // With none of the catalogue resources present, this rule reports nothing.
  EXPECT_TRUE(catalogueFindings(spec).empty());
}

struct ModuleFault {
  const char* what;
  const char* resource;                                       // replaced in the module
  std::function<std::string(std::string)> breakIt;            // on its UTF-8 source
  // Exactly one of breakIt and bytes is set. The bytes path skips staging, so content outside the
  // character set can be planted.
  std::function<skin::Bytes(std::string)> bytes;              // or: raw bytes from the source
  std::vector<std::pair<std::string, std::string>> expected;  // resource, part of message
};

std::string replaceOnce(std::string s, const std::string& from, const std::string& to) {
  auto at = s.find(from);
  // A miss is recorded and the text is returned unchanged. The case then fails on its findings as
  // well.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

std::string dropLine(std::string s, const std::string& start) {
  // The search starts at a newline, so it never matches the first line.
  auto at = s.find("\n" + start);
  EXPECT_NE(at, std::string::npos) << start;
  if (at == std::string::npos) return s;
  auto end = s.find('\n', at + 1);
  // Removes from the newline before the line up to, but not including, its own newline. On the
  // last line end is npos and erase takes the rest.
  return s.erase(at, end - at);
}

TEST(CatalogueRule, NamesTheCatalogueThatBreaksIt) {
  // Line numbers here are lines in the real files. Changing the JIS text makes it disagree with
  // the EUC variant, and the finding names the JIS resource.
  const ModuleFault cases[] = {
      {"renamed variable in KO_KR",
       "KO_KR/JS/STRING.JS",
       [](std::string s) { return replaceOnce(s, "var IDABORT ", "var ID_ABORT "); },
       nullptr,
       {{"KO_KR/JS/STRING.JS", "ID_ABORT (line 16) is not a catalogue variable: IDABORT"}}},
      {"wrong value in ES_LA",
       "ES_LA/JS/STRING.JS",
       [](std::string s) { return replaceOnce(s, "= 0x32A1E508;", "= 0x32A1E509;"); },
       nullptr,
       {{"ES_LA/JS/STRING.JS", "VD_ERROR_SHAREADD_LOCALIP (line 24) is 849470729"}}},
      {"reordered pair in PT_BR",
       "PT_BR/JS/STRING.JS",
       [](std::string s) {
         auto a = s.find("var ALERT_SELECT_EDIT_SHA ");
         auto b = s.find("var ALERT_SELECT_DEL_SHA ");
         auto e = s.find('\n', b);
         // This assumes the EDIT line comes before the DEL line. first runs from EDIT up to DEL,
         // and second is the DEL line with its newline.
         std::string first = s.substr(a, b - a), second = s.substr(b, e + 1 - b);
         // Replaces the span through DEL's newline with DEL first, then EDIT, which swaps the two
         // lines.
         return s.replace(a, e + 1 - a, second + first);
       },
       nullptr,
       {{"PT_BR/JS/STRING.JS", "is out of order"}}},
      {"array with 8 entries in EN_US",
       "EN_US/JS/STRING.JS",
       [](std::string s) {
         // Adds an eighth caption after the entry that ends g_log_category in EN_US.
         return replaceOnce(s, "\"Real-time Detection\"]", "\"Real-time Detection\", \"More\"]");
       },
       nullptr,
       {{"EN_US/JS/STRING.JS", "g_log_category (line 28) has 8 entries, expected 7"}}},
      {"JP variant missing a name",
       "JP_JP/JS/STRING_JIS.JS",
       [](std::string s) { return dropLine(s, "var ALERT_IPEND_NULL "); },
       nullptr,
       {{"JP_JP/JS/STRING_JIS.JS", "ALERT_IPEND_NULL is not defined"}}},
      {"JP variants with different texts",
       "JP_JP/JS/STRING_JIS.JS",
       [](std::string s) { return replaceOnce(s, "65535", "65534"); },
       nullptr,
       {{"JP_JP/JS/STRING_JIS.JS",
         "ALERT_PORT_INVALID (line 59) differs from its text in JP_JP/JS/STRING_EUC.JS"}}},
      {"syntax error in JP_JP",
       "JP_JP/JS/STRING.JS",
       [](std::string s) { return replaceOnce(s, "var IDOK = 1;", "var IDOK = 1"); },
       nullptr,
       {{"JP_JP/JS/STRING.JS", "line 14: expected ';' after the value of IDOK"}}},
      {"bytes not in the catalogue's character set",
       "EN_US/JS/STRING.JS",
       nullptr,
       [](std::string s) {
         skin::Bytes b(s.begin(), s.end());  // UTF-8 "é" is not ASCII
         // A comment line with CR LF is appended, so apart from the character set the catalogue
         // stays valid.
         b.insert(b.end(), {'/', '/', ' ', 0xC3, 0xA9, '\r', '\n'});
         return b;
       },
       {{"EN_US/JS/STRING.JS", "cannot be read as"}}},
  };
  for (const ModuleFault& c : cases) {
    SCOPED_TRACE(c.what);
    skin::test::ModuleSpec spec;
    for (const char* name : kSources) {
      std::string text = sourceText(name);
      // Names are compared as strings, not as pointers.
      if (std::string(name) != c.resource)
        spec.html(name, staged(name, text));
      else if (c.breakIt)
        spec.html(name, staged(name, c.breakIt(text)));
      else
        spec.html(name, c.bytes(text));
    }
    auto findings = catalogueFindings(spec);
    // The count must match exactly, so an extra finding on an untouched catalogue fails the case.
    ASSERT_EQ(findings.size(), c.expected.size()) << describe(findings);
    for (std::size_t i = 0; i < findings.size(); ++i) {
      EXPECT_EQ(findings[i].rule, "catalogue");
      EXPECT_EQ(findings[i].resource, c.expected[i].first);
      EXPECT_NE(findings[i].message.find(c.expected[i].second), std::string::npos)
          << findings[i].message;
    }
  }
}

TEST(CatalogueRule, ShiftJisVariantStoredInEucJpIsCaught) {
  // The right text in the wrong character set: read as Shift_JIS it either
  // fails to decode or no longer matches the EUC-JP variant.
  auto spec = realCatalogues();
  // Only the JIS resource is replaced, with its own text encoded as the EUC variant would be.
  for (auto& r : spec.resources)
    if (r.name.str() == "JP_JP/JS/STRING_JIS.JS")
      r.data = staged("JP_JP/JS/STRING_EUC.JS", sourceText("JP_JP/JS/STRING_JIS.JS"));
  auto findings = catalogueFindings(spec);
  ASSERT_FALSE(findings.empty());
  // Each finding must name the JIS resource, never the EUC one it is compared against.
  for (const auto& f : findings) EXPECT_EQ(f.resource, "JP_JP/JS/STRING_JIS.JS") << f.message;
}

}  // namespace
