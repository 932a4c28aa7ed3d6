/*
 * Watches source folders with inotify and hands the changed paths of a burst of edits to a
 * callback once the folders have stayed quiet for a set time; it also runs a build program and
 * turns its output into Problems. The Watcher constructor opens an inotify descriptor and an
 * eventfd, adds watches for each folder tree and starts a thread running Impl::loop, which polls
 * both descriptors and is the only code touching the watch map once started. The destructor sets
 * stopping and writes the eventfd so that poll returns, then joins the thread before closing the
 * descriptors. parseBuildOutput reads staging and verify lines into Problems, orderByEdit puts the
 * problems of edited files first, and checkEdits runs a node checker over changed pages and
 * scripts and reads its FILE:LINE:COLUMN lines.
 */
#include "skin/watch.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <thread>

#include "skin/inventory.h"
#include "skin/io.h"
#include "skin/text.h"

// Declared so that posix_spawn can pass the server's own environment to the build.
extern char** environ;

namespace skin::serve {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// IN_ONLYDIR makes inotify_add_watch fail on anything but a folder; IN_DELETE_SELF and
// IN_MOVE_SELF report a watched folder itself going away.
constexpr std::uint32_t kEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                  IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF |
                                  IN_MOVE_SELF | IN_ONLYDIR;

// Names such as ".x.swp" or "x~" are neither watched nor reported, so they never start a build.
bool ignoredName(std::string_view name) {
  return name.empty() || name.front() == '.' || name.back() == '~';
}

}  // namespace

struct Watcher::Impl {
  int inotifyFd = -1;
  // An eventfd the destructor writes to wake the poll in loop; it is never read.
  int wakeFd = -1;
  std::map<int, fs::path> folders;  // watch descriptor -> folder
  std::chrono::milliseconds quiet;
  Callback onChange;
  // Set by the destructor on the owning thread and read by loop on the watcher thread, hence
  // atomic.
  std::atomic<bool> stopping{false};
  std::thread thread;

