// skin extract: every type-23 resource of a module as a file tree, plus the
// version record. Module content is untrusted: a name that could leave the
// target folder is refused, and the folder appears whole or not at all.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "command.h"
#include "skin/resources.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kVersionFile = "VERSION.bin";

// Why `name` cannot be a relative path inside the target, or "". Segments
// longer than `nameMax` bytes cannot be files on the target's file system.
std::string unsafe(const std::string& name, long nameMax) {
  if (name.empty()) return "is empty";
  if (name.front() == '/') return "is absolute";
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return "holds a control character";
    if (c == '\\') return "holds a backslash";
    if (c == ':') return "holds a colon (drive letter or stream)";
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = name.find('/', start);
    const std::string seg = name.substr(start, slash == std::string::npos ? slash : slash - start);
    if (seg.empty()) return "has an empty path segment";
    if (seg == "." || seg == "..") return "has a '" + seg + "' segment";
    if (nameMax > 0 && seg.size() > static_cast<std::size_t>(nameMax))
      return "has a segment of " + std::to_string(seg.size()) +
             " bytes, longer than the file system allows for a name (" + std::to_string(nameMax) +
             ")";
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return "";
}

void writeFile(const fs::path& p, std::span<const std::uint8_t> b) {
  std::FILE* f = std::fopen(p.c_str(), "wbx");
  if (!f) throw skin::InputError(p.string() + ": cannot create: " + std::strerror(errno));
  const bool ok = (b.empty() || std::fwrite(b.data(), 1, b.size(), f) == b.size());
  const int err = errno;
  if (std::fclose(f) != 0 || !ok)
    throw skin::InputError(p.string() + ": write error: " + std::strerror(ok ? errno : err));
}

// The longest file name the file system at `p` (or its nearest existing
// folder) takes.
long nameMaxAt(fs::path p) {
  std::error_code ec;
  while (!p.empty() && !fs::exists(p, ec)) p = p.parent_path();
  const long n = ::pathconf(p.empty() ? "." : p.c_str(), _PC_NAME_MAX);
  return n > 0 ? n : 255;
}

}  // namespace

SKIN_COMMAND(extract, "MODULE DIR", "write every resource of a module into a folder",
             "Writes each resource of type 23 as DIR/<name>, with '/' in the name as folders,\n"
             "and the version record as DIR/VERSION.bin. DIR must not exist, or be an\n"
             "empty folder (\".\" included); a folder with anything in it is refused.\n"
             "Names that would leave DIR (absolute, '..', backslashes, drive letters),\n"
             "that the file system cannot hold (too long) or that clash with one another\n"
             "are refused, and nothing is written. The files are written into a temporary\n"
             "folder (beside a new DIR, inside an empty one) and moved into place at the\n"
             "end.") {
  if (args.size() != 2 || (!args[0].empty() && args[0][0] == '-') ||
      (!args[1].empty() && args[1][0] == '-'))
    return skin::cli::usageError(skin_cmd_def_extract, "give MODULE and DIR");
  const skin::Module m = skin::Module::load(args[0]);
  if (args[1].empty()) return skin::cli::usageError(skin_cmd_def_extract, "DIR must name a folder");
  fs::path dir = fs::path(args[1]).lexically_normal();
  if (dir.filename().empty() && dir.has_parent_path()) dir = dir.parent_path();  // "out/"
  std::error_code ec;
  const bool existing = fs::exists(dir, ec);
  if (existing) {
    if (!fs::is_directory(dir, ec))
      throw skin::InputError(dir.string() + ": exists and is not a folder");
    if (!fs::is_empty(dir, ec))
      throw skin::InputError(dir.string() +
                             ": is not empty; extract writes into a new or an empty folder only");
  }
  const long nameMax = nameMaxAt(dir);

  // Plan: relative path -> bytes. Check every name first.
  std::map<std::string, std::span<const std::uint8_t>> plan;
  std::map<std::string, std::string> byUpper;  // clashes on case-insensitive file systems
  auto add = [&](const std::string& rel, std::span<const std::uint8_t> bytes) {
    if (std::string why = unsafe(rel, nameMax); !why.empty())
      throw skin::InputError("refusing resource name '" + skin::displayText(rel) + "': it " + why);
    auto [it, fresh] = byUpper.emplace(skin::upperAscii(rel), rel);
    if (!fresh)
      throw skin::InputError("refusing resource name '" + skin::displayText(rel) +
                             "': it clashes with '" + skin::displayText(it->second) + "'");
    plan.emplace(rel, bytes);
  };
  std::size_t skipped = 0;
  for (const auto& r : m.resources()) {
    if (r.type->named || r.type->id != skin::kRtHtml) continue;
    if (!r.name->named) {
      ++skipped;
      continue;
    }
    add(r.name->str(), r.bytes());
  }
  if (auto v = m.findId(1, skin::kRtVersion)) add(kVersionFile, v->bytes());
  // A file whose name is also the folder of another file cannot be written.
  for (const auto& [key, rel] : byUpper) {
    auto next = byUpper.lower_bound(key + "/");
    if (next != byUpper.end() && next->first.compare(0, key.size() + 1, key + "/") == 0)
      throw skin::InputError("refusing resource name '" + skin::displayText(rel) +
                             "': it is also the folder of '" + skin::displayText(next->second) +
                             "'");
  }

  // The temporary folder: inside DIR when it exists (so that "." works and
  // DIR keeps its owner and mode), beside it otherwise.
  const fs::path parent =
      existing ? dir : (dir.has_parent_path() ? dir.parent_path() : fs::path("."));
  const std::string stem = existing ? ".skin-extract" : "." + dir.filename().string();
  fs::path tmp;
  for (int i = 0;; ++i) {
    tmp = parent / (stem + ".partial-" + std::to_string(getpid()) + "-" + std::to_string(i));
    if (fs::create_directory(tmp, ec)) break;
    if (ec || i > 100) throw skin::InputError(tmp.string() + ": cannot create: " + ec.message());
  }
  std::vector<fs::path> moved;  // top-level entries already moved into an existing DIR
  try {
    for (const auto& [rel, bytes] : plan) {
      const fs::path p = tmp / fs::path(rel);
      fs::create_directories(p.parent_path());
      writeFile(p, bytes);
    }
    if (existing) {
      for (const auto& e : fs::directory_iterator(tmp)) {
        const fs::path to = dir / e.path().filename();
        fs::rename(e.path(), to);
        moved.push_back(to);
      }
      fs::remove(tmp);
    } else {
      fs::rename(tmp, dir);
    }
  } catch (const std::exception& e) {
    for (const fs::path& m : moved) fs::remove_all(m, ec);
    fs::remove_all(tmp, ec);
    const auto* fe = dynamic_cast<const fs::filesystem_error*>(&e);
    throw skin::InputError(dir.string() + ": " +
                           (fe ? fe->path1().string() + ": " + fe->code().message() : e.what()));
  }
  std::fprintf(stderr, "extracted %zu files into %s\n", plan.size(),
               skin::escapeText(dir.string()).c_str());
  if (skipped)
    std::fprintf(stderr, "skipped %zu resources of type 23 with numbers for names\n", skipped);
  return 0;
}
