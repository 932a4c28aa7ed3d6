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
