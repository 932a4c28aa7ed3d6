#include "skin/stage.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <system_error>
#include <utility>

#include "skin/inventory.h"
#include "skin/scriptcopies.h"
#include "skin/text.h"

namespace fs = std::filesystem;
namespace inv = skin::inventory;

namespace skin {

namespace {

constexpr std::size_t kMaxListed = 100;
// No source comes near this; a bigger file is a mistake, not a page.
constexpr off_t kMaxSourceBytes = off_t(64) << 20;

// ---- files, by descriptor --------------------------------------------------
//
// The source tree is walked with directory descriptors and every name is
// opened relative to its folder with O_NOFOLLOW, so a link is seen as a link
// and a folder swapped for a link while staging runs is not followed.

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

std::string reason(int err) {
  return std::strerror(err);
}

// A name from the file system as it may be shown (escapeText: controls,
// bidirectional overrides and bytes that are not UTF-8 escaped).
std::string shownName(std::string_view s) {
  return escapeText(s);
}

enum class Kind { File, Folder, Link, Other };

struct Entry {
  std::string name;
  Kind kind;
};

// The entries of an open folder, sorted by name.
std::vector<Entry> listFolder(int dirfd, const std::string& shown) {
  int copy = ::fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) throw InputError(shown + ": cannot read the folder: " + reason(errno));
  DIR* d = ::fdopendir(copy);
  if (!d) {
    int err = errno;
    ::close(copy);
    throw InputError(shown + ": cannot read the folder: " + reason(err));
  }
  std::vector<Entry> out;
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    struct stat st {};
    Kind k = Kind::Other;
    if (::fstatat(dirfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISREG(st.st_mode)) k = Kind::File;
      if (S_ISDIR(st.st_mode)) k = Kind::Folder;
      if (S_ISLNK(st.st_mode)) k = Kind::Link;
    }
    out.push_back({std::move(n), k});
    errno = 0;
  }
  int err = errno;
  ::closedir(d);
  if (err) throw InputError(shown + ": cannot read the folder: " + reason(err));
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return out;
}

