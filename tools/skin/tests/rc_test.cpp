/*
 * Tests the resource script writer on a staged tree built in a scratch folder. The Rc fixture
 * gives each test its own folder, with stage() as the staged tree and put() writing files into it.
 * writeRc reads that tree, writes the script and returns whether it wrote; makeRc turns an RcInput
 * list into script text. The tests cover entry order and format, the version record or its
 * include, refused names and order, rewriting only when bytes change, a link planted at the
 * temporary name, links inside the tree, and an empty or missing stage.
 */
#include "skin/rc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "skin/io.h"

namespace fs = std::filesystem;

namespace {

class Rc : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent runs and separate tests apart. Any folder of
    // the same name left by an earlier run is cleared first.
    dir_ = fs::temp_directory_path() /
           ("skin_rc_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path stage() const { return dir_ / "stage"; }
  void put(const std::string& rel, const std::string& bytes) {
    fs::path p = stage() / rel;
    fs::create_directories(p.parent_path());
    skin::writeFileAtomic(p, bytes.data(), bytes.size());
  }
  std::string read(const fs::path& p) const {
    skin::Bytes b = skin::readFile(p);
    return std::string(b.begin(), b.end());
  }
  fs::path dir_;
};

TEST_F(Rc, ListsEveryStagedFileInCodeUnitOrderThenTheVersionRecord) {
  put("KO_KR/MAIN.HTM", "a");
  put("EN_US/IMG/BTN_A.GIF", "b");
  put("EN_US/IMG/BTNA.GIF", "c");
  put("EN_US/MAIN.HTM", "d");
  put("notes.txt", "outside the locale folders");
  const std::string version = "1 VERSIONINFO\r\nBEGIN\r\nEND";
  skin::writeFileAtomic(dir_ / "version.rc", version.data(), version.size());

  ASSERT_TRUE(skin::writeRc(stage(), dir_ / "out.rc", dir_ / "version.rc"));
  const std::string rc = read(dir_ / "out.rc");
  // Entries are in code-unit order, so "BTNA" comes before "BTN_A" because 'A' (0x41) is below '_'
  // (0x5F). Each line gives the quoted resource name, type 23 and the path relative to the stage.
  // notes.txt lies outside any locale folder and is left out.
  const std::string body =
      "LANGUAGE 0x12, 0x01\n\n"
      "\"EN_US/IMG/BTNA.GIF\" 23 EN_US/IMG/BTNA.GIF\n"
      "\"EN_US/IMG/BTN_A.GIF\" 23 EN_US/IMG/BTN_A.GIF\n"
      "\"EN_US/MAIN.HTM\" 23 EN_US/MAIN.HTM\n"
      "\"KO_KR/MAIN.HTM\" 23 KO_KR/MAIN.HTM\n\n";
  EXPECT_NE(rc.find(body), std::string::npos) << rc;
  // The version record is copied in after the files, with LF line ends.
  EXPECT_NE(rc.find(body + "// ---- version record ----\n1 VERSIONINFO\nBEGIN\nEND\n"),
            std::string::npos)
      << rc;
  EXPECT_EQ(rc.find("notes.txt"), std::string::npos);
  EXPECT_EQ(rc.find(dir_.string()), std::string::npos) << "no absolute paths";
}

TEST_F(Rc, WithoutAVersionFileIncludesVersionRc) {
  put("EN_US/MAIN.HTM", "d");
  skin::RcInput in;
  in.files = skin::listStaged(stage());
  EXPECT_NE(skin::makeRc(in).find("\n#include \"version.rc\"\n"), std::string::npos);
}

TEST_F(Rc, RefusesNamesAScriptCannotCarry) {
  // Each name is refused for one reason in turn: a blank, lower case, a quote, a hyphen, and an
  // empty path segment.
  for (const char* bad :
       {"EN_US/MY PAGE.HTM", "EN_US/main.htm", "EN_US/A\"B.HTM", "EN_US/A-B.HTM", "EN_US//A.HTM"}) {
    skin::RcInput in;
    in.files.push_back({bad, dir_ / "x"});
    EXPECT_THROW(skin::makeRc(in), skin::InputError) << bad;
  }
  skin::RcInput unsorted;
  put("EN_US/A.HTM", "a");
  put("EN_US/B.HTM", "b");
  // makeRc also refuses files that are not already in order, as here with B before A.
  unsorted.files = {{"EN_US/B.HTM", stage() / "EN_US/B.HTM"},
                    {"EN_US/A.HTM", stage() / "EN_US/A.HTM"}};
  EXPECT_THROW(skin::makeRc(unsorted), skin::InputError);
}

// The script changes when a staged file's bytes do, even at the same size,
// so that the module build recompiles it; otherwise it is left untouched.
TEST_F(Rc, RewritesTheScriptOnlyWhenTheStagedBytesChange) {
  put("EN_US/MAIN.HTM", "abc");
  const fs::path out = dir_ / "out.rc";
  ASSERT_TRUE(skin::writeRc(stage(), out, std::nullopt));
  const std::string first = read(out);
  // Backdating the script by an hour makes any rewrite show up as a changed write time.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(out, old);

  // With unchanged bytes, writeRc returns false and leaves the file's write time alone.
  EXPECT_FALSE(skin::writeRc(stage(), out, std::nullopt));
  EXPECT_EQ(fs::last_write_time(out), old);

  // The content has the same length, with one byte changed.
  put("EN_US/MAIN.HTM", "abd");
  EXPECT_TRUE(skin::writeRc(stage(), out, std::nullopt));
  EXPECT_NE(read(out), first);
  EXPECT_FALSE(fs::exists(dir_ / "out.rc.tmp"));
}

// A link planted where a fixed temporary name would be is neither written
// through nor followed: the script goes to a new file of its own.
TEST_F(Rc, APlantedTemporaryLinkIsNotWrittenThrough) {
  put("EN_US/MAIN.HTM", "abc");
  const fs::path victim = dir_ / "victim";
  skin::writeFileAtomic(victim, std::string("keep").data(), 4);
  const fs::path out = dir_ / "out.rc";
  // The link sits at out.rc.tmp and points at a file outside the output.
  fs::create_symlink(victim, dir_ / "out.rc.tmp");
  ASSERT_TRUE(skin::writeRc(stage(), out, std::nullopt));
  EXPECT_EQ(read(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(out));
  EXPECT_NE(read(out).find("\"EN_US/MAIN.HTM\" 23 EN_US/MAIN.HTM"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(dir_ / "out.rc.tmp")) << "not ours to remove";
  // Nothing else is left beside the script.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
  // Exactly these four entries remain, so no temporary file of writeRc's own is left behind.
  EXPECT_EQ(names, (std::set<std::string>{"out.rc", "out.rc.tmp", "stage", "victim"}));
}

// A staged tree holds regular files: a link in it (to a file outside, to a
// folder, or a locale folder that is one) is refused with staging's words,
// not taken into the script.
TEST_F(Rc, RefusesALinkInTheStagedTreeAsStagingDoes) {
  struct Case {
    const char* what;
    const char* link;
    const char* target;
  } cases[] = {
      {"file linked out of the tree", "EN_US/PASSWD.HTM", "/etc/passwd"},
      {"linked subfolder", "EN_US/JS", "/etc"},
      {"linked locale folder", "KO_KR", "/etc"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh stage holding one real page and the link.
    fs::remove_all(stage());
    put("EN_US/MAIN.HTM", "abc");
    fs::create_directories((stage() / c.link).parent_path());
    fs::create_symlink(c.target, stage() / c.link);
    const fs::path out = dir_ / "out.rc";
    std::string message = "<no error>";
    try {
      skin::writeRc(stage(), out, std::nullopt);
    } catch (const skin::InputError& e) {
      message = e.what();
    }
    // The message names the link's path and its target, followed by the fixed refusal text.
    EXPECT_EQ(message, (stage() / c.link).string() + ": a symbolic link (to " + c.target +
                           "); the sources hold regular files and folders only")
        << c.what;
    // The refusal comes before any script is written.
    EXPECT_FALSE(fs::exists(out)) << c.what;
  }
}

TEST_F(Rc, RefusesAnEmptyStage) {
  fs::create_directories(stage() / "EN_US");
  EXPECT_THROW(skin::writeRc(stage(), dir_ / "out.rc", std::nullopt), skin::InputError);
  // A stage holding only an empty locale folder and a stage that does not exist are both input
  // errors.
  EXPECT_THROW(skin::writeRc(dir_ / "missing", dir_ / "out.rc", std::nullopt), skin::InputError);
  EXPECT_FALSE(fs::exists(dir_ / "out.rc"));
}

}  // namespace
