// Each rule on the file's shape, tree, version record and contents, with a
// small module that breaks it. The other rules (inventory, catalogues...)
// need whole locale folders and are left out here.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "module_builder.h"
#include "skin/verify.h"

namespace {

using skin::test::id;
using skin::test::ModuleSpec;
using skin::test::named;
using skin::test::VersionSpec;

// check() passes exactly these ids to verify, so the exact comparison in the shape cases only ever
// sees findings from them. EveryRuleIsRegistered fails on any id here that skin::rules() lacks.
const std::vector<std::string> kRules = {
    "pe_format",           "pe_dll",         "pe_subsystem",  "pe_relocatable",
    "pe_exports",          "pe_imports",     "pe_sections",   "pe_entry",
    "tree_types",          "tree_names",     "tree_order",    "tree_languages",
    "tree_codepage",       "name_form",      "version_fixed", "version_strings",
    "version_translation", "version_layout", "text_crlf",     "text_charset",
    "gif_signature"};

// The baseline that every case copies and then breaks: a page, script, style sheet and GIF under
// EN_US, and one page in each of three other locale folders, with every text line ending in CR LF.
// Header fields and the version record stay at ModuleSpec's defaults. AGoodModuleBreaksNoRule
// requires this spec to yield no finding, which is what lets each case blame every finding on its
// own change.
ModuleSpec goodSpec() {
  ModuleSpec s;
  // The pages outside EN_US hold non-ASCII bytes, so text_charset must accept each locale's own
  // text on a passing file, not only plain ASCII.
  s.html("EN_US/MAIN.HTM", "<html>\r\n<body></body>\r\n</html>\r\n")
      .html("EN_US/JS/COMMON.JS", "var g_a = 1;\r\n")
      .html("EN_US/STYLE/STYLE.CSS", "body { margin: 0; }\r\n")
      .html("EN_US/IMG/TAB01.GIF", skin::test::tinyGif())
      .html("ES_LA/MAIN.HTM", "Configuraci\xF3n\r\n")
      .html("KO_KR/MAIN.HTM", "\xC7\xD1\xB1\xDB\r\n")
      .html("JP_JP/MAIN.HTM", "\xC6\xFC\xCB\xDC\r\n");
  return s;
}

// Builds the bytes from the spec, wraps them in a Module and runs only the kRules ids on it.
std::vector<skin::Finding> check(const ModuleSpec& spec) {
  skin::Module m(skin::test::buildModule(spec));
  return skin::verify(m, kRules);
}

// Writes one line per finding as "  rule: resource: message". A finding on the whole file has an
// empty resource and so reads "rule: : message", the form FindingsSayWhatIsWrong searches for. The
// sink test formats its lines the same way by hand, so the two must change together.
std::string describe(const std::vector<skin::Finding>& fs) {
  std::string s;
  for (const auto& f : fs) s += "  " + f.rule + ": " + f.resource + ": " + f.message + "\n";
  return s;
}

TEST(VerifyRules, EveryRuleIsRegistered) {
  std::set<std::string> have;
  for (const auto& r : skin::rules()) have.insert(r.id);
  for (const auto& r : kRules) EXPECT_TRUE(have.count(r)) << r;
}

// Each variant is applied to a fresh goodSpec and must still yield nothing: a lower-case import
// name, no imports at all, line-end bytes inside a GIF, and an empty page.
TEST(VerifyRules, AGoodModuleBreaksNoRule) {
  std::vector<std::function<void(ModuleSpec&)>> variants = {
      [](ModuleSpec&) {},
      [](ModuleSpec& s) { s.imports = {"kernel32.dll"}; },  // case of the DLL name is free
      [](ModuleSpec& s) { s.imports.clear(); },
      [](ModuleSpec& s) {  // bytes that look like line ends inside an image are fine
        skin::Bytes gif = skin::test::tinyGif();
        // The two bytes go in before the GIF's last byte, which leaves its signature at the front
        // and its final byte at the end. In a text file this LF-then-CR pair would be two bare
        // line ends.
        gif.insert(gif.end() - 1, {'\n', '\r'});
        s.html("EN_US/IMG/LF.GIF", gif);
      },
      [](ModuleSpec& s) { s.html("EN_US/EMPTY.HTM", ""); },
  };
  for (std::size_t i = 0; i < variants.size(); ++i) {
    ModuleSpec s = goodSpec();
    variants[i](s);
    auto f = check(s);
    // The variant index in the message tells which one broke, and describe lists the findings it
    // drew.
    EXPECT_TRUE(f.empty()) << "variant " << i << ":\n" << describe(f);
  }
}

// Holds one broken module and what verify must say of it. EachBrokenRuleIsReportedOnItsResource
// applies breakIt to a fresh copy of goodSpec.
struct Case {
  const char* what;
  std::function<void(ModuleSpec&)> breakIt;
  std::set<std::string> rules;  // the rules that must fire
  const char* resource;         // a finding of the first rule names this ("" the file)
  bool exact = true;            // and no other rule fires
};

TEST(VerifyRules, EachBrokenRuleIsReportedOnItsResource) {
  // Turns an edit of a VersionSpec into a breakIt. It starts from a default VersionSpec rather
  // than goodSpec's record, applies the edit, and puts the built bytes in place of the module's
  // version record.
  auto version = [](std::function<void(VersionSpec&)> f) {
    return [f](ModuleSpec& s) {
      VersionSpec v;
      f(v);
      s.version = skin::test::buildVersionRecord(v);
    };
  };
  // Sets the value of each entry named key, in the first string table only. A key that is not
  // there changes nothing, and the case would then fail as silent.
  auto setString = [](VersionSpec& v, const std::string& key, const std::string& value) {
    for (auto& [k, val] : v.tables[0].second)
      if (k == key) val = value;
  };
  // Resources are named by a type alone ("24", "HTML"), by a numbered type and id ("23/7",
  // "16/1"), or, for named type-23 entries, by the name alone. An empty string means the file as a
  // whole.
  const Case cases[] = {
      {"PE32 image", [](ModuleSpec& s) { s.pe32 = true; }, {"pe_format"}, ""},
      {"x86 machine", [](ModuleSpec& s) { s.machine = 0x14C; }, {"pe_format"}, ""},
      {"not a DLL", [](ModuleSpec& s) { s.characteristics = 0x0022; }, {"pe_dll"}, ""},
      {"console subsystem", [](ModuleSpec& s) { s.subsystem = 3; }, {"pe_subsystem"}, ""},
      {"no dynamic base",
       [](ModuleSpec& s) { s.dllCharacteristics = 0x0100; },
       {"pe_relocatable"},
       ""},
      {"no relocations", [](ModuleSpec& s) { s.relocations = false; }, {"pe_relocatable"}, ""},
      {"relocations stripped",
       [](ModuleSpec& s) { s.characteristics |= 1; },
       {"pe_relocatable"},
       ""},
      {"exports", [](ModuleSpec& s) { s.exports = {"DllGetVersion"}; }, {"pe_exports"}, ""},
      {"msvcrt import",
       [](ModuleSpec& s) { s.imports.push_back("msvcrt.dll"); },
       {"pe_imports"},
       ""},
      {"named type",
       [](ModuleSpec& s) {
         // Entries added by hand give type, name, language, code page and data in that order. Here
         // the type is a name, so tree_types reports it by that name.
         s.add({named("HTML"), named("EN_US/X.HTM"), 1042, 0, {}});
       },
       {"tree_types"},
       "HTML"},
      {"type 24",
       [](ModuleSpec& s) {
         // A numbered type that tree_types refuses, reported under its number alone.
         s.add({id(24), id(1), 1042, 0, {}});
       },
       {"tree_types"},
       "24"},
      {"no version record",
       [](ModuleSpec& s) { s.version.reset(); },
       {"tree_types", "version_fixed"},
       ""},
      {"numbered page",
       [](ModuleSpec& s) {
         // A page under number 7 instead of a name. tree_names reports it as type and id.
         s.add({id(23), id(7), 1042, 0, {}});
       },
       {"tree_names"},
       "23/7"},
      {"second version id",
       [](ModuleSpec& s) {
         // A second version record beside the builder's 16/1.
         s.add({id(16), id(2), 1042, 0, {}});
       },
       {"tree_names"},
       "16/2"},
      {"named version",
       [](ModuleSpec& s) {
         // The version record under a name rather than id 1.
         s.add({id(16), named("VERSION"), 1042, 0, {}});
       },
       {"tree_names"},
       "16/VERSION"},
      {"names in descending order",
       [](ModuleSpec& s) {
         // Starting from an empty spec with sortTree off, entries are written in the order they
         // are added. The version entry is added by hand as 16/1 and s.version is reset, so the
         // record is built only once, in the chosen place. B followed by A is out of order, and
         // the finding lands on A, the entry that arrives after a greater name.
         s = ModuleSpec{};
         s.sortTree = false;
         s.add({id(16), id(1), 1042, 0, skin::test::versionRecord()});
         s.version.reset();
         s.html("EN_US/B.HTM", "b\r\n").html("EN_US/A.HTM", "a\r\n");
       },
       {"tree_order"},
       "EN_US/A.HTM"},
      {"names in case-folded order",
       [](ModuleSpec& s) {
         s = ModuleSpec{};
         s.sortTree = false;
         s.add({id(16), id(1), 1042, 0, skin::test::versionRecord()});
         s.version.reset();
         // Compared as they stand, 'A' (0x41) sorts before '_' (0x5F), so BTNA belongs before
         // BTN_BG. Lower-cased, '_' would precede 'a' (0x61), which is the order written here, and
         // BTNA is the entry reported.
         s.html("EN_US/IMG/BTN_BG.GIF", skin::test::tinyGif())
             .html("EN_US/IMG/BTNA.GIF", skin::test::tinyGif());
       },
       {"tree_order"},
       "EN_US/IMG/BTNA.GIF"},
      {"types in descending order",
       [](ModuleSpec& s) {
         s = ModuleSpec{};
         s.sortTree = false;
         s.html("EN_US/A.HTM", "a\r\n");
         // s.version is read before it is reset. The empty ModuleSpec still carries a default
         // record, and dereferencing the optional after reset() would be undefined behaviour. Type
         // 16 then follows the type-23 pages, so the finding names type "16".
         s.add({id(16), id(1), 1042, 0, *s.version});
         s.version.reset();
       },
       {"tree_order"},
       "16"},
      {"id before names",
       [](ModuleSpec& s) {
         s = ModuleSpec{};
         s.sortTree = false;
         s.add({id(16), id(1), 1042, 0, skin::test::versionRecord()});
         s.version.reset();
         // Within type 23, the numbered entry comes before the named pages added after it, while a
         // resource directory lists named entries first. Both tree_order and tree_names fire.
         // std::set sorts tree_names first, so the resource check looks for a tree_names finding
         // on "23/3".
         s.add({id(23), id(3), 1042, 0, {}});
         s.html("EN_US/A.HTM", "a\r\n");
       },
       {"tree_order", "tree_names"},
       "23/3"},
      {"second language",
       [](ModuleSpec& s) {
         // EN_US/MAIN.HTM already exists in goodSpec, so this copy under 1033 gives the name a
         // second language.
         s.add({id(23), named("EN_US/MAIN.HTM"), 1033, 0, skin::test::bytesOf("x")});
       },
       {"tree_languages"},
       "EN_US/MAIN.HTM"},
      {"English language",
       [](ModuleSpec& s) {
         // A new name whose only language is 1033 still fires. The other hand-added entries in
         // these cases use 1042.
         s.add({id(23), named("EN_US/A.HTM"), 1033, 0, {}});
       },
       {"tree_languages"},
       "EN_US/A.HTM"},
      {"neutral version language",
       [](ModuleSpec& s) {
         // The version record moved to language 0.
         s.add({id(16), id(1), 0, 0, *s.version});
         s.version.reset();
       },
       {"tree_languages"},
       "16/1"},
      {"code page 1252",
       [](ModuleSpec& s) {
         // Code page 1252, where every passing entry in these cases gives 0.
         s.add({id(23), named("EN_US/A.HTM"), 1042, 1252, {}});
       },
       {"tree_codepage"},
       "EN_US/A.HTM"},
      {"lower case",
       [](ModuleSpec& s) { s.html("EN_US/main2.htm", ""); },
       {"name_form"},
       "EN_US/main2.htm"},
      {"non-ASCII",
       [](ModuleSpec& s) { s.html("EN_US/\xC3\x89.HTM", ""); },
       {"name_form"},
       "EN_US/\xC3\x89.HTM"},
      {"other locale",
       [](ModuleSpec& s) { s.html("FR_FR/MAIN.HTM", ""); },
       {"name_form"},
       "FR_FR/MAIN.HTM"},
      {"no folder", [](ModuleSpec& s) { s.html("MAIN.HTM", ""); }, {"name_form"}, "MAIN.HTM"},
      {"backslash",
       [](ModuleSpec& s) { s.html("EN_US\\MAIN.HTM", ""); },
       {"name_form"},
       "EN_US\\MAIN.HTM"},
      {"two subfolders",
       [](ModuleSpec& s) { s.html("EN_US/JS/LIB/A.JS", ""); },
       {"name_form"},
       "EN_US/JS/LIB/A.JS"},
      {"unknown subfolder",
       [](ModuleSpec& s) { s.html("EN_US/CSS/A.CSS", ""); },
       {"name_form"},
       "EN_US/CSS/A.CSS"},
      {"script at the top",
       [](ModuleSpec& s) { s.html("EN_US/A.JS", ""); },
       {"name_form"},
       "EN_US/A.JS"},
      {"style sheet among scripts",
       [](ModuleSpec& s) { s.html("EN_US/JS/A.CSS", ""); },
       {"name_form"},
       "EN_US/JS/A.CSS"},
      {"PNG image",
       [](ModuleSpec& s) { s.html("EN_US/IMG/A.PNG", ""); },
       {"name_form"},
       "EN_US/IMG/A.PNG"},
      {"page in IMG",
       [](ModuleSpec& s) { s.html("EN_US/IMG/A.HTM", ""); },
       {"name_form"},
       "EN_US/IMG/A.HTM"},
      {"no extension",
       [](ModuleSpec& s) { s.html("EN_US/README", ""); },
       {"name_form"},
       "EN_US/README"},
      {"two extensions",
       [](ModuleSpec& s) { s.html("EN_US/A.HTM.HTM", ""); },
       {"name_form"},
       "EN_US/A.HTM.HTM"},
      {"file version 4.0.0.8",
       version([](VersionSpec& v) { v.fileVersionLS = 8; }),
       {"version_fixed"},
       "16/1"},
      {"product version 4.1",
       version([](VersionSpec& v) { v.productVersionMS = 0x00040001; }),
       {"version_fixed"},
       "16/1"},
      {"bad signature",
       version([](VersionSpec& v) { v.signature = 0xFEEF04BE; }),
       {"version_fixed"},
       "16/1"},
      {"flags", version([](VersionSpec& v) { v.flags = 1; }), {"version_fixed"}, "16/1"},
      {"OS", version([](VersionSpec& v) { v.os = 4; }), {"version_fixed"}, "16/1"},
      {"file type EXE", version([](VersionSpec& v) { v.type = 1; }), {"version_fixed"}, "16/1"},
      {"a date", version([](VersionSpec& v) { v.dateLS = 1; }), {"version_fixed"}, "16/1"},
      {"no fixed part",
       version([](VersionSpec& v) { v.includeFixed = false; }),
       {"version_fixed", "version_layout"},
       "16/1"},
      {"empty company",
       version([&](VersionSpec& v) { setString(v, "CompanyName", ""); }),
       {"version_strings"},
       "16/1"},
      {"empty copyright",
       version([&](VersionSpec& v) { setString(v, "LegalCopyright", ""); }),
       {"version_strings"},
       "16/1"},
      {"dotted file version",
       version([&](VersionSpec& v) { setString(v, "FileVersion", "4.0.0.7"); }),
       {"version_strings"},
       "16/1"},
      {"comment filled",
       version([&](VersionSpec& v) { setString(v, "Comments", "hi"); }),
       {"version_strings"},
       "16/1"},
      {"keys swapped",
       version([](VersionSpec& v) { std::swap(v.tables[0].second[2], v.tables[0].second[3]); }),
       {"version_strings"},
       "16/1"},
      {"key missing",
       version([](VersionSpec& v) { v.tables[0].second.pop_back(); }),
       {"version_strings"},
       "16/1"},
      {"key added",
       version([](VersionSpec& v) {
         // A key with a value, appended after the default ones.
         v.tables[0].second.push_back({"Extra", "x"});
       }),
       {"version_strings"},
       "16/1"},
      {"second table",
       version([](VersionSpec& v) {
         // A second table beside the first, holding the default strings under the English key.
         v.tables.push_back({"040904b0", VersionSpec::defaultStrings()});
       }),
       {"version_strings"},
       "16/1"},
      {"English table key",
       version([](VersionSpec& v) { v.tables[0].first = "040904b0"; }),
       {"version_strings", "version_translation"},
       "16/1"},
      {"English translation",
       version([](VersionSpec& v) {
         // The one translation pair is replaced by English, while the string table's key stays as
         // it was.
         v.translations = {{0x0409, 0x04B0}};
       }),
       {"version_translation"},
       "16/1"},
      {"two translations",
       version([](VersionSpec& v) {
         // A second pair after the default one.
         v.translations.push_back({0x0412, 0x04B0});
       }),
       {"version_translation"},
       "16/1"},
      {"no translation",
       version([](VersionSpec& v) { v.translations.clear(); }),
       {"version_translation"},
       "16/1"},
      {"VarFileInfo first",
       version([](VersionSpec& v) { v.varFileInfoFirst = true; }),
       {"version_layout"},
       "16/1"},
      {"no VarFileInfo",
       version([](VersionSpec& v) { v.includeVarFileInfo = false; }),
       {"version_layout", "version_translation"},
       "16/1"},
      {"no StringFileInfo",
       version([](VersionSpec& v) { v.includeStringFileInfo = false; }),
       {"version_layout", "version_strings", "version_translation"},
       "16/1"},
      {"root key",
       version([](VersionSpec& v) { v.rootKey = "VS_VERSIONINFO"; }),
       {"version_layout"},
       "16/1"},
      {"not DWORD aligned",
       version([](VersionSpec& v) { v.omitKeyPadding = true; }),
       {"version_layout"},
       "16/1",
       false},
      {"bare LF",
       [](ModuleSpec& s) { s.html("EN_US/JS/A.JS", "a\r\nb\nc\r\n"); },
       {"text_crlf"},
       "EN_US/JS/A.JS"},
      {"bare CR",
       [](ModuleSpec& s) { s.html("EN_US/STYLE/A.CSS", "a\rb\r\n"); },
       {"text_crlf"},
       "EN_US/STYLE/A.CSS"},
      {"CR at the end",
       [](ModuleSpec& s) { s.html("EN_US/A.HTM", "a\r\n\r"); },
       {"text_crlf"},
       "EN_US/A.HTM"},
      {"LF first",
       [](ModuleSpec& s) { s.html("EN_US/A.HTM", "\na\r\n"); },
       {"text_crlf"},
       "EN_US/A.HTM"},
      {"Latin-1 in EN_US",
       [](ModuleSpec& s) { s.html("EN_US/A.HTM", "caf\xE9\r\n"); },
       {"text_charset"},
       "EN_US/A.HTM"},
      {"cut EUC-KR",
       [](ModuleSpec& s) { s.html("KO_KR/A.HTM", "\xC7\xD1\xC7\r\n"); },
       {"text_charset"},
       "KO_KR/A.HTM"},
      {"UTF-8 in ES_LA",
       [](ModuleSpec& s) { s.html("ES_LA/JS/A.JS", "\x81\r\n"); },
       {"text_charset"},
       "ES_LA/JS/A.JS"},
      {"replacement character in the UTF-8 sheet",
       [](ModuleSpec& s) {
         // The literal is split after the first three bytes because a hex escape takes every hex
         // digit that follows it. Without the split, 'a' would join "\xBF" into one out-of-range
         // escape.
         s.html("JP_JP/STYLE/STYLE.CSS",
                "\xEF\xBB\xBF"
                "a { }\r\n/* \xEF\xBF\xBD */\r\n");
       },
       {"text_charset"},
       "JP_JP/STYLE/STYLE.CSS"},
      {"GIF87a",
       [](ModuleSpec& s) {
         skin::Bytes g = skin::test::tinyGif();
         // Byte 4 is the '9' of the "GIF89a" signature, so this turns it into "GIF87a".
         g[4] = '7';
         s.html("EN_US/IMG/OLD.GIF", g);
       },
       {"gif_signature"},
       "EN_US/IMG/OLD.GIF"},
      {"PNG bytes",
       [](ModuleSpec& s) { s.html("EN_US/IMG/P.GIF", "\x89PNG\r\n\x1A\n"); },
       {"gif_signature"},
       "EN_US/IMG/P.GIF"},
      {"empty image",
       [](ModuleSpec& s) { s.html("EN_US/IMG/E.GIF", ""); },
       {"gif_signature"},
       "EN_US/IMG/E.GIF"},
  };
  // For each case, every listed rule must fire. When exact is set, the set of rules that fired
  // must equal the listed set. A finding of the first listed rule, in std::set order, must also
  // name the case's resource.
  for (const Case& c : cases) {
    ModuleSpec s = goodSpec();
    c.breakIt(s);
    const auto found = check(s);
    // Holds the ids of all findings with duplicates merged, so a rule that fires on several
    // entries counts once in the exact comparison.
    std::set<std::string> fired;
    for (const auto& f : found) fired.insert(f.rule);
    for (const auto& r : c.rules)
      EXPECT_TRUE(fired.count(r)) << c.what << ": " << r << " silent\n" << describe(found);
    // Only "not DWORD aligned" sets exact to false, which lets other rules fire beside
    // version_layout.
    if (c.exact) {
      EXPECT_EQ(fired, c.rules) << c.what << "\n" << describe(found);
    }
    // *c.rules.begin() is the alphabetically first id, not the first one written. For
    // {"version_layout", "version_strings", "version_translation"} it is version_layout, which
    // must name "16/1".
    bool named = false;
    for (const auto& f : found)
      named = named || (f.rule == *c.rules.begin() && f.resource == c.resource);
    EXPECT_TRUE(named) << c.what << ": no " << *c.rules.begin() << " finding on '" << c.resource
                       << "'\n"
                       << describe(found);
  }
}

// Checks message text, not only rule ids. Whole-file findings appear with an empty resource. The
// mixed-case KERNEL32.dll import passes and only msvcrt.dll is named. "a\nb\n" holds two bare LFs,
// the first at byte index 1.
TEST(VerifyRules, FindingsSayWhatIsWrong) {
  ModuleSpec s = goodSpec();
  s.subsystem = 3;
  s.imports = {"KERNEL32.dll", "msvcrt.dll"};
  s.html("EN_US/JS/B.JS", "a\nb\n");
  const auto found = check(s);
  const std::string all = describe(found);
  EXPECT_NE(all.find("pe_subsystem: : subsystem is 3 (console), not Windows GUI (2)"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("pe_imports: : imports from msvcrt.dll"), std::string::npos) << all;
  EXPECT_NE(all.find("text_crlf: EN_US/JS/B.JS: 2 line ends are not CR LF, the first at byte 1"),
            std::string::npos)
      << all;
}

// The module breaks both pe_subsystem and pe_exports, but only pe_exports is asked for, so exactly
// one finding comes back.
TEST(VerifyRules, OnlyTheAskedRulesRun) {
  ModuleSpec s = goodSpec();
  s.subsystem = 3;
  s.exports = {"X"};
  skin::Module m(skin::test::buildModule(s));
  auto f = skin::verify(m, {"pe_exports"});
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].rule, "pe_exports");
}

