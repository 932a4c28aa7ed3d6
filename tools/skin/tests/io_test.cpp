#include "skin/io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "module_builder.h"
#include "skin/resources.h"
#include "skin/verify.h"
#include "temp_dir.h"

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
  // Nothing but the file itself is left beside it.
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir)) entries += e.path().filename() != "a.bin";
  EXPECT_EQ(entries, 0u);
  EXPECT_THROW(skin::readFile(dir / "missing"), skin::InputError);
  EXPECT_THROW(skin::writeFileAtomic(dir / "no" / "such" / "dir", skin::Bytes{}), skin::InputError);
  fs::remove_all(dir);
}

TEST(Io, FileBytesReadsAFileAndSaysWhyItCannot) {
  fs::path dir = fs::temp_directory_path() / "skin_io_test_map";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const skin::Bytes content = {'M', 'Z', 0, 1, 2, 3};
  skin::writeFileAtomic(dir / "m.dll", content);
  {
    skin::FileBytes f = skin::FileBytes::open(dir / "m.dll");
    EXPECT_EQ(skin::Bytes(f.span().begin(), f.span().end()), content);
    skin::FileBytes moved = std::move(f);  // the bytes move with it
    EXPECT_EQ(moved.size(), content.size());
    EXPECT_EQ(f.size(), 0u);
    // Held in memory of its own: the file gone, the bytes stay.
    fs::remove(dir / "m.dll");
    EXPECT_EQ(skin::Bytes(moved.span().begin(), moved.span().end()), content);
    skin::writeFileAtomic(dir / "m.dll", content);
  }
  // A regular file whose size says 0 is read to its end (/proc).
  skin::FileBytes proc = skin::FileBytes::open("/proc/self/status");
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

// A module that is cut short or written over in place while it is read
// (`truncate`, `cp other.dll` onto it) changes nothing a reader holds: the
// reader keeps the bytes it loaded, and never meets a page the file no
// longer has (which, mapped, stopped the process with SIGBUS).
TEST(Io, AModuleCutShortOrWrittenOverWhileReadKeepsItsBytes) {
  skin::test::TempDir dir("skin-io-shrink");
  skin::test::ModuleSpec spec;
  // Resources over many pages, so the last ones lie far past the cut.
  std::string script;
  while (script.size() < (std::size_t(1) << 20)) script += "var g_value = \"0123456789\";\r\n";
  spec.html("EN_US/MAIN.HTM", "<html>\r\n<script src=\"js/big.js\"></script>\r\n</html>\r\n")
      .html("EN_US/JS/BIG.JS", script)
      .html("EN_US/IMG/TAB01.GIF", skin::test::tinyGif());
  const skin::Bytes built = skin::test::buildModule(spec);
  const fs::path path = dir.path / "m.dll";
  skin::writeFileAtomic(path, built);

  struct Change {
    const char* what;
    std::function<void()> apply;
  } changes[] = {
      {"cut to one page", [&] { ASSERT_EQ(::truncate(path.c_str(), 4096), 0); }},
      {"cut to nothing", [&] { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }},
      {"written over in place",
       [&] {
         const int fd = ::open(path.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         const std::string zeros(built.size(), '\0');
         ASSERT_EQ(::write(fd, zeros.data(), zeros.size()), static_cast<ssize_t>(zeros.size()));
         ::close(fd);
       }},
  };
  for (const Change& c : changes) {
    skin::writeFileAtomic(path, built);
    const skin::Module m = skin::Module::load(path);
    auto resourceBytes = [&] {
      std::vector<std::string> out;
      for (const skin::Resource& r : m.resources())
        out.emplace_back(r.bytes().begin(), r.bytes().end());
      return out;
    };
    const std::vector<std::string> before = resourceBytes();
    c.apply();
    // Every byte of every resource is still there, as it was.
    EXPECT_EQ(resourceBytes(), before) << c.what;
    const auto big = m.find("EN_US/JS/BIG.JS");
    ASSERT_TRUE(big) << c.what;
    EXPECT_EQ(std::string(big->bytes().begin(), big->bytes().end()), script) << c.what;
    // The whole of verify (the signature rule hashes the whole file) runs.
    const auto findings = skin::verify(m);
    for (const auto& f : findings) EXPECT_EQ(f.message.find("truncated"), std::string::npos);
  }
}

// Only a regular file is a module: a device, a pipe or a socket is refused
// by name and kind before a byte is read (/dev/zero was read for 4 GiB, and
// a pipe with no writer waited for one for good).
TEST(Io, WhatIsNotARegularFileIsRefusedAtOnce) {
  skin::test::TempDir dir("skin-io-kind");
  const fs::path fifo = dir.path / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path sock = dir.path / "sock";
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(sock.string().size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sock.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  struct Case {
    fs::path path;
    std::string kind;
  } cases[] = {
      {"/dev/zero", "a character device"},
      {"/dev/null", "a character device"},
      {fifo, "a pipe"},
      {sock, "a socket"},
  };
  for (const Case& c : cases) {
    const std::string want =
        c.path.string() + ": is " + c.kind + ", not a file; a module is a regular file";
    auto refused = [&](auto read) {
      try {
        read();
      } catch (const skin::FormatError& e) {
        return std::string(e.what());
      }
      return std::string("<not refused>");
    };
    EXPECT_EQ(refused([&] { skin::FileBytes::open(c.path); }), want);
    EXPECT_EQ(refused([&] { skin::readFile(c.path); }), want);
    EXPECT_EQ(refused([&] { skin::Module::load(c.path, skin::Reading::tolerant); }), want);
  }
  ::close(s);
}
