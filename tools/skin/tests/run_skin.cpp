/*
 * Runs the skin binary through the shell, as a user would, with its standard output and error sent
 * to files in a fresh temporary folder, then reads both back and removes the folder.
 */
#include "run_skin.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace skin::test {

namespace {

// Wraps the text in single quotes and turns each quote inside it into '\'' (close, escaped quote,
// reopen), so a's becomes 'a'\''s' and the shell sees one word with nothing expanded.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Result runSkin(const std::vector<std::string>& args, const fs::path& cwd) {
  std::string tmpl = (fs::temp_directory_path() / "skin_run_XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, which is why the template is a mutable string
  // passed through data().
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a scratch folder");
  const fs::path scratch = tmpl;
  std::string cmd = cwd.empty() ? "" : "cd " + quote(cwd.string()) + " && ";
  cmd += quote(SKIN_BINARY);
  for (const auto& a : args) cmd += " " + quote(a);
  cmd += " >" + quote((scratch / "out").string()) + " 2>" + quote((scratch / "err").string());
  Result r;
  const int status = std::system(cmd.c_str());
  // A run ended by a signal has no exit code and gives -1.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(scratch / "out");
  r.err = slurp(scratch / "err");
  fs::remove_all(scratch);
  return r;
}

}  // namespace skin::test
