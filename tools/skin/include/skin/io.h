// Errors and file helpers shared by every layer of the skin tool (the text
// helpers are in skin/text.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "skin/text.h"  // the text helpers, for every user of the errors

namespace skin {

using Bytes = std::vector<std::uint8_t>;

// A file that is not what it claims to be (not a PE, truncated, offsets
// outside the file, a looping resource tree...). The message says what and
// where. Commands turn it into one line on standard error and exit code 2.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bad input the user can fix (a source tree that cannot be staged, a name
// that does not exist...). Commands report it and exit with code 1.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest module file the tool opens. A PE image addresses its file
// with 32-bit offsets, so nothing past 4 GiB can belong to it; a bigger
// file is refused before anything is read.
inline constexpr std::uint64_t kMaxModuleFileBytes = std::uint64_t(4) << 30;

// The bytes of a file, read once into memory of its own (modules are small),
// or bytes already in memory. Nothing done to the file afterwards (written
// over in place, truncated, replaced) reaches what a reader holds: a mapping
// would hand a reader a fault for every page cut off the file's end.
// Only regular files are read; a device, pipe or socket is refused before
// a byte is read.
class FileBytes {
 public:
  FileBytes() = default;
  explicit FileBytes(Bytes owned);
  // Throws InputError naming the path and the reason (missing, a folder,
  // unreadable), FormatError when the file is larger than `limit` or is not
  // a regular file (a device, a pipe, a socket).
  static FileBytes open(const std::filesystem::path& path,
                        std::uint64_t limit = kMaxModuleFileBytes);

  FileBytes(FileBytes&& o) noexcept;
  FileBytes& operator=(FileBytes&& o) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes();

  std::span<const std::uint8_t> span() const { return {data_, size_}; }
  std::size_t size() const { return size_; }

 private:
  void release() noexcept;
  Bytes owned_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Reads a whole regular file (in one piece, not byte by byte); throws
// InputError naming the path and the reason when it cannot, FormatError for
// a device, pipe or socket.
Bytes readFile(const std::filesystem::path& path);

// Writes a file so that it is either wholly there or not changed at all:
// the bytes go to a new temporary file beside it, made under a unique name
// with O_EXCL|O_NOFOLLOW (so never through a link planted beside it), which
// is then renamed over `path`.
void writeFileAtomic(const std::filesystem::path& path, const void* data, std::size_t size);
inline void writeFileAtomic(const std::filesystem::path& path, const Bytes& bytes) {
  writeFileAtomic(path, bytes.data(), bytes.size());
}

}  // namespace skin