  // Watches `root` and the folders below it; what they hold already goes
  // into `found` (a folder moved or copied in comes with its files, made
  // before its watch was).
  void watchTree(const fs::path& root, bool strict, std::set<fs::path>* found = nullptr) {
    // strict makes a failure to watch the root throw; folders below are added with false, so one
    // that cannot be watched is skipped.
    add(root, strict);
    std::error_code ec;
    // skip_permission_denied passes over unreadable folders; any other error ends the walk early.
    for (fs::recursive_directory_iterator
             it(root, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
      if (ignoredName(it->path().filename().string())) continue;
      // Symlinked folders get no watch of their own; add also passes IN_DONT_FOLLOW.
      if (it->is_directory(ec) && !it->is_symlink(ec)) add(it->path(), false);
      // Files and folders alike go into found.
      if (found) found->insert(it->path());
    }
  }

  void add(const fs::path& folder, bool strict) {
    // Adding a folder already watched returns its existing descriptor, so the map entry is
    // overwritten rather than doubled.
    int wd = ::inotify_add_watch(inotifyFd, folder.c_str(), kEvents | IN_DONT_FOLLOW);
    if (wd < 0) {
      if (strict) throw InputError("cannot watch " + folder.string() + ": " + std::strerror(errno));
      return;
    }
    folders[wd] = folder;
  }

  // Reads what is queued; the paths that changed go into `changed`.
  void drain(std::set<fs::path>& changed) {
    // Aligned because events are read in place through a cast.
    alignas(inotify_event) char buf[16384];
    while (true) {
      ssize_t n = ::read(inotifyFd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      // The descriptor is non-blocking, so an empty queue gives n < 0 with EAGAIN and ends the
      // drain.
      if (n <= 0) return;
      for (char* p = buf; p < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        // Steps past the header and its name bytes first, so every continue below still lands on
        // the next record.
        p += sizeof(inotify_event) + e->len;
        if (e->mask & IN_Q_OVERFLOW) {  // events were lost: something changed
          // Inserts the folder with the lowest watch descriptor, or "/" when none is left, so that
          // the set is not empty and a build follows.
          changed.insert(folders.empty() ? fs::path("/") : folders.begin()->second);
          continue;
        }
        // Events for a descriptor already erased are dropped.
        auto it = folders.find(e->wd);
        if (it == folders.end()) continue;
        // IN_IGNORED arrives once a watch is gone (its folder deleted or moved away); erasing it
        // keeps later lookups from using a stale path.
        if (e->mask & IN_IGNORED) {
          folders.erase(it);
          continue;
        }
        // e->name is padded with NUL bytes, so building from the char pointer stops at the real
        // end; len 0 means the event concerns the watched folder itself.
        std::string name = e->len ? std::string(e->name) : std::string();
        if (e->len && ignoredName(name)) continue;
        fs::path path = e->len ? it->second / name : it->second;
        // A folder created or moved in gets watches for its whole tree, and everything already
        // inside it goes into changed.
        if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO)))
          watchTree(path, false, &changed);
        changed.insert(path);
      }
    }
  }

  void loop() {
    std::set<fs::path> changed;
    std::optional<Clock::time_point> due;
    while (!stopping) {
      // -1 waits forever when no build is pending; otherwise poll waits only until the deadline.
      int timeout = -1;
      if (due) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*due - Clock::now());
        // An overdue deadline gives a negative count, clamped to 0 so poll returns at once.
        timeout = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
      }
      pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
      int n = ::poll(fds, 2, timeout);
      // EINTR falls through to the deadline check below.
      if (n < 0 && errno != EINTR) return;
      if (stopping) return;
      if (n > 0 && (fds[0].revents & POLLIN)) {
        auto before = changed.size();
        drain(changed);
        // Every further change moves the build back: one build per burst.
        if (changed.size() != before || due) due = Clock::now() + quiet;
        // Skips the deadline check so it is recomputed from the new due before firing.
        continue;
      }
      if (due && Clock::now() >= *due) {
        // Copied and cleared before the call, so paths read after the callback returns start a new
        // burst.
        std::vector<fs::path> list(changed.begin(), changed.end());
        changed.clear();
        due.reset();
        // onChange runs on the watcher thread; events queue in inotify until it returns and are
        // drained on the next pass.
        if (!list.empty()) onChange(list);
      }
    }
  }
};

Watcher::Watcher(const std::vector<fs::path>& folders, std::chrono::milliseconds quiet,
                 Callback onChange)
    : impl_(std::make_unique<Impl>()) {
  impl_->quiet = quiet;
  impl_->onChange = std::move(onChange);
  // Non-blocking is what lets drain's read loop end when the queue is empty.
  impl_->inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (impl_->inotifyFd < 0)
    throw InputError(std::string("cannot watch files (inotify): ") + std::strerror(errno));
  impl_->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl_->wakeFd < 0) {
    ::close(impl_->inotifyFd);
    throw InputError(std::string("cannot create an event: ") + std::strerror(errno));
  }
  // A throwing constructor runs no destructor, so both descriptors are closed here before
  // rethrowing.
  try {
    for (const auto& f : folders) impl_->watchTree(f, true);
  } catch (...) {
    ::close(impl_->inotifyFd);
    ::close(impl_->wakeFd);
    throw;
  }
  // Started only after every watch is in place, so no failure above leaves a thread running.
  impl_->thread = std::thread([this] { impl_->loop(); });
}

Watcher::~Watcher() {
  impl_->stopping = true;
  std::uint64_t one = 1;
  // One write leaves the eventfd readable, so poll returns even with no deadline pending; loop
  // then sees stopping.
  [[maybe_unused]] auto n = ::write(impl_->wakeFd, &one, sizeof one);
  if (impl_->thread.joinable()) impl_->thread.join();
  ::close(impl_->inotifyFd);
  ::close(impl_->wakeFd);
}

// ---------------------------------------------------------------------------

