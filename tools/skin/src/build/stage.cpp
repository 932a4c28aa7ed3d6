#include "skin/stage.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <system_error>

#include "skin/charset.h"

namespace fs = std::filesystem;

namespace skin {

namespace {

constexpr std::size_t kMaxListed = 100;

struct Place {
  std::string_view folder;     // "" for the locale folder itself
  std::string_view extension;  // what files there must end with
};
constexpr Place kPlaces[] = {{"", ".HTM"}, {"JS", ".JS"}, {"STYLE", ".CSS"}, {"IMG", ".GIF"}};

bool isLocale(const std::string& name) {
  const auto& l = localeFolders();
  return std::find(l.begin(), l.end(), name) != l.end();
}

const Place* placeOf(std::string_view folder) {
  for (const Place& p : kPlaces)
    if (p.folder == folder) return &p;
  return nullptr;
}

// Why a file name may not stand in `place`, or "" when it may.
std::string nameProblem(const std::string& base, const Place& place) {
  if (std::any_of(base.begin(), base.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return "file name is not upper case (the resource name would be " + upperAscii(base) + ")";
  for (char c : base) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    if (!ok) {
      std::string shown = (c == ' ') ? "a space" : std::string("'") + c + "'";
      if (static_cast<unsigned char>(c) >= 0x80) shown = "a non-ASCII character";
      return "file name holds " + shown + ": only A-Z, 0-9, '_' and the extension's '.' may";
    }
  }
  auto dot = base.find('.');
  std::string where = place.folder.empty() ? "the locale folder" : std::string(place.folder) + "/";
  if (dot == std::string::npos || dot == 0 || base.find('.', dot + 1) != std::string::npos ||
      base.substr(dot) != place.extension)
    return "a file in " + where + " must be NAME" + std::string(place.extension);
  return "";
}

// Line and column (1-based, columns in characters) of byte `at` in UTF-8 text.
std::pair<std::size_t, std::size_t> lineColumn(std::string_view text, std::size_t at) {
  std::size_t line = 1, col = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line, col = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++col;
    }
  }
  return {line, col};
}

std::string withCrLf(const std::string& lf) {
  std::string out;
  out.reserve(lf.size() + lf.size() / 16);
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class Problems {
 public:
  void add(std::string message) {
    ++count_;
    if (list_.size() < kMaxListed) list_.push_back(std::move(message));
  }
  bool empty() const { return count_ == 0; }
  [[noreturn]] void raise() const {
    std::string msg = std::to_string(count_) + (count_ == 1 ? " problem" : " problems") +
                      " in the locale sources, nothing staged:";
    for (const auto& m : list_) msg += "\n  " + m;
    if (count_ > list_.size())
      msg += "\n  ... and " + std::to_string(count_ - list_.size()) + " more";
    throw InputError(msg);
  }

 private:
  std::vector<std::string> list_;
  std::size_t count_ = 0;
};

bool sameBytes(const fs::path& p, const Bytes& bytes) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return false;
  auto size = fs::file_size(p, ec);
  if (ec || size != bytes.size()) return false;
  try {
    return readFile(p) == bytes;
  } catch (const InputError&) {
    return false;
  }
}

bool u16Less(const std::string& a, const std::string& b) {
  // Names are checked to be ASCII, where byte order is UTF-16 code-unit order.
  return a < b;
}

}  // namespace

const std::vector<std::string>& localeFolders() {
  static const std::vector<std::string> k{"EN_US", "ES_LA", "JP_JP", "KO_KR", "PT_BR"};
  return k;
}

