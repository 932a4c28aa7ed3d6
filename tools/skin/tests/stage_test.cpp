#include "skin/stage.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "run_skin.h"
#include "skin/inventory.h"
#include "skin/io.h"

namespace fs = std::filesystem;

namespace {

const std::string kGif = std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13);

// A scratch folder per test, removed afterwards.
class Stage : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("skin_stage_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path src() const { return dir_ / "src"; }
  fs::path out() const { return dir_ / "out"; }
  // What stands beside the output whose name starts with "out." (a new or
  // old tree left behind), one name a line; "" for nothing.
  std::string besideOut() const {
    std::string names;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind("out.", 0) == 0)
        names += e.path().filename().string() + "\n";
    return names;
  }

  void put(const std::string& rel, const std::string& bytes) {
    fs::path p = src() / rel;
    fs::create_directories(p.parent_path());
    skin::writeFileAtomic(p, bytes.data(), bytes.size());
  }
  // A small good tree: a page per locale with its own script, a sheet and an image.
  void goodTree() {
    put("EN_US/MAIN.HTM", "<title>Kestrix</title>\nAllow\n");
    put("EN_US/JS/MAIN.JS", "var a = 1;\nvar b = 2;\n");
    put("EN_US/STYLE/STYLE.CSS", "a { font-family: \"\xea\xb5\xb4\xeb\xa6\xbc\"; }\n");
    put("EN_US/IMG/TAB01.GIF", kGif);
    put("ES_LA/MAIN.HTM", "N\xc3\xbamero\n");
    put("JP_JP/JS/STRING_JIS.JS", "\xe8\xa6\x8f\xe5\x89\x87\n");
    put("JP_JP/STYLE/STYLE.CSS", "body {}\n");
    put("KO_KR/MAIN.HTM", "\xeb\xb0\xa9\n");
    put("PT_BR/MAIN.HTM", "a\xc3\xa7\xc3\xa3o");  // no final line end
  }
  std::string staged(const std::string& name) const {
    skin::Bytes b = skin::readFile(out() / name);
    return std::string(b.begin(), b.end());
  }
  // Every file under out, with its bytes.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> m;
    if (!fs::exists(out())) return m;
    for (const auto& e : fs::recursive_directory_iterator(out()))
      if (e.is_regular_file()) {
        skin::Bytes b = skin::readFile(e.path());
        m[e.path().lexically_relative(out()).generic_string()] = std::string(b.begin(), b.end());
      }
    return m;
  }
  void age(const std::string& name) {
    fs::last_write_time(out() / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  bool aged(const std::string& name) const {
    return fs::last_write_time(out() / name) <
           fs::file_time_type::clock::now() - std::chrono::minutes(30);
  }

  fs::path dir_;
};

TEST_F(Stage, WritesEachFileInItsSetWithCrLf) {
  goodTree();
  put("README.md", "not a locale folder\n");  // a repository root is a valid SRC
  put("tools/x.cpp", "int main() {}\n");
  skin::StageReport r = skin::stage(src(), out());
  EXPECT_EQ(r.files, 9u);
  EXPECT_EQ(r.written, 9u);
  EXPECT_EQ(staged("EN_US/MAIN.HTM"), "<title>Kestrix</title>\r\nAllow\r\n");
  EXPECT_EQ(staged("EN_US/STYLE/STYLE.CSS"), "a { font-family: \"\xb1\xbc\xb8\xb2\"; }\r\n");
  EXPECT_EQ(staged("EN_US/IMG/TAB01.GIF"), kGif);
  EXPECT_EQ(staged("ES_LA/MAIN.HTM"), "N\xfamero\r\n");
  EXPECT_EQ(staged("JP_JP/JS/STRING_JIS.JS"), "\x8b\x4b\x91\xa5\r\n");
  EXPECT_EQ(staged("JP_JP/STYLE/STYLE.CSS"),
            "\xef\xbb\xbf"
            "body {}\r\n");
  EXPECT_EQ(staged("KO_KR/MAIN.HTM"), "\xb9\xe6\r\n");
  EXPECT_EQ(staged("PT_BR/MAIN.HTM"), "a\xe7\xe3o");
  EXPECT_FALSE(fs::exists(out() / "README.md"));
  EXPECT_FALSE(fs::exists(out() / "tools"));
}

TEST_F(Stage, RewritesOnlyWhatChangedAndRemovesWhatIsGone) {
  goodTree();
  skin::stage(src(), out());
  for (const char* n : {"EN_US/MAIN.HTM", "EN_US/JS/MAIN.JS", "KO_KR/MAIN.HTM"}) age(n);

  skin::StageReport same = skin::stage(src(), out());
  EXPECT_EQ(same.written, 0u);
  EXPECT_EQ(same.removed, 0u);
  EXPECT_TRUE(aged("EN_US/MAIN.HTM"));

  put("EN_US/JS/MAIN.JS", "var a = 3;\n");
  fs::remove(src() / "KO_KR" / "MAIN.HTM");
  put("KO_KR/JS/NEW.JS", "//\n");
  skin::StageReport r = skin::stage(src(), out());
  EXPECT_EQ(r.written, 2u);  // MAIN.JS and NEW.JS
  EXPECT_EQ(r.removed, 1u);
  EXPECT_TRUE(aged("EN_US/MAIN.HTM"));
  EXPECT_FALSE(aged("EN_US/JS/MAIN.JS"));
  EXPECT_EQ(staged("EN_US/JS/MAIN.JS"), "var a = 3;\r\n");
  EXPECT_FALSE(fs::exists(out() / "KO_KR" / "MAIN.HTM"));
  EXPECT_FALSE(fs::exists(dir_ / "out.new"));
  EXPECT_FALSE(fs::exists(dir_ / "out.old"));
  EXPECT_EQ(besideOut(), "") << "no new or old tree is left beside the output";

  // A stray file in a staged locale folder, and a whole stale locale, go too.
  skin::writeFileAtomic(out() / "EN_US" / "JS" / "OLD.JS", "x", 1);
  fs::remove_all(src() / "PT_BR");
  r = skin::stage(src(), out());
  EXPECT_EQ(r.written, 0u);
  EXPECT_EQ(r.removed, 2u);
  EXPECT_FALSE(fs::exists(out() / "EN_US" / "JS" / "OLD.JS"));
  EXPECT_FALSE(fs::exists(out() / "PT_BR"));
}

// Each defect alone in an otherwise good tree: one clear message, and the
// staged tree left exactly as the last good run wrote it.
TEST_F(Stage, RefusesBadSourcesAndWritesNothing) {
  const struct {
    const char* what;
    const char* path;  // file to add; a trailing '/' adds a folder
    std::string bytes;
    const char* says;
    const char* also = nullptr;  // a second file to add, with the same bytes
  } cases[] = {
      {"unrepresentable character", "EN_US/APPVIEW.HTM", "ok\nab\xc3\xa9\n",
       "EN_US/APPVIEW.HTM:2:3: U+00E9"},
      {"euro sign in ES_LA", "ES_LA/JS/A.JS", "x=\"\xe2\x82\xac\"\n", "ES_LA/JS/A.JS:1:4:"},
      {"CP949-only hangul", "KO_KR/JS/A.JS", "//\n\xeb\x98\xa0\n", "KO_KR/JS/A.JS:2:1: U+B620"},
      {"carriage return", "EN_US/A.HTM", "abc\r\n", "EN_US/A.HTM:1:4: carriage return"},
      {"names differing only by case", "EN_US/Main.HTM", "x\n", "differs only by case"},
      {"lower-case file name", "EN_US/JS/common2.js", "x\n", "not upper case"},
      {"lower-case subfolder", "ES_LA/img/A.GIF", kGif, "folder name is not upper case"},
      {"folder outside JS, STYLE, IMG", "EN_US/DOC/A.HTM", "x\n", "not one of the subfolders"},
      {"folder one level too deep", "EN_US/JS/LIB/A.JS", "x\n", "one level deep"},
      {"script at the top", "EN_US/A.JS", "x\n", "must be NAME.HTM"},
      {"style sheet among scripts", "EN_US/JS/A.CSS", "x\n", "must be NAME.JS"},
      {"two extensions", "EN_US/IMG/A.GIF.GIF", kGif, "must be NAME.GIF"},
      {"no extension", "EN_US/STYLE/STYLE", "x\n", "must be NAME.CSS"},
      {"space in a name", "EN_US/MY PAGE.HTM", "x\n", "a space"},
      {"image that is not GIF89a", "EN_US/IMG/B.GIF", "GIF87a......", "not a GIF89a image"},
      {"lower-case locale folder", "ko_kr/MAIN.HTM", "x\n", "locale folder name is not upper"},
      {"empty locale folder", "JP_JP/IMG/", "", "JP_JP: empty locale folder"},
      {"hyphen in a name", "EN_US/IMG/A-B.GIF", kGif, "file name holds '-'"},
      // A name is shown as every text from outside is (escapeText): a control
      // character, a right-to-left override and a byte that is not UTF-8 escaped.
      {"name shown escaped", "EN_US/A\x1b[2J\xe2\x80\xae\xff.HTM", "x\n",
       "EN_US/A\\x1b[2J\\u202E\\xff.HTM"},
      // One copy of what the folders share.
      {"shared file kept in a locale folder", "ES_LA/JS/COMMON.JS", "x\n",
       "ES_LA/JS/COMMON.JS: the same in EN_US, ES_LA, JP_JP, KO_KR, PT_BR, so it is kept once"},
      {"shared file in SHARED and a locale folder", "SHARED/JS/COMMON.JS", "x\n",
       "EN_US/JS/COMMON.JS: also in", "EN_US/JS/COMMON.JS"},
      {"file in SHARED that differs by folder", "SHARED/JS/APPADD.JS", "x\n",
       "SHARED/JS/APPADD.JS: the inventory does not share it (sharing AA*AA)"},
      {"file in SHARED the inventory lacks", "SHARED/IMG/NEW.GIF", kGif,
       "SHARED/IMG/NEW.GIF: not in the inventory"},
      {"shared text a folder's set cannot hold", "SHARED/JS/INCLUDE.JS", "// \xc3\xa9\n",
       "SHARED/JS/INCLUDE.JS:1:4: U+00E9 '\xc3\xa9' cannot be written in ASCII (as "
       "EN_US/JS/INCLUDE.JS)"},
      {"bad name in SHARED", "SHARED/JS/common.js", "x\n", "not upper case"},
  };
  for (const auto& c : cases) {
    fs::remove_all(src());
    fs::remove_all(out());
    goodTree();
    if (std::string(c.what) == "empty locale folder") fs::remove_all(src() / "JP_JP");
    skin::stage(src(), out());
    const auto before = snapshot();
    std::string p = c.path;
    if (p.back() == '/')
      fs::create_directories(src() / p);
    else
      put(p, c.bytes);
    if (c.also) put(c.also, c.bytes);
    try {
      skin::stage(src(), out());
      ADD_FAILURE() << c.what << ": staged";
    } catch (const skin::InputError& e) {
      std::string msg = e.what();
      EXPECT_NE(msg.find(c.says), std::string::npos) << c.what << ": " << msg;
      EXPECT_NE(msg.find("1 problem"), std::string::npos) << c.what << ": " << msg;
    }
    EXPECT_EQ(snapshot(), before) << c.what;
  }
}

TEST_F(Stage, ListsEveryProblemAtOnceAndCreatesNoOutput) {
  goodTree();
  put("EN_US/a.htm", "x\n");
  put("KO_KR/B.HTM", "\xeb\x98\xa0\n");
  put("PT_BR/IMG/C.JS", "x\n");
  try {
    skin::stage(src(), out());
    FAIL() << "staged";
  } catch (const skin::InputError& e) {
    std::string msg = e.what();
    EXPECT_NE(msg.find("3 problems"), std::string::npos) << msg;
    EXPECT_NE(msg.find("a.htm"), std::string::npos) << msg;
    EXPECT_NE(msg.find("B.HTM:1:1"), std::string::npos) << msg;
    EXPECT_NE(msg.find("C.JS"), std::string::npos) << msg;
  }
  EXPECT_FALSE(fs::exists(out()));
}

TEST_F(Stage, RefusesAMissingSourceAndAnOutputInsideIt) {
  EXPECT_THROW(skin::stage(dir_ / "nowhere", out()), skin::InputError);
  fs::create_directories(src() / "docs");
  EXPECT_THROW(skin::stage(src(), out()), skin::InputError);  // no locale folder at all
  goodTree();
  EXPECT_THROW(skin::stage(src(), src()), skin::InputError);
  EXPECT_THROW(skin::stage(src(), src() / "EN_US" / "out"), skin::InputError);
  EXPECT_FALSE(fs::exists(src() / "EN_US" / "out"));
}

TEST_F(Stage, ListsTheStagedTreeInResourceOrder) {
  put("EN_US/IMG/BTN_A.GIF", kGif);
  put("EN_US/IMG/BTNA.GIF", kGif);
  put("EN_US/MAIN.HTM", "x\n");
  put("EN_US/JS/A.JS", "x\n");
  skin::stage(src(), out());
  std::vector<std::string> names;
  for (const auto& e : skin::listStaged(out())) names.push_back(e.name);
  // By code units: '/' < letters < '_', so BTNA before BTN_A.
  EXPECT_EQ(names, (std::vector<std::string>{"EN_US/IMG/BTNA.GIF", "EN_US/IMG/BTN_A.GIF",
                                             "EN_US/JS/A.JS", "EN_US/MAIN.HTM"}));
}

TEST_F(Stage, CommandReportsProblemsWithExitCodes) {
  goodTree();
  put("EN_US/JS/X.JS", "\xc3\xa9\n");
  auto run = [](std::vector<std::string> args) {
    args.insert(args.begin(), "stage");
    return skin::test::runSkin(args).code;
  };
  EXPECT_EQ(run({src().string(), out().string()}), 1);
  // Each problem on a line of its own; what the line quotes escaped.
  put("EN_US/JS/Y\x1b.JS", "\xc3\xa9\n");
  const auto r = skin::test::runSkin({"stage", src().string(), out().string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.rfind("skin stage: 2 problems in the locale sources, nothing staged:\n  ", 0), 0u)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
  EXPECT_NE(r.err.find("Y\\x1b.JS"), std::string::npos) << r.err;
  fs::remove(src() / "EN_US" / "JS" / "Y\x1b.JS");
  EXPECT_EQ(run({src().string()}), 2);
  EXPECT_EQ(run({"--bogus", src().string(), out().string()}), 2);
  fs::remove(src() / "EN_US" / "JS" / "X.JS");
  EXPECT_EQ(run({src().string(), out().string()}), 0);
}

// A file the folders share is kept once in SHARED and comes out in every
// locale folder of the tree that holds it, in that folder's set: the same
// staged bytes as a copy in each folder would give.
TEST_F(Stage, WritesASharedFileIntoEveryFolderThatHoldsIt) {
  goodTree();
  put("SHARED/JS/COMMON.JS", "// guard\nvar x = 1;\n");
  put("SHARED/IMG/BTN170_N.GIF", kGif);  // ES_LA and PT_BR only
  skin::StageReport r = skin::stage(src(), out());
  EXPECT_EQ(r.files, 9u + 5 + 2);
  for (const char* loc : {"EN_US", "ES_LA", "JP_JP", "KO_KR", "PT_BR"})
    EXPECT_EQ(staged(std::string(loc) + "/JS/COMMON.JS"), "// guard\r\nvar x = 1;\r\n") << loc;
  EXPECT_EQ(staged("ES_LA/IMG/BTN170_N.GIF"), kGif);
  EXPECT_EQ(staged("PT_BR/IMG/BTN170_N.GIF"), kGif);
  EXPECT_FALSE(fs::exists(out() / "EN_US/IMG/BTN170_N.GIF"));
  EXPECT_FALSE(fs::exists(out() / "SHARED"));

  // Only the folders present in the tree get it.
  fs::remove_all(src() / "PT_BR");
  skin::stage(src(), out());
  EXPECT_FALSE(fs::exists(out() / "PT_BR"));
  EXPECT_EQ(staged("ES_LA/IMG/BTN170_N.GIF"), kGif);

  // A character every folder of the tree can hold, but in other bytes.
  fs::remove_all(src() / "EN_US");
  put("SHARED/JS/COMMON.JS", "// \xc3\x97\n");  // U+00D7
  try {
    skin::stage(src(), out());
    ADD_FAILURE() << "staged";
  } catch (const skin::InputError& e) {
    EXPECT_NE(std::string(e.what()).find("must come out the same in every folder"),
              std::string::npos)
        << e.what();
  }
}

// A page script the folders hold in versions of their own has one logic:
// a layout value of one folder alone stages, each folder its own bytes; a
// change to the logic of one folder's copy alone stops staging at that
// copy's line, and nothing is written.
TEST_F(Stage, PageScriptCopiesKeepOneLogic) {
  const std::string script =
      "var g_menuon = [\"tab82 selected1\", \"selected2\"];\n"
      "g_external.SetWindowSize(504, 450);\n"
      "function OnTab(n) { return g_menuon[n]; }\n";
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string s = script;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  auto tree = [&](const std::string& jp) {
    fs::remove_all(src());
    goodTree();
    for (auto loc : skin::inventory::kLocales)
      put(std::string(loc) + "/JS/MAIN.JS", loc == "JP_JP" ? jp : script);
  };
  const std::string jp = edited("504, 450", "504, 457");
  tree(jp);
  skin::stage(src(), out());
  EXPECT_EQ(staged("JP_JP/JS/MAIN.JS"),
            "var g_menuon = [\"tab82 selected1\", \"selected2\"];\r\n"
            "g_external.SetWindowSize(504, 457);\r\n"
            "function OnTab(n) { return g_menuon[n]; }\r\n");
  EXPECT_EQ(staged("KO_KR/JS/MAIN.JS"), staged("EN_US/JS/MAIN.JS"));

  const auto before = snapshot();
  tree(edited("return g_menuon[n]", "return g_menuon[n + 1]"));
  try {
    skin::stage(src(), out());
    ADD_FAILURE() << "staged";
  } catch (const skin::InputError& e) {
    const std::string msg = e.what();
    EXPECT_NE(msg.find("1 problem"), std::string::npos) << msg;
    EXPECT_NE(msg.find((src() / "JP_JP/JS/MAIN.JS").string() +
                       ":3:38: the logic differs from the copies in EN_US, ES_LA, KO_KR, PT_BR"),
              std::string::npos)
        << msg;
  }
  EXPECT_EQ(snapshot(), before);
}

// The repository's own tree: every shared file comes out byte-identical in
// the folders that hold it, and no folder keeps a copy of its own.
TEST_F(Stage, RepositoryTreeStagesItsSharedFilesIdentically) {
  std::vector<skin::StagedFile> files = skin::prepareStage(SKIN_SOURCE_DIR);
  std::map<std::string, std::map<std::string, skin::Bytes>> byPath;  // path -> locale -> bytes
  for (auto& f : files) {
    auto split = skin::inventory::splitName(f.name);
    ASSERT_TRUE(split) << f.name;
    byPath[std::string(split->path)][std::string(skin::inventory::kLocales[split->locale])] =
        f.bytes;
  }
  std::size_t shared = 0;
  for (const auto& spec : skin::inventory::files()) {
    if (!skin::inventory::isShared(spec) || !byPath.count(std::string(spec.path))) continue;
    ++shared;
    EXPECT_TRUE(fs::is_regular_file(fs::path(SKIN_SOURCE_DIR) / "SHARED" / spec.path)) << spec.path;
    const auto& copies = byPath[std::string(spec.path)];
    for (std::size_t li = 0; li < skin::inventory::kLocaleCount; ++li) {
      std::string loc(skin::inventory::kLocales[li]);
      ASSERT_EQ(copies.count(loc), spec.present(li) ? 1u : 0u) << spec.path << " " << loc;
      if (spec.present(li)) {
        EXPECT_EQ(copies.at(loc), copies.begin()->second) << spec.path;
      }
    }
  }
  EXPECT_GT(shared, 0u);
}

// Every source is a regular file inside the tree: a link is refused with its
// path and target wherever it points, so nothing outside the tree (or a
// second name for a file inside it) reaches the module.
TEST_F(Stage, RefusesSymbolicLinksAndOtherFiles) {
  const struct {
    const char* what;
    const char* link;    // below src
    const char* target;  // as written in the link ("" for a FIFO)
    const char* says;
  } cases[] = {
      {"page linked to the password file", "EN_US/PASSWD.HTM", "/etc/passwd",
       "EN_US/PASSWD.HTM: a symbolic link (to /etc/passwd)"},
      {"link inside the tree", "ES_LA/COPY.HTM", "MAIN.HTM", "ES_LA/COPY.HTM: a symbolic link"},
      {"linked subfolder", "KO_KR/JS", "/etc", "KO_KR/JS: a symbolic link (to /etc)"},
      {"linked locale folder", "PT_BR", "/etc", "PT_BR: a symbolic link (to /etc)"},
      {"linked shared file", "SHARED/JS/COMMON.JS", "/etc/hostname", "a symbolic link"},
      {"linked SHARED folder", "SHARED", "/etc", "SHARED: a symbolic link"},
      {"FIFO", "EN_US/PIPE.HTM", "", "EN_US/PIPE.HTM: not a regular file"},
  };
  for (const auto& c : cases) {
    fs::remove_all(src());
    fs::remove_all(out());
    goodTree();
    skin::stage(src(), out());
    const auto before = snapshot();
    fs::path p = src() / c.link;
    fs::remove_all(p);
    fs::create_directories(p.parent_path());
    if (*c.target)
      fs::create_symlink(c.target, p);
    else
      ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
    try {
      skin::stage(src(), out());
      ADD_FAILURE() << c.what << ": staged";
    } catch (const skin::InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
          << c.what << ": " << e.what();
    }
    EXPECT_EQ(snapshot(), before) << c.what;
  }
}

// A write that fails part way (here: the file size limit, as a full disk
// would) leaves the last staged tree exactly as it was, times included, and
// no half-built folder beside it.
TEST_F(Stage, AFailedWriteLeavesTheStagedTreeAsItWas) {
  goodTree();
  skin::stage(src(), out());
  for (const auto& [name, bytes] : snapshot()) age(name);
  const auto before = snapshot();
  put("EN_US/APPVIEW.HTM", "small\n");                      // written first
  put("PT_BR/IMG/BIG.GIF", kGif + std::string(8192, 'x'));  // written last, fails

  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  try {
    skin::stage(src(), out());
  } catch (const skin::InputError& e) {
    message = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_NE(message.find("PT_BR/IMG/BIG.GIF: cannot write"), std::string::npos) << message;
  EXPECT_EQ(snapshot(), before);
  for (const auto& [name, bytes] : before) EXPECT_TRUE(aged(name)) << name;
  EXPECT_FALSE(fs::exists(dir_ / "out.new"));
  EXPECT_EQ(besideOut(), "") << "the half-written tree is removed";

  // With the limit gone the same sources stage, keeping the unchanged files.
  skin::StageReport r = skin::stage(src(), out());
  EXPECT_EQ(r.written, 2u);
  EXPECT_TRUE(aged("EN_US/MAIN.HTM"));
}

// Staging replaces the output folder whole, so it must be one of its own.
TEST_F(Stage, RefusesAnOutputThatHoldsOtherFiles) {
  goodTree();
  put("out/notes.txt", "mine\n");
  fs::rename(src() / "out", out());
  EXPECT_THROW(skin::stage(src(), out()), skin::InputError);
  EXPECT_TRUE(fs::exists(out() / "notes.txt"));
  EXPECT_FALSE(fs::exists(out() / "EN_US"));
  // An output that holds the source tree would move it away.
  EXPECT_THROW(skin::stage(src(), dir_), skin::InputError);
  EXPECT_TRUE(fs::exists(src() / "EN_US" / "MAIN.HTM"));
}

TEST(StageText, EncodesOneFileOrSaysWhereItCannot) {
  skin::CharsetProblem p;
  EXPECT_EQ(skin::stageText("ES_LA/JS/A.JS", "a\n\xc3\xb1\n", &p), "a\r\n\xf1\r\n");
  EXPECT_FALSE(skin::stageText("EN_US/A.HTM", "ok\nx\ry\n", &p));
  EXPECT_EQ(p.line, 2u);
  EXPECT_EQ(p.column, 2u);
  EXPECT_FALSE(skin::stageText("KO_KR/A.HTM", "\xeb\x98\xa0", &p));
  EXPECT_NE(p.message.find("U+B620"), std::string::npos) << p.message;
  EXPECT_THROW(skin::stageText("FR_FR/A.HTM", "x", &p), skin::InputError);
}

}  // namespace