BuildRun runProgram(const std::vector<std::string>& argv) {
  BuildRun run;
  // An empty argv runs nothing and returns a default BuildRun.
  if (argv.empty()) return run;
  int pipeFds[2];
  // O_CLOEXEC keeps both ends out of the child except the copies dup2 places on descriptors 1 and
  // 2.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    run.output = std::string("cannot make a pipe: ") + std::strerror(errno);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input from /dev/null, so a build that reads input sees end of file instead of
  // waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // stdout and stderr share one pipe, so their output interleaves in the order it was written.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The build's own children must not inherit a blocked signal mask from a
  // server that takes its stop signals on one thread.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  // SIGPIPE is reset to its default action in the child.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  // posix_spawn does no PATH search, so argv[0] must name the program's path.
  int err = ::posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(pipeFds[1]);
  if (err != 0) {
    ::close(pipeFds[0]);
    // posix_spawn returns the error number rather than setting errno.
    run.output = "cannot start " + argv[0] + ": " + std::strerror(err);
    return run;
  }
  char buf[8192];
  while (true) {
    ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // A build that prints without end is cut, not kept whole.
    if (run.output.size() < (4u << 20)) run.output.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A build ended by a signal reports -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// ---------------------------------------------------------------------------

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // '\r' is removed only at the end, which strips the carriage return of CRLF lines.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits only. Stops once n passes 100 million, so the int cannot overflow: "9999999999"
// gives 999999999.
int toInt(std::string_view s) {
  int n = 0;
  for (char c : s) {
    if (n > 100'000'000) break;
    n = n * 10 + (c - '0');
  }
  return n;
}

// A lower-case letter, then lower-case letters, digits or '_', as in "page_charset".
bool ruleId(std::string_view s) {
  return !s.empty() && s.front() >= 'a' && s.front() <= 'z' &&
         std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
         });
}

// "line 12" anywhere in a message: its number, else 0.
int lineIn(std::string_view message) {
  for (auto at = message.find("line "); at != std::string_view::npos;
       at = message.find("line ", at + 1)) {
    auto rest = message.substr(at + 5);
    std::size_t n = 0;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
    if (n > 0) return toInt(rest.substr(0, n));
  }
  return 0;
}

// A path as printed, relative to `src` when it lies below it.
std::string shown(std::string_view path, const std::string& src) {
  // With src "/a/src", "/a/src/EN_US/X.HTM" gives "EN_US/X.HTM"; "/a/srcX/Y" is kept whole because
  // of the '/' check.
  if (!src.empty() && path.size() > src.size() + 1 && path.starts_with(src) &&
      path[src.size()] == '/')
    return std::string(path.substr(src.size() + 1));
  return std::string(path);
}

// "PATH:LINE:COL: message" or "PATH: message", PATH in one of the source
// folders (a locale folder or SHARED).
std::optional<Problem> stagingLine(std::string_view line, const std::string& src) {
  auto colon = line.find(": ");
  if (colon == std::string_view::npos) return std::nullopt;
  auto where = line.substr(0, colon);
  Problem p;
  p.message = std::string(line.substr(colon + 2));
  // where may end in ":LINE:COL" or ":LINE"
  std::string_view path = where;
  for (int part = 0; part < 2; ++part) {
    auto c = path.rfind(':');
    if (c == std::string_view::npos || !allDigits(path.substr(c + 1))) break;
    p.line = toInt(path.substr(c + 1));
    path = path.substr(0, c);
  }
  if (path.empty()) return std::nullopt;
  p.file = shown(path, src);
  // It must name something in the source tree's folders.
  std::string_view first = p.file;
  first = first.substr(0, first.find('/'));
  // Kept when the first folder is a locale or the shared folder, or when the path as printed
  // starts with src.
  if (!inventory::localeIndex(first) && first != inventory::kSharedSource &&
      !(path.starts_with(src) && !src.empty()))
    return std::nullopt;
  return p;
}