Fd openFolder(int dirfd, const std::string& name) {
  return Fd(::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

std::string linkTarget(int dirfd, const std::string& name) {
  char buf[4096];
  ssize_t n = ::readlinkat(dirfd, name.c_str(), buf, sizeof buf);
  return n < 0 ? std::string("?") : shownName(std::string_view(buf, std::size_t(n)));
}

// How a link found in a tree of sources, or in a staged tree, is refused.
std::string linkRefused(const std::string& shown, const std::string& target) {
  return shown + ": a symbolic link (to " + target +
         "); the sources hold regular files and folders only";
}

// Reads a regular file below `dirfd`; on failure returns nullopt and sets
// `why`.
std::optional<Bytes> readRegular(int dirfd, const std::string& name, std::string& why) {
  Fd fd(::openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    why = errno == ELOOP ? "a symbolic link (to " + linkTarget(dirfd, name) +
                               "); the sources hold regular files only"
                         : "cannot open: " + reason(errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    why = "cannot read: " + reason(errno);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    return std::nullopt;
  }
  if (st.st_size > kMaxSourceBytes) {
    why = std::to_string(st.st_size) + " bytes; a source may hold at most " +
          std::to_string(kMaxSourceBytes) + " bytes";
    return std::nullopt;
  }
  Bytes bytes(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (true) {
    if (got == bytes.size()) bytes.resize(bytes.size() + 4096);  // grew while read
    ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = "cannot read: " + reason(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (got > static_cast<std::size_t>(kMaxSourceBytes)) {
      why = "grew past " + std::to_string(kMaxSourceBytes) + " bytes while read";
      return std::nullopt;
    }
  }
  bytes.resize(got);
  return bytes;
}

// ---- reading the sources ---------------------------------------------------

const std::string kShared(inv::kSharedSource);

bool isLocale(const std::string& name) {
  return inv::localeIndex(name).has_value();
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

// One source file as read: its folder ("EN_US" or "SHARED"), its path below
// it ("JS/COMMON.JS"), where it was found, and its bytes.
struct Source {
  std::string folder;
  std::string path;
  std::string shown;
  Bytes bytes;
};

// Walks one top-level folder of the source tree (a locale folder or SHARED)
// and reads every file in it. Returns how many files it found.
std::size_t readFolder(int srcfd, const fs::path& src, const std::string& folder,
                       Problems& problems, std::map<std::string, std::string>& byUpper,
                       std::vector<Source>& sources) {
  const std::string rootShown = (src / folder).string();
  Fd root = openFolder(srcfd, folder);
  if (!root) {
    problems.add(rootShown + ": cannot open: " + reason(errno));
    return 0;
  }
  std::size_t found = 0;

  // `sub` is "" for the folder itself, else one of its subfolders.
  auto walk = [&](auto& self, int dirfd, const std::string& sub) -> void {
    const std::string dirShown = sub.empty() ? rootShown : rootShown + "/" + sub;
    std::vector<Entry> entries;
    try {
      entries = listFolder(dirfd, dirShown);
    } catch (const InputError& e) {
      problems.add(e.what());
      return;
    }
    for (const Entry& e : entries) {
      const std::string rel = sub.empty() ? e.name : sub + "/" + e.name;
      const std::string shown = rootShown + "/" + shownName(rel);
      auto [pos, fresh] = byUpper.emplace(upperAscii(folder + "/" + rel), folder + "/" + rel);
      if (!fresh) {
        problems.add(shown + ": differs only by case from " + (src / pos->second).string());
        continue;
      }
      if (e.kind == Kind::Link) {
        problems.add(linkRefused(shown, linkTarget(dirfd, e.name)));
        continue;
      }
      if (e.kind == Kind::Folder) {
        if (!sub.empty()) {
          problems.add(shown + ": folders go one level deep only (JS, STYLE, IMG)");
        } else if (inv::extensionFor(e.name).empty()) {
          const std::string up = upperAscii(e.name);
          problems.add(shown + (inv::extensionFor(up).empty()
                                    ? ": not one of the subfolders JS, STYLE, IMG"
                                    : ": folder name is not upper case (" + up + ")"));
        } else {
          Fd child = openFolder(dirfd, e.name);
          if (!child)
            problems.add(shown + ": cannot open: " + reason(errno));
          else
            self(self, child.get(), e.name);
        }
        continue;
      }
      if (e.kind != Kind::File) {
        problems.add(shown + ": not a regular file");
        continue;
      }
      ++found;
      std::string why = inv::fileNameProblem(sub, e.name);
      if (why.empty()) {
        if (auto bytes = readRegular(dirfd, e.name, why)) {
          sources.push_back({folder, rel, shown, std::move(*bytes)});
          continue;
        }
      }
      problems.add(shown + ": " + why);
    }
  };
  walk(walk, root.get(), "");
  return found;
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

std::string sharingText(const inv::FileSpec& spec) {
  std::string out;
  for (std::size_t li = 0; li < inv::kLocaleCount; ++li)
    if (spec.present(li)) out += (out.empty() ? "" : ", ") + std::string(inv::kLocales[li]);
  return out;
}

// The bytes a source becomes in the resource `name`; nullopt after adding a
// problem. Messages about a SHARED source name the resource it was staged as.
std::optional<Bytes> encodeSource(const Source& s, const std::string& name, Problems& problems) {
  if (charsetFor(name) == Charset::Binary) {
    if (s.bytes.size() < 6 || std::memcmp(s.bytes.data(), "GIF89a", 6) != 0) {
      problems.add(s.shown + ": not a GIF89a image");
      return std::nullopt;
    }
    return s.bytes;
  }
  std::string_view text(reinterpret_cast<const char*>(s.bytes.data()), s.bytes.size());
  CharsetProblem p;
  auto staged = stageText(name, text, &p);
  if (!staged) {
    std::string as = s.folder == kShared ? " (as " + name + ")" : "";
    problems.add(s.shown + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": " +
                 p.message + as);
    return std::nullopt;
  }
  return Bytes(staged->begin(), staged->end());
}

// ---- writing the staged tree -------------------------------------------------

[[noreturn]] void writeFailed(const fs::path& p, const std::string& what, int err) {
  throw InputError(p.string() + ": cannot " + what + ": " + reason(err));
}

// The regular file at `p` holds `bytes` (never following a link).
bool sameBytes(const fs::path& p, const Bytes& bytes) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<std::size_t>(st.st_size) != bytes.size()) return false;
  std::string why;
  auto have = readRegular(AT_FDCWD, p.string(), why);
  return have && *have == bytes;
}

void writeNew(const fs::path& p, const Bytes& bytes) {
  Fd fd(::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd) writeFailed(p, "create", errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) writeFailed(p, "write", errno);
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd.release()) != 0) writeFailed(p, "write", errno);
}

void makeFolders(const fs::path& p) {
  std::error_code ec;
  fs::create_directories(p, ec);
  if (ec) writeFailed(p, "create the folder", ec.value());
}

// A name beside `out` that no one chose before us ("stage.new-1234-9f3a61c2").
fs::path uniqueBeside(const fs::path& out, const char* what) {
  static std::random_device random;
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%s-%ld-%08x", what, static_cast<long>(::getpid()),
                static_cast<unsigned>(random()));
  return out.parent_path() / (out.filename().string() + suffix);
}

// A new folder beside `out` to write the staged tree into: mkdir refuses a
// name that exists, so a link planted there is never written through.
fs::path makeFreshFolder(const fs::path& out) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path p = uniqueBeside(out, "new");
    if (::mkdir(p.c_str(), 0777) == 0) return p;
    if (errno != EEXIST) writeFailed(p, "create the folder", errno);
  }
  writeFailed(uniqueBeside(out, "new"), "create the folder", EEXIST);
}

