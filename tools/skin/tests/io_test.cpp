#include "skin/io.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(Io, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
  fs::path dir = fs::temp_directory_path() / "skin_io_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::path f = dir / "a.bin";
  skin::writeFileAtomic(f, skin::Bytes{1, 2, 3, 4});
  skin::writeFileAtomic(f, skin::Bytes{9});
  EXPECT_EQ(skin::readFile(f), skin::Bytes{9});
  EXPECT_FALSE(fs::exists(dir / "a.bin.tmp"));
  EXPECT_THROW(skin::readFile(dir / "missing"), skin::InputError);
  EXPECT_THROW(skin::writeFileAtomic(dir / "no" / "such" / "dir", skin::Bytes{}), skin::InputError);
  fs::remove_all(dir);
}

TEST(Io, FileBytesMapsAFileAndSaysWhyItCannot) {
  fs::path dir = fs::temp_directory_path() / "skin_io_test_map";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const skin::Bytes content = {'M', 'Z', 0, 1, 2, 3};
  skin::writeFileAtomic(dir / "m.dll", content);
  {
    skin::FileBytes f = skin::FileBytes::open(dir / "m.dll");
    EXPECT_TRUE(f.mapped());
    EXPECT_EQ(skin::Bytes(f.span().begin(), f.span().end()), content);
    skin::FileBytes moved = std::move(f);  // the mapping moves with it
    EXPECT_EQ(moved.size(), content.size());
    EXPECT_EQ(f.size(), 0u);
  }
  // What is not a regular file is read once; a file of size 0 too (/proc).
  skin::FileBytes proc = skin::FileBytes::open("/proc/self/status");
  EXPECT_FALSE(proc.mapped());
  EXPECT_GT(proc.size(), 0u);

  auto message = [](auto f) -> std::string {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "<no error>";
  };
  const std::string folder = message([&] { skin::FileBytes::open(dir); });
  EXPECT_EQ(folder, dir.string() + ": is a folder, not a file");
  EXPECT_NE(message([&] {
              skin::FileBytes::open(dir / "missing");
            }).find("missing: cannot open: No such file"),
            std::string::npos);
  EXPECT_THROW(skin::FileBytes::open(dir / "m.dll", 5), skin::FormatError);
  EXPECT_NE(
      message([&] { skin::FileBytes::open(dir / "m.dll", 5); }).find("6 bytes, larger than 5"),
      std::string::npos);
  EXPECT_THROW(skin::readFile(dir), skin::InputError);
  fs::remove_all(dir);
}

TEST(Io, EscapingTextForTheTerminal) {
  struct Case {
    std::string in, escaped;
  } cases[] = {
      {"EN_US/MAIN.HTM", "EN_US/MAIN.HTM"},
      {"a\x1b[31mred\n", "a\\x1b[31mred\\x0a"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x7f", "\\x7f"},
      {"\xc2\x9b", "\\u009B"},  // C1 CSI
      {"\xe2\x80\xae"
       "cod.exe",
       "\\u202Ecod.exe"},                   // right-to-left override
      {"\xff\xfe", "\\xff\\xfe"},           // not UTF-8
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // an encoded surrogate
      {"\xc0\xaf", "\\xc0\\xaf"},           // overlong '/'
      {"Configuraci\xc3\xb3n \xed\x95\x9c", "Configuraci\xc3\xb3n \xed\x95\x9c"},
      {"back\\slash", "back\\slash"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(skin::escapeText(c.in), c.escaped) << c.in;
    EXPECT_EQ(skin::escapeText(skin::escapeText(c.in)), c.escaped) << "escaping twice: " << c.in;
  }
  EXPECT_EQ(skin::displayText("short", 10), "short");
  EXPECT_EQ(skin::displayText(std::string(100, 'A'), 10), "AAAAAAAAAA...(100 characters)");
  // Never cut inside an escape or a character.
  EXPECT_EQ(skin::displayText("AAAAAAAA\x1b" + std::string(50, 'B'), 10),
            "AAAAAAAA...(59 characters)");
  EXPECT_EQ(skin::displayText("AAAAAAAAA\xed\x95\x9c" + std::string(50, 'B'), 10),
            "AAAAAAAAA...(60 characters)");
}