// Overlapping sections and a stray entry point cannot be described through ModuleSpec. Instead,
// the built bytes are patched in place at the offsets the builder reports in ModuleLayout.
TEST(VerifyRules, SectionsThatOverlapAndAnEntryPointOutsideTheCode) {
  skin::test::ModuleLayout at;
  const skin::Bytes good = skin::test::buildModule(goodSpec(), &at);
  auto get32 = [](const skin::Bytes& b, std::size_t o) {
    // Reads a little-endian value. The top byte is widened to uint32 first, so shifting it by 24
    // cannot overflow a signed int.
    return b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (std::uint32_t(b[o + 3]) << 24);
  };
  auto put32 = [](skin::Bytes& b, std::size_t o, std::uint32_t v) {
    // Writes v little-endian, lowest byte first.
    for (int i = 0; i < 4; ++i) b[o + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // Section headers: .text, .rdata, .rsrc, .reloc; fields at +8 virtual
  // size, +12 address, +16 raw size, +20 raw offset.
  auto section = [&](int i) { return at.sectionTableOffset + 40 * i; };
  // The entry point RVA sits 16 bytes into the optional header.
  const std::size_t entry = at.optionalHeaderOffset + 16;
  struct Patch {
    const char* what;
    std::function<void(skin::Bytes&)> apply;
    const char* rule;  // nullptr: no finding
    const char* says;
  } patches[] = {
      {"reloc at the address of rsrc",
       [&](skin::Bytes& b) { put32(b, section(3) + 12, get32(b, section(2) + 12)); }, "pe_sections",
       "section 3 '.rsrc' (RVA 0x3000+"},
      {"text runs into rdata in memory", [&](skin::Bytes& b) { put32(b, section(0) + 8, 0x1001); },
       "pe_sections", "in memory"},
      {"reloc data over rsrc data",
       [&](skin::Bytes& b) { put32(b, section(3) + 20, get32(b, section(2) + 20)); }, "pe_sections",
       "in the file"},
      {"entry point in no section", [&](skin::Bytes& b) { put32(b, entry, 0x7FFF0000); },
       "pe_entry", "entry point RVA 0x7fff0000 lies outside the file data of every section"},
      {"entry point in rsrc", [&](skin::Bytes& b) { put32(b, entry, get32(b, section(2) + 12)); },
       "pe_entry", "section 3 '.rsrc', which is not executable"},
      {"no entry point", [&](skin::Bytes& b) { put32(b, entry, 0); }, nullptr, ""},
      {"touching sections", [&](skin::Bytes& b) { put32(b, section(0) + 8, 0x1000); }, nullptr, ""},
  };
  // The messages count sections from 1, so index 2, .rsrc, is "section 3", and they place .rsrc at
  // RVA 0x3000 in the built module. A .text virtual size of 0x1001 overlaps the next section by
  // one byte, while 0x1000 only touches it and passes. An entry point of 0 draws no finding.
  for (const auto& p : patches) {
    skin::Bytes b = good;
    p.apply(b);
    skin::Module m(b);
    const auto found = skin::verify(m, {"pe_sections", "pe_entry"});
    // A patch with no rule must draw no finding at all. Any other patch must draw exactly one.
    if (!p.rule) {
      EXPECT_TRUE(found.empty()) << p.what << ":\n" << describe(found);
      continue;
    }
    // ASSERT stops this patch before found[0] is read from an empty list.
    ASSERT_EQ(found.size(), 1u) << p.what << ":\n" << describe(found);
    EXPECT_EQ(found[0].rule, p.rule) << p.what;
    EXPECT_NE(found[0].message.find(p.says), std::string::npos)
        << p.what << ": " << found[0].message;
  }
}

// With no rule list, verify runs every rule and returns its findings. Given {} and a sink, it must
// hand the sink the same findings in the same order, so an empty list with a sink also means every
// rule.
TEST(VerifyRules, ASinkIsHandedTheFindingsAKeptRunReturns) {
  // Every rule, the inventory's "missing" findings among them, on modules
  // that break many: a sink sees the same findings in the same order.
  std::vector<std::function<void(ModuleSpec&)>> variants = {
      [](ModuleSpec&) {},
      [](ModuleSpec& s) { s = ModuleSpec{}; },
      [](ModuleSpec& s) { s.version.reset(); },
      [](ModuleSpec& s) {
        VersionSpec v;
        v.omitKeyPadding = true;
        v.varFileInfoFirst = true;
        s.version = skin::test::buildVersionRecord(v);
      },
      [](ModuleSpec& s) {
        // Three bytes, too few for a version record header.
        s.version = skin::Bytes{1, 2, 3};
      },
      [](ModuleSpec& s) {
        s.subsystem = 3;
        // Beside a console subsystem, this adds a lower-case name, bare LFs, a folder outside the
        // locale set, and a page with no line end at all.
        s.html("en_us/x.htm", "a\nb\n").html("XX_YY/A.HTM", "x");
      },
  };
  for (std::size_t i = 0; i < variants.size(); ++i) {
    ModuleSpec spec = goodSpec();
    variants[i](spec);
    skin::Module m(skin::test::buildModule(spec));
    const std::string kept = describe(skin::verify(m));
    std::string sunk;
    skin::verify(m, {},
                 [&](std::string_view rule, std::string_view resource, std::string_view message) {
                   sunk += "  " + std::string(rule) + ": " + std::string(resource) + ": " +
                           std::string(message) + "\n";
                 });
    // Every variant must yield findings, so two empty strings cannot pass the comparison. Even the
    // unchanged goodSpec draws some once every rule runs.
    EXPECT_GT(kept.size(), 0u) << i;
    EXPECT_EQ(sunk, kept) << "variant " << i;
  }
}

TEST(VerifyRules, ARuleIdIsRegisteredOnce) {
  const std::size_t before = skin::rules().size();
  // A second registration of an existing id must throw std::logic_error and leave the registry's
  // size unchanged.
  EXPECT_THROW(skin::RuleRegistrar("pe_dll", "again", [](skin::VerifyContext&) {}),
               std::logic_error);
  EXPECT_EQ(skin::rules().size(), before);
}

}  // namespace