void syncFolder(const fs::path& p) {
  Fd fd(::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

// Every regular file below the locale folders of a staged tree, as
// resource names. Anything else of `out` is refused by the caller.
std::set<std::string> stagedNames(const fs::path& out) {
  std::set<std::string> names;
  for (const auto& e : listStaged(out)) names.insert(e.name);
  return names;
}

}  // namespace

const std::vector<std::string>& localeFolders() {
  static const std::vector<std::string> k(inv::kLocales.begin(), inv::kLocales.end());
  return k;
}

std::optional<std::string> stageText(std::string_view resourceName, std::string_view utf8,
                                     CharsetProblem* problem) {
  if (auto cr = utf8.find('\r'); cr != std::string_view::npos) {
    if (problem) {
      auto [line, col] = lineColumn(utf8, cr);
      problem->line = line;
      problem->column = col;
      problem->message = "carriage return: sources end their lines with LF only";
    }
    return std::nullopt;
  }
  auto encoded = encodeFor(resourceName, utf8, problem);
  if (!encoded) return std::nullopt;
  return withCrLf(*encoded);
}

std::vector<StagedFile> prepareStage(const fs::path& src) {
  std::error_code ec;
  if (!fs::exists(src, ec)) throw InputError(src.string() + ": no such directory");
  if (!fs::is_directory(src, ec)) throw InputError(src.string() + ": not a directory");
  Fd srcfd(::open(src.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!srcfd) throw InputError(src.string() + ": cannot open: " + reason(errno));

  Problems problems;
  std::vector<std::string> locales;
  bool shared = false;
  for (const Entry& e : listFolder(srcfd.get(), src.string())) {
    const std::string shown = (src / shownName(e.name)).string();
    const bool isShared = e.name == kShared;
    if (isLocale(e.name) || isShared) {
      if (e.kind == Kind::Link)
        problems.add(shown + ": a symbolic link (to " + linkTarget(srcfd.get(), e.name) +
                     "); the source folders must be real folders");
      else if (e.kind != Kind::Folder)
        problems.add(shown + ": " + (isShared ? "SHARED" : "a locale folder") +
                     " must be a directory");
      else if (isShared)
        shared = true;
      else
        locales.push_back(e.name);
    } else if (isLocale(upperAscii(e.name)) || upperAscii(e.name) == kShared) {
      problems.add(shown + (isLocale(upperAscii(e.name)) ? ": locale folder" : ": folder") +
                   " name is not upper case (" + upperAscii(e.name) + ")");
    }
  }
  if (locales.empty() && problems.empty())
    throw InputError(src.string() + ": holds none of the locale folders EN_US, ES_LA, JP_JP, " +
                     "KO_KR, PT_BR");

  std::vector<Source> sources;
  std::map<std::string, std::string> byUpper;  // upper-cased name -> name as found
  for (const auto& loc : locales)
    if (readFolder(srcfd.get(), src, loc, problems, byUpper, sources) == 0)
      problems.add((src / loc).string() + ": empty locale folder");
  if (shared) readFolder(srcfd.get(), src, kShared, problems, byUpper, sources);

  std::set<std::string> sharedPaths;
  for (const Source& s : sources)
    if (s.folder == kShared) sharedPaths.insert(s.path);

  // The copies of a page script that differ by folder in layout values
  // only: the same logic in each.
  std::map<std::string, std::vector<ScriptCopy>> copies;
  for (const Source& s : sources) {
    const inv::FileSpec* spec = inv::find(s.path);
    if (s.folder == kShared || !spec || !inv::differsOnlyInLayout(*spec)) continue;
    copies[s.path].push_back(
        {inv::kLocales[*inv::localeIndex(s.folder)], s.shown,
         std::string_view(reinterpret_cast<const char*>(s.bytes.data()), s.bytes.size())});
  }
  for (const auto& [path, list] : copies)
    for (const ScriptCopyProblem& p : compareScriptCopies(list))
      problems.add(p.shown + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": " +
                   p.message);

  std::vector<StagedFile> staged;
  staged.reserve(sources.size() * 2);
  for (const Source& s : sources) {
    const inv::FileSpec* spec = inv::find(s.path);
    if (s.folder != kShared) {
      const std::string sharedName = kShared + "/" + s.path;
      if (sharedPaths.count(s.path)) {
        problems.add(s.shown + ": also in " + (src / sharedName).string() +
                     "; a file is kept in one place only");
        continue;
      }
      if (spec && inv::isShared(*spec)) {
        problems.add(s.shown + ": the same in " + sharingText(*spec) + ", so it is kept once, as " +
                     (src / sharedName).string() + "; remove this copy");
        continue;
      }
      if (auto bytes = encodeSource(s, s.folder + "/" + s.path, problems))
        staged.push_back({s.folder + "/" + s.path, std::move(*bytes)});
      continue;
    }
    if (!spec) {
      problems.add(s.shown + ": not in the inventory; " + kShared +
                   " holds only files the inventory shares between folders");
      continue;
    }
    if (!inv::isShared(*spec)) {
      problems.add(s.shown + ": the inventory does not share it (sharing " +
                   std::string(spec->sharing) + "); keep it in each locale folder that holds it");
      continue;
    }
    // One copy for every folder that holds it, in that folder's set; the
    // copies must come out the same, as the inventory says they are.
    std::optional<Bytes> first;
    std::string firstName;
    for (const auto& loc : locales) {
      if (!spec->present(*inv::localeIndex(loc))) continue;
      const std::string name = loc + "/" + s.path;
      auto bytes = encodeSource(s, name, problems);
      if (!bytes) break;
      if (first && *first != *bytes) {
        problems.add(s.shown + ": reads differently as " + firstName + " and as " + name +
                     "; a shared file must come out the same in every folder (keep it ASCII)");
        break;
      }
      if (!first) first = *bytes, firstName = name;
      staged.push_back({name, std::move(*bytes)});
    }
  }
  if (!problems.empty()) problems.raise();
  // Names are checked to be ASCII, where byte order is UTF-16 code-unit order.
  std::sort(staged.begin(), staged.end(),
            [](const StagedFile& a, const StagedFile& b) { return a.name < b.name; });
  return staged;
}

StageReport writeStage(const std::vector<StagedFile>& files, const fs::path& outArg) {
  StageReport report;
  report.files = files.size();

  // Work on the real folder when `out` is a link to one, so that the link's
  // target is replaced rather than the link.
  std::error_code ec;
  fs::path out = fs::weakly_canonical(fs::absolute(outArg), ec);
  if (ec) out = fs::absolute(outArg).lexically_normal();
  if (out.filename().empty()) out = out.parent_path();  // "build/stage/"
  if (out.filename().empty() || out == out.root_path())
    throw InputError(outArg.string() + ": cannot be replaced; give a folder of its own");
  const fs::path parent = out.parent_path();
  // The new tree and (where the file system cannot exchange two folders)
  // the old one stand beside `out` under names of their own.
  fs::path fresh;
  const fs::path old = uniqueBeside(out, "old");

  auto st = fs::symlink_status(out, ec);
  const bool exists = !ec && fs::exists(st);
  if (exists && !fs::is_directory(st)) throw InputError(outArg.string() + ": not a directory");
  std::set<std::string> before;
  if (exists) {
    for (const auto& e : fs::directory_iterator(out)) {
      const std::string n = e.path().filename().string();
      if (!isLocale(n) || !e.is_directory() || e.is_symlink())
        throw InputError((outArg / n).string() +
                         ": not a staged locale folder; staging replaces the whole of " +
                         outArg.string() + ", so it must be a folder of its own");
    }
    before = stagedNames(out);
  }

  // Which files keep their bytes; when all do and nothing is gone, the
  // tree is left as it is.
  std::vector<bool> same(files.size(), false);
  std::size_t unchanged = 0;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (exists && before.count(files[i].name) && sameBytes(out / files[i].name, files[i].bytes))
      same[i] = true, ++unchanged;
  if (exists && unchanged == files.size() && before.size() == files.size()) return report;

  makeFolders(parent);
  fresh = makeFreshFolder(out);
  try {
    std::set<fs::path> made;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const StagedFile& f = files[i];
      const fs::path target = fresh / f.name;
      if (made.insert(target.parent_path()).second) makeFolders(target.parent_path());
      if (same[i] && ::link((out / f.name).c_str(), target.c_str()) == 0) continue;
      writeNew(target, f.bytes);
      ++report.written;
    }
    // What was written reaches the disk before the new tree takes the
    // place of the old one.
    Fd freshFd(::open(fresh.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!freshFd || ::syncfs(freshFd.get()) != 0) writeFailed(fresh, "write", errno);
    if (!exists) {
      if (::rename(fresh.c_str(), out.c_str()) != 0) writeFailed(out, "create", errno);
    } else if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE) != 0) {
      // No exchange on this file system: two renames, and the old tree put
      // back if the second fails.
      if (errno != EINVAL && errno != ENOSYS) writeFailed(out, "replace", errno);
      if (::rename(out.c_str(), old.c_str()) != 0) writeFailed(out, "replace", errno);
      if (::rename(fresh.c_str(), out.c_str()) != 0) {
        int err = errno;
        ::rename(old.c_str(), out.c_str());
        writeFailed(out, "replace", err);
      }
    }
  } catch (...) {
    fs::remove_all(fresh, ec);
    throw;
  }
  syncFolder(parent);
  // After the exchange `fresh` holds the old tree.
  fs::remove_all(fresh, ec);
  fs::remove_all(old, ec);

  std::set<std::string> now;
  for (const auto& f : files) now.insert(f.name);
  for (const auto& n : before)
    if (!now.count(n)) ++report.removed;
  return report;
}

