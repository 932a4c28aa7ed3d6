// The commands as a user runs them: output formats, exit codes, and what
// each does with bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "module_builder.h"
#include "run_skin.h"

namespace fs = std::filesystem;

namespace {

using skin::test::ModuleSpec;

using skin::test::Result;
using skin::test::slurp;

// Each test gets its own scratch folder named after the process id and the test name, so
// concurrent runs and different tests never share files. The folder is removed both before and
// after the test.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("skin_cli_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run that stopped before TearDown with the same process id
    // and test name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes bytes under the scratch folder and returns the full path that the commands are then
  // given.
  fs::path write(const std::string& name, const skin::Bytes& b) {
    const fs::path p = dir_ / name;
    skin::writeFileAtomic(p, b);
    return p;
  }
  // The working folder is passed through to runSkin; only ExtractIntoTheCurrentFolder gives one.
  static Result run(const std::vector<std::string>& args, const fs::path& cwd = {}) {
    return skin::test::runSkin(args, cwd);
  }
  fs::path module(const ModuleSpec& s, const std::string& name = "m.dll") {
    return write(name, skin::test::buildModule(s));
  }
  // The base module holds two EN_US text resources with CR LF line ends and one PT_BR image. With
  // its version record this makes the "4 resources" that verify reports; ls, after one more
  // resource is added, reports 5.
  static ModuleSpec small() {
    ModuleSpec s;
    s.html("EN_US/MAIN.HTM", "<html>\r\n</html>\r\n")
        .html("EN_US/JS/COMMON.JS", "var g_x;\r\n")
        .html("PT_BR/IMG/TAB01.GIF", skin::test::tinyGif());
    return s;
  }
  fs::path dir_;
};

// Rule ids handed to verify with --rule so that it runs only these. The ok line counts them, so
// its expected text follows the 21 entries here.
const char* const kOwnRules[] = {
    "pe_format",           "pe_dll",         "pe_subsystem",  "pe_relocatable",
    "pe_exports",          "pe_imports",     "pe_sections",   "pe_entry",
    "tree_types",          "tree_names",     "tree_order",    "tree_languages",
    "tree_codepage",       "name_form",      "version_fixed", "version_strings",
    "version_translation", "version_layout", "text_crlf",     "text_charset",
    "gif_signature"};