// Reads "RULE: RESOURCE: message": the resource maps to its source file through the inventory, or
// is kept as written when splitName accepts it; the rule id is kept in the message and the line
// comes from a "line N" inside it.
std::optional<Problem> verifyLine(std::string_view line) {
  auto c1 = line.find(": ");
  if (c1 == std::string_view::npos || !ruleId(line.substr(0, c1))) return std::nullopt;
  auto rest = line.substr(c1 + 2);
  auto c2 = rest.find(": ");
  if (c2 == std::string_view::npos) return std::nullopt;
  auto resource = rest.substr(0, c2);
  auto message = rest.substr(c2 + 2);
  Problem p;
  if (auto source = inventory::sourceFileOf(resource))
    p.file = *source;
  else if (inventory::splitName(resource))
    p.file = std::string(resource);
  else
    return std::nullopt;
  p.message = std::string(line.substr(0, c1)) + ": " + std::string(message);
  p.line = lineIn(message);
  return p;
}

}  // namespace

std::vector<Problem> parseBuildOutput(std::string_view output, const fs::path& src) {
  // Trailing slashes are dropped except for a root of "/".
  std::string root = src.empty() ? std::string() : src.lexically_normal().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::vector<Problem> out;
  // The tool prints a message of several lines as one, its line breaks
  // shown as "\x0a" (control characters are never printed raw).
  std::string text(output);
  // The search resumes at at + 1, just after the single newline put in place of the four
  // characters.
  for (auto at = text.find("\\x0a"); at != std::string::npos; at = text.find("\\x0a", at + 1))
    text.replace(at, 4, "\n");
  output = text;
  std::vector<std::string_view> lines;
  while (!output.empty()) {
    auto nl = output.find('\n');
    lines.push_back(output.substr(0, nl));
    output.remove_prefix(nl == std::string_view::npos ? output.size() : nl + 1);
  }
  // Problems equal to one already kept are dropped.
  auto add = [&out](Problem p) {
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(std::move(p));
  };
  for (auto raw : lines) {
    bool indented = !raw.empty() && (raw.front() == ' ' || raw.front() == '\t');
    auto line = trim(raw);
    if (line.empty()) continue;
    // Indented lines are read only as staging lines; unindented ones try the verify form first,
    // then the staging form only with a line number or the source root in front, so other "word:
    // text" lines are not taken.
    if (indented) {
      if (auto p = stagingLine(line, root)) add(std::move(*p));
    } else if (auto p = verifyLine(line)) {
      add(std::move(*p));
    } else if (auto q = stagingLine(line, root);
               q && !q->file.empty() && (q->line > 0 || line.starts_with(root))) {
      add(std::move(*q));
    }
  }
  if (out.empty()) {
    // Nothing recognised: the end of what it printed says most.
    std::vector<std::string_view> kept;
    for (auto l : lines)
      if (!trim(l).empty()) kept.push_back(trim(l));
    // Keeps the last 12 non-blank lines as one message with no file.
    std::size_t from = kept.size() > 12 ? kept.size() - 12 : 0;
    Problem p;
    for (std::size_t i = from; i < kept.size(); ++i) {
      if (!p.message.empty()) p.message += "\n";
      p.message += std::string(kept[i]);
    }
    if (p.message.empty()) p.message = "the build failed without saying why";
    out.push_back(std::move(p));
  }
  return out;
}