std::vector<StagedFile> prepareStage(const fs::path& src) {
  std::error_code ec;
  if (!fs::exists(src, ec)) throw InputError(src.string() + ": no such directory");
  if (!fs::is_directory(src, ec)) throw InputError(src.string() + ": not a directory");

  Problems problems;
  std::vector<std::string> locales;
  for (const auto& e : fs::directory_iterator(src)) {
    std::string n = e.path().filename().string();
    if (isLocale(n)) {
      if (e.is_directory())
        locales.push_back(n);
      else
        problems.add(e.path().string() + ": a locale folder must be a directory");
    } else if (isLocale(upperAscii(n))) {
      problems.add(e.path().string() + ": locale folder name is not upper case (" + upperAscii(n) +
                   ")");
    }
  }
  if (locales.empty() && problems.empty())
    throw InputError(src.string() + ": holds none of the locale folders EN_US, ES_LA, JP_JP, " +
                     "KO_KR, PT_BR");
  std::sort(locales.begin(), locales.end());

  struct Source {
    std::string name;
    fs::path path;
  };
  std::vector<Source> sources;
  std::map<std::string, std::string> byUpper;  // upper-cased name -> name as found

  for (const auto& loc : locales) {
    const fs::path root = src / loc;
    std::size_t found = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
      const fs::path rel = it->path().lexically_relative(root);
      const std::string relName = loc + "/" + rel.generic_string();
      const std::string shown = it->path().string();
      const int depth = it.depth();  // 0: in the locale folder, 1: in a subfolder
      const bool isDir = it->is_directory();

      auto [pos, fresh] = byUpper.emplace(upperAscii(relName), relName);
      if (!fresh) {
        problems.add(shown + ": differs only by case from " + (src / pos->second).string());
        if (isDir) it.disable_recursion_pending();
        continue;
      }
      if (isDir) {
        std::string dn = rel.filename().string();
        if (it->is_symlink()) {
          problems.add(shown + ": a link to a folder; the locale folders hold real folders only");
          it.disable_recursion_pending();
        } else if (depth >= 1) {
          problems.add(shown + ": folders go one level deep only (JS, STYLE, IMG)");
          it.disable_recursion_pending();
        } else if (!placeOf(dn) || dn.empty()) {
          problems.add(shown + (placeOf(upperAscii(dn)) && !upperAscii(dn).empty()
                                    ? ": folder name is not upper case (" + upperAscii(dn) + ")"
                                    : ": not one of the subfolders JS, STYLE, IMG"));
          it.disable_recursion_pending();
        }
        continue;
      }
      if (!it->is_regular_file()) {
        problems.add(shown + ": not a regular file");
        continue;
      }
      ++found;
      const Place* place =
          depth == 0 ? &kPlaces[0] : placeOf(rel.parent_path().filename().string());
      if (!place) continue;  // its folder was reported
      std::string why = nameProblem(rel.filename().string(), *place);
      if (!why.empty()) {
        problems.add(shown + ": " + why);
        continue;
      }
      sources.push_back({relName, it->path()});
    }
    if (found == 0) problems.add(root.string() + ": empty locale folder");
  }

  std::vector<StagedFile> staged;
  staged.reserve(sources.size());
  for (const auto& s : sources) {
    Bytes bytes;
    try {
      bytes = readFile(s.path);
    } catch (const InputError& e) {
      problems.add(e.what());
      continue;
    }
    if (charsetFor(s.name) == Charset::Binary) {
      if (bytes.size() < 6 || std::memcmp(bytes.data(), "GIF89a", 6) != 0) {
        problems.add(s.path.string() + ": not a GIF89a image");
        continue;
      }
      staged.push_back({s.name, std::move(bytes)});
      continue;
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto cr = text.find('\r'); cr != std::string_view::npos) {
      auto [line, col] = lineColumn(text, cr);
      problems.add(s.path.string() + ":" + std::to_string(line) + ":" + std::to_string(col) +
                   ": carriage return: sources end their lines with LF only");
      continue;
    }
    CharsetProblem p;
    auto encoded = encodeFor(s.name, text, &p);
    if (!encoded) {
      problems.add(s.path.string() + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) +
                   ": " + p.message);
      continue;
    }
    std::string crlf = withCrLf(*encoded);
    staged.push_back({s.name, Bytes(crlf.begin(), crlf.end())});
  }
  if (!problems.empty()) problems.raise();
  std::sort(staged.begin(), staged.end(),
            [](const StagedFile& a, const StagedFile& b) { return u16Less(a.name, b.name); });
  return staged;
}

StageReport writeStage(const std::vector<StagedFile>& files, const fs::path& out) {
  StageReport report;
  report.files = files.size();
  fs::create_directories(out);

  std::set<std::string> files_;
  std::set<std::string> dirs;
  for (const auto& f : files) {
    files_.insert(f.name);
    for (fs::path p = fs::path(f.name).parent_path(); !p.empty(); p = p.parent_path())
      dirs.insert(p.generic_string());
  }

  // Remove what no source names, under the locale folders only.
  for (const auto& loc : localeFolders()) {
    const fs::path root = out / loc;
    std::error_code ec;
    auto st = fs::symlink_status(root, ec);
    if (ec || !fs::exists(st)) continue;
    if (!fs::is_directory(st)) {
      fs::remove(root);
      ++report.removed;
      continue;
    }
    std::vector<fs::path> emptyCandidates;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
      std::string rel = loc + "/" + it->path().lexically_relative(root).generic_string();
      if (it->is_directory() && !it->is_symlink()) {
        if (dirs.count(rel)) {
          emptyCandidates.push_back(it->path());
          continue;
        }
        it.disable_recursion_pending();
        report.removed += static_cast<std::size_t>(fs::remove_all(it->path()));
        continue;
      }
      if (!files_.count(rel)) {
        fs::remove(it->path());
        ++report.removed;
      }
    }
    // Folders left empty (deepest first); a folder still needed is never empty.
    std::sort(emptyCandidates.rbegin(), emptyCandidates.rend());
    for (const auto& d : emptyCandidates)
      if (fs::is_empty(d, ec)) fs::remove(d, ec);
    if (!dirs.count(loc) && fs::is_empty(root, ec)) fs::remove(root, ec);
  }

  for (const auto& f : files) {
    fs::path p = out / f.name;
    if (sameBytes(p, f.bytes)) continue;
    fs::create_directories(p.parent_path());
    writeFileAtomic(p, f.bytes);
    ++report.written;
  }
  return report;
}

StageReport stage(const fs::path& src, const fs::path& out) {
  std::error_code ec;
  fs::path s = fs::weakly_canonical(src, ec);
  fs::path o = fs::weakly_canonical(out, ec);
  if (!s.empty() && !o.empty()) {
    if (s == o) throw InputError(out.string() + ": the output may not be the source folder");
    for (const auto& loc : localeFolders()) {
      fs::path l = s / loc;
      auto rel = o.lexically_relative(l);
      if (!rel.empty() && *rel.begin() != "..")
        throw InputError(out.string() + ": the output may not lie inside a locale folder");
    }
  }
  auto files = prepareStage(src);
  return writeStage(files, out);
}

std::vector<StagedEntry> listStaged(const fs::path& stageDir) {
  std::error_code ec;
  if (!fs::is_directory(stageDir, ec)) throw InputError(stageDir.string() + ": no such directory");
  std::vector<StagedEntry> entries;
  for (const auto& loc : localeFolders()) {
    const fs::path root = stageDir / loc;
    if (!fs::is_directory(root, ec)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      entries.push_back({loc + "/" + e.path().lexically_relative(root).generic_string(), e.path()});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const StagedEntry& a, const StagedEntry& b) { return u16Less(a.name, b.name); });
  return entries;
}

}  // namespace skin
