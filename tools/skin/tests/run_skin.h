// Running the real skin binary from a test, as a user would.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace skin::test {

struct Result {
  int code = -1;  // exit code, or -1 when the program did not exit normally
  std::string out, err;
};

// Runs SKIN_BINARY with `args` (each passed as one argument, quoted for the
// shell), in `cwd` when given, and returns its exit code and what it wrote
// to standard output and standard error.
Result runSkin(const std::vector<std::string>& args, const std::filesystem::path& cwd = {});

// The whole content of a file ("" when it cannot be read).
std::string slurp(const std::filesystem::path& p);

}  // namespace skin::test