namespace {

// `path` relative to `root` ("EN_US/MAIN.HTM"), or "" when outside it.
std::string relativeTo(const fs::path& path, const fs::path& root) {
  // Purely lexical: symlinks are not resolved, and an empty result or a leading ".." means outside
  // root.
  auto rel = path.lexically_normal().lexically_relative(root.lexically_normal());
  if (rel.empty() || *rel.begin() == "..") return {};
  return rel.generic_string();
}

bool equalNoCase(std::string_view a, std::string_view b) {
  return equalsIgnoreCaseAscii(a, b);
}

// Whether a problem's file is the changed file `edit`: the same file, or a
// locale's copy of a file kept once in SHARED.
bool sameSource(std::string_view file, std::string_view edit) {
  // Case is ignored only for ASCII letters.
  if (equalNoCase(file, edit)) return true;
  auto shared = std::string(inventory::kSharedSource) + "/";
  // An edit of a shared file also matches the same relative name under any locale folder.
  if (!edit.starts_with(shared)) return false;
  auto slash = file.find('/');
  return slash != std::string_view::npos && inventory::localeIndex(file.substr(0, slash)) &&
         equalNoCase(file.substr(slash + 1), edit.substr(shared.size()));
}

}  // namespace

void orderByEdit(std::vector<Problem>& problems, const std::vector<fs::path>& changed,
                 const fs::path& src) {
  std::vector<std::string> edits;
  for (const auto& c : changed)
    if (auto rel = relativeTo(c, src); !rel.empty()) edits.push_back(rel);
  if (edits.empty() || problems.empty()) return;
  auto ofEdit = [&](const Problem& p) {
    return std::any_of(edits.begin(), edits.end(),
                       [&](const std::string& e) { return sameSource(p.file, e); });
  };
  // Problems in edited files move to the front, each group keeping its order.
  std::stable_partition(problems.begin(), problems.end(), ofEdit);
  std::string cause = edits.front();
  // Only the first problem is inspected: if it belongs to an edit, cause becomes that edit,
  // otherwise the first edit stays.
  for (const auto& p : problems) {
    if (!ofEdit(p)) break;
    for (const auto& e : edits)
      if (sameSource(p.file, e)) {
        cause = e;
        break;
      }
    break;
  }
  const std::string mark = "follows from the edit of ";
  for (auto& p : problems)
    if (!ofEdit(p) && !p.message.starts_with(mark)) p.message = mark + cause + ": " + p.message;
}

std::vector<Problem> checkEdits(const fs::path& checker, const fs::path& src,
                                const std::vector<fs::path>& changed) {
  std::vector<Problem> out;
  std::error_code ec;
  if (!fs::is_regular_file(checker, ec)) return out;
  std::vector<std::string> argv;
  // node is looked for only at these two paths; without it no check runs.
  for (const char* node : {"/usr/bin/node", "/usr/local/bin/node"})
    if (::access(node, X_OK) == 0) {
      argv = {node, checker.string(), src.string()};
      break;
    }
  if (argv.empty()) return out;
  std::size_t files = 0;
  for (const auto& c : changed) {
    auto ext = c.extension().string();
    // Only .htm, .html and .js files under src are passed, after the checker and src arguments.
    if (!(equalNoCase(ext, ".htm") || equalNoCase(ext, ".html") || equalNoCase(ext, ".js")))
      continue;
    if (relativeTo(c, src).empty()) continue;
    argv.push_back(c.string());
    ++files;
  }
  if (files == 0) return out;
  auto run = runProgram(argv);
  if (run.exitCode != 1) return out;  // clean, or the checker itself could not run
  std::string_view text = run.output;
  while (!text.empty()) {
    auto nl = text.find('\n');
    auto line = trim(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    // FILE:LINE:COLUMN: message
    auto sep = line.find(": ");
    if (sep == std::string_view::npos) continue;
    auto where = line.substr(0, sep);
    auto c2 = where.rfind(':');
    if (c2 == std::string_view::npos || !allDigits(where.substr(c2 + 1))) continue;
    auto c1 = where.substr(0, c2).rfind(':');
    if (c1 == std::string_view::npos || !allDigits(where.substr(c1 + 1, c2 - c1 - 1))) continue;
    Problem p;
    p.file = std::string(where.substr(0, c1));
    p.line = toInt(where.substr(c1 + 1, c2 - c1 - 1));
    p.message =
        "column " + std::string(where.substr(c2 + 1)) + ": " + std::string(line.substr(sep + 2));
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(std::move(p));
  }
  return out;
}

}  // namespace skin::serve