// Adds a type-23 resource with a quote, a backslash and a tab in its name, plus a non-default
// language and codepage. The JSON is compared whole. Type 16 comes first, then the type-23 names
// in sorted order. Sizes follow the builder's text: "<html>\r\n</html>\r\n" is 6+2+7+2 = 17 bytes,
// and "var g_x;\r\n" is 10.
TEST_F(Cli, LsListsEveryResourceForPeopleAndAsJson) {
  ModuleSpec s = small();
  s.add({skin::test::id(23), skin::test::named("EN_US/Q\"\\\t.HTM"), 1033, 5,
         skin::test::bytesOf("abc")});
  const auto m = module(s).string();
  Result r = run({"ls", m, "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "[\n"
            "  {\"type\":16,\"name\":1,\"language\":1042,\"size\":" +
                std::to_string(skin::test::versionRecord().size()) +
                ",\"codepage\":0},\n"
                "  "
                "{\"type\":23,\"name\":\"EN_US/JS/"
                "COMMON.JS\",\"language\":1042,\"size\":10,\"codepage\":0},\n"
                "  "
                "{\"type\":23,\"name\":\"EN_US/"
                "MAIN.HTM\",\"language\":1042,\"size\":17,\"codepage\":0},\n"
                "  "
                "{\"type\":23,\"name\":\"EN_US/"
                "Q\\\"\\\\\\t.HTM\",\"language\":1033,\"size\":3,\"codepage\":5},\n"
                "  "
                "{\"type\":23,\"name\":\"PT_BR/IMG/"
                "TAB01.GIF\",\"language\":1042,\"size\":35,\"codepage\":0}\n"
                "]\n");
  // The listing for people is checked only by fragments: the header, the padded type column, the
  // version record shown by id as #1, and the total.
  r = run({"ls", m});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("TYPE"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("23    EN_US/MAIN.HTM"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("16    #1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("5 resources"), std::string::npos) << r.out;
}

// The JSON is compared exactly, so any change in key order, spacing or number form fails this
// test. The text form is checked by fragments: the fixed file version is shown dotted, while the
// string value keeps its own comma form.
TEST_F(Cli, VersionShowsTheRecord) {
  const auto m = module(small()).string();
  Result r = run({"version", m, "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "{\"fixed\":{\"signature\":4277077181,\"structVersion\":65536,\"fileVersionMS\":262144,"
      "\"fileVersionLS\":7,\"productVersionMS\":262144,\"productVersionLS\":7,\"flagsMask\":63,"
      "\"flags\":0,\"os\":262148,\"type\":2,\"subtype\":0,\"dateMS\":0,\"dateLS\":0},"
      "\"strings\":{\"080004b0\":{\"Comments\":\"\",\"CompanyName\":\"Kestrix Software\","
      "\"FileDescription\":\"Kestrix\",\"FileVersion\":\"4, 0, 0, 7\",\"InternalName\":"
      "\"Kestrix\",\"LegalCopyright\":\"Copyright (C) Kestrix Software\",\"LegalTrademarks\":"
      "\"\",\"OriginalFilename\":\"VDSkin.dll\",\"PrivateBuild\":\"\",\"ProductName\":"
      "\"Kestrix\",\"ProductVersion\":\"4, 0, 0, 7\",\"SpecialBuild\":\"\"}},"
      "\"translation\":[[2048,1200]]}\n");
  r = run({"version", m});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("file version       4.0.0.7"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ProductVersion    \"4, 0, 0, 7\""), std::string::npos) << r.out;

  // A module that parses but has no version record gives exit 1, not the 2 used for a malformed
  // file.
  ModuleSpec none = small();
  none.version.reset();
  r = run({"version", module(none, "none.dll").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no version record"), std::string::npos) << r.err;
}

// cat finds resources without regard to case and resolves a name against --from the way a page's
// relative reference would. A failed lookup exits 1 with a "no resource" line; a missing --from
// value or a missing name exits 2. "../img/tab01.gif" from PT_BR/STYLE/STYLE.CSS reaches the PT_BR
// image, but from EN_US/STYLE it names an absent EN_US one. Climbing above the root and a leading
// slash also give exit 1.
TEST_F(Cli, CatLooksUpAsTheLoaderAndResolvesReferences) {
  const auto m = module(small()).string();
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
  } cases[] = {
      {{"EN_US/JS/COMMON.JS"}, 0, "var g_x;\r\n"},
      {{"en_us/js/common.js"}, 0, "var g_x;\r\n"},
      {{"js/common.js", "--from", "EN_US/APPVIEW.HTM"}, 0, "var g_x;\r\n"},
      {{"--from", "PT_BR/STYLE/STYLE.CSS", "../img/tab01.gif"},
       0,
       std::string(reinterpret_cast<const char*>(skin::test::tinyGif().data()), 35)},
      {{"../img/tab01.gif", "--from", "EN_US/STYLE/STYLE.CSS"}, 1, ""},
      {{"../../x.htm", "--from", "EN_US/MAIN.HTM"}, 1, ""},
      {{"/EN_US/MAIN.HTM", "--from", "EN_US/MAIN.HTM"}, 1, ""},
      {{"EN_US/NONE.HTM"}, 1, ""},
      {{"EN_US/MAIN.HTM", "--from"}, 2, ""},
      {{}, 2, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"cat", m};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = run(args);
    // The argument count stands in for the case in the message, since the vector itself cannot be
    // streamed.
    EXPECT_EQ(r.code, c.code) << c.args.size() << r.err;
    EXPECT_EQ(r.out, c.out);
    if (c.code == 1) {
      // A find result of 0 means the error line begins with this prefix.
      EXPECT_EQ(r.err.find("skin cat: no resource"), 0u) << r.err;
    }
  }
}

// only limits every run to kOwnRules. A good module prints one ok line and exits 0. A module with
// subsystem 3 and an LF-only line end prints exactly two findings, one per line as "rule: subject:
// text", and exits 1. A truncated file exits 2 with empty output and a single error line.
TEST_F(Cli, VerifyReportsFindingsOnePerLineAndExitCodes) {
  std::vector<std::string> only;
  for (const char* r : kOwnRules) {
    only.push_back("--rule");
    only.push_back(r);
  }
  auto verify = [&](const fs::path& m) {
    std::vector<std::string> args = {"verify", m.string()};
    args.insert(args.end(), only.begin(), only.end());
    return run(args);
  };
  Result r = verify(module(small()));
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "ok: 4 resources, " + std::to_string(std::size(kOwnRules)) + " rules\n");

  ModuleSpec bad = small();
  bad.subsystem = 3;
  bad.html("EN_US/JS/LF.JS", "a\n");
  r = verify(module(bad, "bad.dll"));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "pe_subsystem: bad.dll: subsystem is 3 (console), not Windows GUI (2)\n"
            "text_crlf: EN_US/JS/LF.JS: 1 line end is not CR LF, the first at byte 1\n");

  skin::Bytes cut = skin::test::buildModule(small());
  cut.resize(cut.size() / 2);
  r = verify(write("cut.dll", cut));
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

  // --list needs no module. An unknown rule id is a usage error and gives exit 2, like a malformed
  // file.
  r = run({"verify", "--list"});
  EXPECT_EQ(r.code, 0);
  for (const char* id : kOwnRules) EXPECT_NE(r.out.find(id), std::string::npos) << id;
  r = run({"verify", module(small()).string(), "--rule", "no_such_rule"});
  EXPECT_EQ(r.code, 2);
}

// The first 700 bytes of a good module give headers that begin valid but point past the end, while
// junk fails at the first check. Every command must exit 2 with empty output and exactly one error
// line, and extract must not create its target. A missing file gives exit 1 instead.
TEST_F(Cli, EveryCommandRefusesAMalformedFileWithExitCode2) {
  skin::Bytes good = skin::test::buildModule(small());
  skin::Bytes cut(good.begin(), good.begin() + 700);
  const auto bad = write("cut.dll", cut).string();
  const auto junk = write("junk.dll", skin::test::bytesOf("not a module")).string();
  for (const auto& f : {bad, junk}) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"ls", f},
                                               {"ls", f, "--json"},
                                               {"version", f},
                                               {"cat", f, "EN_US/MAIN.HTM"},
                                               {"extract", f, (dir_ / "x").string()},
                                               {"verify", f}}) {
      Result r = run(args);
      EXPECT_EQ(r.code, 2) << args[0] << " " << f << ": " << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args[0] << ": " << r.err;
      EXPECT_EQ(r.out, "") << args[0];
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "x"));
  Result r = run({"ls", (dir_ / "missing.dll").string()});
  EXPECT_EQ(r.code, 1);
}

// Extract writes each resource at its own path and the version record as VERSION.bin. The image is
// checked only by its 35-byte size.
TEST_F(Cli, ExtractWritesTheTreeAndTheVersionRecord) {
  const auto m = module(small()).string();
  const fs::path out = dir_ / "tree";
  Result r = run({"extract", m, out.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(slurp(out / "EN_US" / "MAIN.HTM"), "<html>\r\n</html>\r\n");
  EXPECT_EQ(slurp(out / "EN_US" / "JS" / "COMMON.JS"), "var g_x;\r\n");
  EXPECT_EQ(fs::file_size(out / "PT_BR" / "IMG" / "TAB01.GIF"), 35u);
  const skin::Bytes v = skin::test::versionRecord();
  EXPECT_EQ(slurp(out / "VERSION.bin"), std::string(v.begin(), v.end()));

  // Into an existing non-empty folder: refused, and that folder is untouched.
  r = run({"extract", m, out.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(fs::exists(out / "EN_US" / "MAIN.HTM"));
  // An empty one is fine.
  fs::create_directories(dir_ / "empty");
  r = run({"extract", m, (dir_ / "empty").string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "empty" / "EN_US" / "MAIN.HTM"));
}

// Covers dot segments, absolute paths, backslashes, a drive letter, empty and trailing segments, a
// control character, and VERSION.BIN, which differs only in case from the VERSION.bin that extract
// writes. Each must give exit 1 with "refusing". The target sits under a missing dir_/sub, so the
// test also shows that no parent folder is created, and nothing may land outside.
TEST_F(Cli, ExtractRefusesNamesThatLeaveTheFolderAndWritesNothing) {
  const char* hostile[] = {"EN_US/../../EVIL.HTM", "../EVIL.HTM",     "/TMP/EVIL.HTM",
                           "EN_US\\..\\EVIL.HTM",  "C:/EVIL.HTM",     "EN_US//EVIL.HTM",
                           "EN_US/./EVIL.HTM",     "EN_US/EVIL.HTM/", "EN_US/E\nVIL.HTM",
                           "VERSION.BIN"};
  for (const char* name : hostile) {
    ModuleSpec s = small();
    s.html(name, "evil");
    const auto m = module(s).string();
    const fs::path out = dir_ / "sub" / "tree";
    Result r = run({"extract", m, out.string()});
    EXPECT_EQ(r.code, 1) << name;
    EXPECT_NE(r.err.find("refusing"), std::string::npos) << name << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "sub")) << name;
    EXPECT_FALSE(fs::exists(dir_ / "EVIL.HTM")) << name;
  }
  // Names that clash on a case-insensitive file system, or a file that is
  // also a folder.
  for (auto pair : {std::pair<const char*, const char*>{"EN_US/A.HTM", "EN_US/a.htm"},
                    {"EN_US/JS", "EN_US/JS/A.JS"}}) {
    ModuleSpec s = small();
    s.html(pair.first, "1").html(pair.second, "2");
    // Both pairs must be refused before anything is written, so the target folder t must not exist
    // afterwards.
    Result r = run({"extract", module(s).string(), (dir_ / "t").string()});
    EXPECT_EQ(r.code, 1) << pair.first;
    EXPECT_FALSE(fs::exists(dir_ / "t"));
  }
  // No temporary folders are left behind.
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << e.path();
}

// Help goes to standard output with exit 0 and begins with the usage line for that command.
TEST_F(Cli, EveryCommandHasHelp) {
  for (const char* c : {"ls", "version", "cat", "extract", "verify"}) {
    Result r = run({c, "--help"});
    EXPECT_EQ(r.code, 0) << c;
    EXPECT_NE(r.out.find(std::string("usage: skin ") + c), std::string::npos) << c;
  }
}

TEST_F(Cli, NamesFromTheModuleAreEscapedAndBounded) {
  ModuleSpec s = small();
  s.html(std::string("EN_US/\x1b[2J\r\n") + std::string(1, '\0') + "\xc2\x85X.HTM", "x")
      .html("EN_US/" + std::string(20000, 'L') + ".HTM", "x");
  const auto m = module(s).string();
  Result r = run({"ls", m});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("EN_US/\\x1b[2J\\x0d\\x0a\\x00\\u0085X.HTM"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("LLL...(20010 characters)"), std::string::npos);
  EXPECT_LT(r.out.size(), 2000u) << "no line is padded to the longest name";
  r = run({"ls", m, "--json"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\"EN_US/\\u001b[2J\\r\\n\\u0000\\u0085X.HTM\""), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(std::string(20000, 'L')), std::string::npos) << "JSON keeps the whole name";
  // verify names the resource escaped and shortened too.
  r = run({"verify", m, "--rule", "name_form"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("name_form: EN_US/\\x1b[2J"), std::string::npos) << r.out;
  // Every byte of output and error text must be a newline or at least 0x20; bytes of 0x80 and up
  // pass because c is unsigned.
  for (unsigned char c : r.out + r.err) EXPECT_TRUE(c >= 0x20 || c == '\n') << int(c);

  // A name with a NUL: the message keeps its reason.
  r = run({"extract", m, (dir_ / "x").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("\\x00\\u0085X.HTM': it holds a control character"), std::string::npos)
      << r.err;
}

// A version string is text from the module like a name: a right-to-left
// override, an escape sequence or a new line reaches the terminal escaped,
// in the listing and in the JSON alike (which decodes to the same string).
TEST_F(Cli, VersionStringsAreEscapedAsNamesAre) {
  skin::test::VersionSpec v;
  for (auto& [key, value] : v.tables[0].second) {
    if (key == "FileDescription")
      value =
          "Kestrix \xe2\x80\xae"
          "exe.txt";
    if (key == "Comments") value = "\x1b]0;owned\x07\x1b[2Jline\none\xc2\x9b";
  }
  ModuleSpec s = small();
  s.version = skin::test::buildVersionRecord(v);
  const auto m = module(s).string();
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> shown;
  } cases[] = {
      {{"version", m},
       {"\"Kestrix \\u202eexe.txt\"", "\"\\u001b]0;owned\\u0007\\u001b[2Jline\\none\\u009b\""}},
      {{"version", m, "--json"},
       {"\"FileDescription\":\"Kestrix \\u202eexe.txt\"",
        "\"Comments\":\"\\u001b]0;owned\\u0007\\u001b[2Jline\\none\\u009b\""}},
  };
  for (const Case& c : cases) {
    Result r = run(c.args);
    ASSERT_EQ(r.code, 0) << r.err;
    for (const std::string& want : c.shown)
      EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
    EXPECT_EQ(r.out.find("\xe2\x80\xae"), std::string::npos) << "a raw override";
    EXPECT_EQ(r.out.find("\xc2\x9b"), std::string::npos) << "a raw C1 control";
    for (unsigned char ch : r.out) EXPECT_TRUE(ch >= 0x20 || ch == '\n') << int(ch);
  }
}

// What is not a regular file is refused by every command at once, in one
// line with exit code 2 (/dev/zero was read for 4 GiB first, and a pipe
// without a writer kept the command waiting).
TEST_F(Cli, ADeviceOrPipeIsNoModule) {
  // The expected error text is compared whole, including the kind of file named in it.
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<std::string, std::string> paths[] = {{"/dev/zero", "a character device"},
                                                       {fifo.string(), "a pipe"}};
  for (const auto& [path, kind] : paths) {
    // refs is checked here too. cat needs a resource name, so it runs separately below, and only
    // its exit code is checked.
    for (const char* cmd : {"ls", "version", "verify", "refs"}) {
      Result r = run({cmd, path});
      EXPECT_EQ(r.code, 2) << cmd << " " << path;
      EXPECT_EQ(r.err, "skin " + std::string(cmd) + ": " + path + ": is " + kind +
                           ", not a file; a module is a regular file\n");
    }
    Result r = run({"cat", path, "EN_US/MAIN.HTM"});
    EXPECT_EQ(r.code, 2) << path;
  }
}

// A folder given as the module exits 1 with a fixed message, unlike a device or pipe, which exit
// 2. The long segment is 294 letters plus ".HTM", which makes 298 bytes.
TEST_F(Cli, ClearMessagesForFoldersAndNamesTooLong) {
  Result r = run({"ls", dir_.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "skin ls: " + dir_.string() + ": is a folder, not a file\n");

  ModuleSpec s = small();
  s.html("EN_US/" + std::string(294, 'N') + ".HTM", "x");
  r = run({"extract", module(s).string(), (dir_ / "x").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("has a segment of 298 bytes, longer than the file system allows"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "x"));
}

// Runs in dir_/here with "." as the target. Afterwards exactly three entries must exist, and no
// ".skin-extract" working folder may be left behind. A second run finds "." not empty, exits 1 and
// names the folder as it was given. A target with a trailing slash is accepted, and the folder is
// created.
TEST_F(Cli, ExtractIntoTheCurrentFolder) {
  const auto m = module(small()).string();
  fs::create_directories(dir_ / "here");
  Result r = run({"extract", m, "."}, dir_ / "here");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(slurp(dir_ / "here" / "EN_US" / "MAIN.HTM"), "<html>\r\n</html>\r\n");
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir_ / "here")) {
    ++entries;
    EXPECT_EQ(e.path().filename().string().find(".skin-extract"), std::string::npos);
  }
  EXPECT_EQ(entries, 3u);  // EN_US, PT_BR, VERSION.bin
  // Not empty any more: refused, and left as it is.
  r = run({"extract", m, "."}, dir_ / "here");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(".: is not empty"), std::string::npos) << r.err;
  // "tree/" names the folder tree.
  r = run({"extract", m, (dir_ / "tree").string() + "/"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir_ / "tree" / "VERSION.bin"));
}

}  // namespace