StageReport stage(const fs::path& src, const fs::path& out) {
  std::error_code ec;
  fs::path s = fs::weakly_canonical(src, ec);
  fs::path o = fs::weakly_canonical(out, ec);
  if (!s.empty() && !o.empty()) {
    auto inside = [](const fs::path& p, const fs::path& dir) {
      auto rel = p.lexically_relative(dir);
      return !rel.empty() && *rel.begin() != "..";
    };
    if (s == o) throw InputError(out.string() + ": the output may not be the source folder");
    if (inside(s, o))
      throw InputError(out.string() + ": the output may not hold the source folder " +
                       src.string());
    for (const auto& loc : localeFolders())
      if (inside(o, s / loc))
        throw InputError(out.string() + ": the output may not lie inside a locale folder");
    if (inside(o, s / kShared))
      throw InputError(out.string() + ": the output may not lie inside " + kShared);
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
    if (fs::is_symlink(root, ec))
      throw InputError(
          linkRefused(shownName(root.string()), shownName(fs::read_symlink(root, ec).string())));
    if (!fs::is_directory(root, ec)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      // A link is refused as staging refuses one: the script would take in
      // whatever it points at.
      if (e.is_symlink()) {
        std::error_code ignored;
        const fs::path target = fs::read_symlink(e.path(), ignored);
        throw InputError(linkRefused(shownName(e.path().string()), shownName(target.string())));
      }
      if (!e.is_regular_file()) continue;
      entries.push_back({loc + "/" + e.path().lexically_relative(root).generic_string(), e.path()});
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const StagedEntry& a, const StagedEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace skin
