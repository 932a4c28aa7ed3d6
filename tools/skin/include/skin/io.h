// Errors and file helpers shared by every layer of the skin tool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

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

// Reads a whole file; throws InputError naming the path when it cannot.
Bytes readFile(const std::filesystem::path& path);

// Writes a file so that it is either wholly there or not changed at all:
// the bytes go to a temporary file beside it, which is then renamed.
void writeFileAtomic(const std::filesystem::path& path, const void* data, std::size_t size);
inline void writeFileAtomic(const std::filesystem::path& path, const Bytes& bytes) {
  writeFileAtomic(path, bytes.data(), bytes.size());
}

// ASCII letters to upper case, the rest unchanged: how the loader folds a
// resource name before it looks it up.
std::string upperAscii(std::string s);

}  // namespace skin
