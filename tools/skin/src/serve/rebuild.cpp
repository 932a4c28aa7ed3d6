// Live reload's builds: the build script run when the sources change, and
// the module it made served once it is built and verified.

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "skin/io.h"
#include "skin/serve.h"
#include "skin/text.h"
#include "skin/watch.h"

namespace skin::serve {

namespace fs = std::filesystem;

std::optional<fs::path> findBuildScript() {
  return findInRepository(fs::path("scripts") / "build-module.sh");
}

namespace {

// Which file is there now: a rebuilt module replaces the old by rename.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  bool operator==(const FileId& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

std::optional<FileId> fileId(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// The problems as lines for the terminal: "  FILE:LINE: message", every
// part from the sources escaped.
std::string problemLines(const std::vector<Problem>& problems) {
  std::string text;
  for (const auto& p : problems)
    text += "  " + (p.file.empty() ? std::string("build") : escapeText(p.file)) +
            (p.line > 0 ? ":" + std::to_string(p.line) : std::string()) + ": " +
            escapeText(p.message) + "\n";
  return text;
}

}  // namespace

struct Rebuilder::Impl {
  Server& server;
  std::shared_ptr<LiveState> live;
  fs::path module;
  fs::path src;
  std::vector<std::string> argv;
  fs::path checker;
  std::optional<FileId> loaded;
  std::mutex mutex;
};

Rebuilder::Rebuilder(Server& server, std::shared_ptr<LiveState> live, fs::path module,
                     fs::path script, fs::path src)
    : impl_(new Impl{server,
                     std::move(live),
                     module,
                     std::move(src),
                     {"/bin/bash", script.string(), module.parent_path().string()},
                     script.parent_path().parent_path() / "host" / "check.mjs",
                     fileId(module),
                     {}}) {
  // The script stages its own repository unless told another tree; its
  // own tree is left to it, as `make` does.
  std::error_code ec;
  if (!fs::equivalent(impl_->src, script.parent_path().parent_path(), ec))
    impl_->argv.push_back(impl_->src);
}

Rebuilder::~Rebuilder() = default;

void Rebuilder::rebuild(const std::vector<fs::path>& changed) {
  Impl& m = *impl_;
  std::lock_guard lock(m.mutex);
  auto t0 = std::chrono::steady_clock::now();
  auto run = runProgram(m.argv);
  auto ms = [&t0] {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count());
  };
  if (!run.ok()) {
    auto problems = parseBuildOutput(run.output, m.src);
    auto found = checkEdits(m.checker, m.src, changed);
    problems.insert(problems.begin(), found.begin(), found.end());
    orderByEdit(problems, changed, m.src);
    const std::string text = problemLines(problems);
    m.live->failed(std::move(problems));
    std::fprintf(stderr,
                 "skin serve: the build failed (%lld ms); still serving generation %llu\n%s", ms(),
                 static_cast<unsigned long long>(m.live->snapshot().generation), text.c_str());
    return;
  }
  // The module built: the saved files are checked once it is served (the
  // windows reload meanwhile), and what the checks find is shown beside it.
  auto report = [&] {
    auto found = checkEdits(m.checker, m.src, changed);
    if (found.empty()) return;
    orderByEdit(found, changed, m.src);
    std::fputs(problemLines(found).c_str(), stderr);
    m.live->failed(std::move(found));
  };
  auto id = fileId(m.module);
  if (id && m.loaded && *id == *m.loaded) {
    m.live->cleared();
    std::fprintf(stderr, "skin serve: built in %lld ms; the module served is up to date\n", ms());
    report();
    return;
  }
  try {
    m.server.setModule(loadOwned(m.module));
    m.loaded = id;
    m.live->served();
    std::fprintf(stderr, "skin serve: rebuilt in %lld ms; serving generation %llu\n", ms(),
                 static_cast<unsigned long long>(m.live->snapshot().generation));
    report();
  } catch (const std::exception& e) {
    m.live->failed({{"", 0, std::string("the rebuilt module cannot be read: ") + e.what()}});
  }
}

}  // namespace skin::serve
