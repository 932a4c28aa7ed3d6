// skin serve: the module's pages over HTTP on 127.0.0.1, for a browser.

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "command.h"
#include "skin/html.h"
#include "skin/inventory.h"
#include "skin/io.h"
#include "skin/resources.h"
#include "skin/serve.h"
#include "skin/watch.h"

namespace {

namespace fs = std::filesystem;

// Warns about pages whose charset declaration the bridge tag pushes out of
// the first bytes where a browser looks for it (html::kCharsetPrescanBytes).
void warnAboutCharsetReach(const skin::Module& module) {
  // Only resources of the HTML type whose names are strings qualify, and of those only the names
  // that the server serves as text/html.
  for (const auto& r : module.resources()) {
    if (r.type->named || r.type->id != skin::kRtHtml || !r.name->named) continue;
    auto name = r.name->str();
    if (skin::serve::contentTypeFor(name) != "text/html") continue;
    // A view over the resource's bytes, not a copy.
    std::string_view page(reinterpret_cast<const char*>(r.bytes().data()), r.bytes().size());
    // End offset of the charset declaration before and after injecting the bridge tag. The warning
    // fires only when a declaration that ended inside the prescan window ends past it once the tag
    // is added. One already past the window, or none at all, is not reported.
    auto before = skin::html::charsetDeclarationEnd(page);
    auto after = skin::html::charsetDeclarationEnd(skin::serve::injectBridge(page));
    constexpr std::size_t kPrescan = skin::html::kCharsetPrescanBytes;
    if (before && *before <= kPrescan && after && *after > kPrescan)
      std::fprintf(stderr,
                   "skin serve: warning: %s: with the bridge tag its charset declaration ends at "
                   "byte %zu, past the %zu bytes a browser reads for it\n",
                   skin::displayText(name).c_str(), *after, kPrescan);
  }
}

}  // namespace

SKIN_COMMAND(serve,
             "MODULE [--port N] [--preview [--watch] [--watch-dir DIR]... [--src DIR] "
             "[--watch-quiet MS]] "
             "[--host-dir DIR] [--threads N] [--log]",
             "serve the module's pages to a browser on 127.0.0.1",
             "Answers GET and HEAD for /23/<resource name>, looked up as the loader does\n"
             "(case and language ignored), so that a page's relative references resolve as\n"
             "under the embedded browser's res: addresses. Only names the module holds are\n"
             "served; everything else is 404, other methods 405. Resources go out unchanged,\n"
             "with no charset in the Content-Type.\n"
             "\n"
             "Only requests for 127.0.0.1:PORT or localhost:PORT are answered (421 for any\n"
             "other Host), so a web page cannot read the server through a name of its own.\n"
             "Byte ranges are answered as HTTP says. Up to 10000 connections are served at\n"
             "once (fewer when the descriptor limit is lower), of them at most 32 event\n"
             "streams (a new one closes the oldest); a request must arrive within 10 s of its\n"
             "first byte, an idle connection ends after 5 s, a kept-alive one after 60 s or\n"
             "1000 requests.\n"
             "\n"
             "  --port N        port to listen on (default 8023; 0 picks a free one)\n"
             "  --preview       also serve the host simulator: the shell page at /, its files\n"
             "                  under /_host/, and the bridge script tag put first in every page\n"
             "  --host-dir DIR  the simulator's folder (default: the first host/ folder with an\n"
             "                  index.html above the skin executable, else above the current\n"
             "                  directory)\n"
             "  --watch         live reload: when a source changes, rebuild the module as make\n"
             "                  does (scripts/build-module.sh: only what changed is restaged,\n"
             "                  then link and verify) and serve it; every open preview window\n"
             "                  reloads. A change that fails staging or verify is shown in\n"
             "                  the shell page (file, line, message) and the last good module\n"
             "                  stays served. A burst of edits rebuilds once. MODULE must be\n"
             "                  the build's BUILD/VDSkin.dll. Needs --preview.\n"
             "  --watch-dir DIR watch DIR (and the folders below it) in place of the locale\n"
             "                  folders and SHARED of the sources; may be given again\n"
             "  --src DIR       the source tree the build stages (default: the repository\n"
             "                  holding scripts/build-module.sh above the skin executable)\n"
             "  --watch-quiet MS  how long the sources must stay unchanged before a rebuild\n"
             "                  starts (default 100; 1 to 60000)\n"
             "  --threads N     threads of the event loop (default: one per core, at most 8)\n"
             "  --log           print every request to standard error\n"
             "\n"
             "Without --preview, / is a short page naming the module and its first page. With\n"
             "--preview, a page the module does not hold is answered 404 with a page naming\n"
             "the source file that would hold it; /_host/status.json gives the live state\n"
             "({generation, ok, problems}) and /_host/live streams it as server-sent events.\n"
             "\n"
             "On start it prints the address to open; Ctrl+C (or SIGTERM) stops it. `make\n"
             "preview` builds, then serves build/VDSkin.dll with --preview --watch on\n"
             "PREVIEW_PORT (default 8023).") {
  // Defaults: port 8023 and a 100 ms quiet time. quietGiven records whether --watch-quiet was
  // given, so it can be rejected without --watch.
  const auto& self = skin_cmd_def_serve;
  std::string modulePath;
  int port = 8023;
  skin::serve::Options options;
  bool log = false;
  bool watch = false;
  std::vector<fs::path> watchDirs;
  fs::path src;
  long quietMs = 100;
  bool quietGiven = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // For "--flag" it returns the next argument and advances i, or nullopt when none follows. For
    // "--flag=value" it returns the text after '=', so "--port=8080" gives "8080" and "--port="
    // gives an empty string, which every caller rejects.
    auto value = [&](const char* flag) -> std::optional<std::string> {
      std::string f = flag;
      if (a == f) {
        if (i + 1 >= args.size()) return std::nullopt;
        return args[++i];
      }
      return a.substr(f.size() + 1);  // --flag=value
    };
    if (a == "--port" || a.starts_with("--port=")) {
      auto v = value("--port");
      if (!v) return skin::cli::usageError(self, "--port needs a number");
      char* end = nullptr;
      // The end check requires the whole value to be digits, so "80x" is rejected. 0 is allowed
      // and asks bind for a free port.
      long n = std::strtol(v->c_str(), &end, 10);
      if (v->empty() || *end || n < 0 || n > 65535)
        return skin::cli::usageError(self, "bad port '" + *v + "'");
      port = static_cast<int>(n);
    } else if (a == "--host-dir" || a.starts_with("--host-dir=")) {
      auto v = value("--host-dir");
      if (!v || v->empty()) return skin::cli::usageError(self, "--host-dir needs a folder");
      options.hostDir = *v;
    } else if (a == "--watch-dir" || a.starts_with("--watch-dir=")) {
      auto v = value("--watch-dir");
      if (!v || v->empty()) return skin::cli::usageError(self, "--watch-dir needs a folder");
      // A watch folder turns on --watch by itself.
      watchDirs.emplace_back(*v);
      watch = true;
    } else if (a == "--src" || a.starts_with("--src=")) {
      auto v = value("--src");
      if (!v || v->empty()) return skin::cli::usageError(self, "--src needs a folder");
      src = *v;
    } else if (a == "--watch-quiet" || a.starts_with("--watch-quiet=")) {
      auto v = value("--watch-quiet");
      if (!v) return skin::cli::usageError(self, "--watch-quiet needs a number of milliseconds");
      char* end = nullptr;
      quietMs = std::strtol(v->c_str(), &end, 10);
      if (v->empty() || *end || quietMs < 1 || quietMs > 60000)
        return skin::cli::usageError(self, "bad --watch-quiet '" + *v + "'");
      quietGiven = true;
    } else if (a == "--threads" || a.starts_with("--threads=")) {
      auto v = value("--threads");
      if (!v) return skin::cli::usageError(self, "--threads needs a number");
      char* end = nullptr;
      long n = std::strtol(v->c_str(), &end, 10);
      if (v->empty() || *end || n < 1 || n > 64)
        return skin::cli::usageError(self, "bad --threads '" + *v + "' (1 to 64)");
      // Accepted range is 1 to 64 threads, stored in the server's limits.
      options.limits.threads = static_cast<int>(n);
    } else if (a == "--watch") {
      watch = true;
    } else if (a == "--preview") {
      options.preview = true;
    } else if (a == "--log") {
      log = true;
    } else if (a.starts_with("-") && a != "-") {
      return skin::cli::usageError(self, "unknown option '" + a + "'");
    } else if (modulePath.empty()) {
      modulePath = a;
    } else {
      return skin::cli::usageError(self, "more than one module given");
    }
  }
  // The pairing checks come after the whole loop, so flag order does not matter. Because
  // --watch-dir implies watch, --watch-dir without --preview reports "--watch goes with
  // --preview".
  if (modulePath.empty()) return skin::cli::usageError(self, "no module given");
  if (!options.hostDir.empty() && !options.preview)
    return skin::cli::usageError(self, "--host-dir goes with --preview");
  if (watch && !options.preview) return skin::cli::usageError(self, "--watch goes with --preview");
  if (!src.empty() && !watch) return skin::cli::usageError(self, "--src goes with --watch");
  if (quietGiven && !watch) return skin::cli::usageError(self, "--watch-quiet goes with --watch");

  fs::path script;
  if (watch) {
    // Only the file name is compared; the folder it sits in is not checked.
    if (fs::path(modulePath).filename() != "VDSkin.dll")
      return skin::cli::usageError(
          self, "--watch rebuilds BUILD/VDSkin.dll: give the build's module as MODULE");
    // A missing build script is an InputError, not a usage error.
    auto found = skin::serve::findBuildScript();
    if (!found)
      throw skin::InputError(
          "--watch: no scripts/build-module.sh found above the skin executable or the current "
          "directory");
    script = *found;
    // The build runs this very tool unless SKIN names another.
    std::error_code exeError;
    // The executable path comes from /proc/self/exe. setenv's last argument of 0 keeps a SKIN that
    // is already set.
    auto exe = fs::read_symlink("/proc/self/exe", exeError);
    if (!exeError) ::setenv("SKIN", exe.c_str(), 0);
    // By default src is the folder two levels above the script, the one holding scripts/.
    if (src.empty()) src = script.parent_path().parent_path();
    std::error_code ec;
    // canonical fails when src does not exist, and that failure becomes an InputError.
    src = fs::canonical(src, ec);
    if (ec) throw skin::InputError("--src: " + ec.message());
    // Without --watch-dir, the watcher covers each locale folder and the shared source folder that
    // exist under src. Having none of them is an error.
    if (watchDirs.empty()) {
      for (auto loc : skin::inventory::kLocales)
        if (fs::is_directory(src / loc, ec)) watchDirs.push_back(src / loc);
      if (fs::is_directory(src / skin::inventory::kSharedSource, ec))
        watchDirs.push_back(src / skin::inventory::kSharedSource);
      if (watchDirs.empty())
        throw skin::InputError(src.string() + " holds no locale folder to watch");
    }
  }

  // The server owns the module's bytes: the file may be replaced or cut
  // short while it serves.
  auto module = skin::serve::loadOwned(modulePath);
  // The command-line path is passed to the server as the module's name.
  options.moduleName = modulePath;
  // One LiveState is shared by the server, through options.live, and later by the Rebuilder, which
  // updates it after each build.
  auto live = std::make_shared<skin::serve::LiveState>();
  options.live = live;

  // The host folder is resolved only for --preview: an explicit --host-dir, else findHostDir, else
  // an error.
  if (options.preview) {
    if (options.hostDir.empty()) {
      auto found = skin::serve::findHostDir();
      if (!found)
        throw skin::InputError(
            "no host simulator found (a host/ folder with index.html above the executable or "
            "the current directory); give --host-dir");
      options.hostDir = *found;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(options.hostDir, ec))
      throw skin::InputError("host folder '" + options.hostDir.string() + "' does not exist");
    // A missing index.html only warns; the server still starts.
    if (!std::filesystem::is_regular_file(options.hostDir / "index.html", ec))
      std::fprintf(stderr, "skin serve: warning: %s has no index.html; / will be 404\n",
                   skin::escapeText(options.hostDir.string()).c_str());
    // Only preview injects the bridge tag, so the charset check runs only here.
    warnAboutCharsetReach(*module);
  }

  // Stop signals are taken by one thread that stops the server; every other
  // thread (the server's workers are started later) inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocking rather than handling keeps SIGINT and SIGTERM pending, so the default action does not
  // end the process and sigtimedwait in the waiter can take them.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // With SIGPIPE ignored, a write to a socket the browser closed fails with an error instead of
  // ending the process.
  signal(SIGPIPE, SIG_IGN);

  skin::serve::Server server(module, options);
  server.setLog(log);
  // bind returns the port actually bound, which differs from port when 0 asked for a free one.
  int bound = server.bind(port);

  std::string base = "http://127.0.0.1:" + std::to_string(bound) + "/";
  std::string open = base;
  // Without preview, the address to open is the module's start page when startPage finds one, else
  // the bare base.
  if (!options.preview) {
    auto page = skin::serve::startPage(*module);
    if (page) open = base + "23/" + *page;
  }
  // Names from the module and the command line are escaped: a name can hold
  // what a terminal would act on.
  std::printf("serving %s at %s - open %s%s\n", skin::escapeText(modulePath).c_str(), base.c_str(),
              skin::escapeText(open).c_str(),
              options.preview
                  ? (" (simulator from " + skin::escapeText(options.hostDir.string()) + ")").c_str()
                  : "");
  std::fflush(stdout);

  // Live reload: a build at once (the status then says whether the sources
  // build as they stand), then one for each burst of changes.
  std::unique_ptr<skin::serve::Rebuilder> rebuilder;
  std::unique_ptr<skin::serve::Watcher> watcher;
  std::thread firstBuild;
  if (watch) {
    // The module path is made absolute for the rebuilder.
    rebuilder = std::make_unique<skin::serve::Rebuilder>(server, live, fs::absolute(modulePath),
                                                         script, src);
    // After each quiet period the watcher calls rebuild with the changed paths through a raw
    // Rebuilder pointer. That is why watcher is reset, and rebuilder declared earlier, so the
    // watcher is gone before the rebuilder.
    watcher = std::make_unique<skin::serve::Watcher>(
        watchDirs, std::chrono::milliseconds(quietMs),
        [r = rebuilder.get()](const std::vector<fs::path>& changed) { r->rebuild(changed); });
    std::fprintf(stderr, "skin serve: watching %zu folder%s of %s; an edit rebuilds the module\n",
                 watchDirs.size(), watchDirs.size() == 1 ? "" : "s",
                 skin::escapeText(src.string()).c_str());
    // The first build runs on its own thread so that run below starts serving at once.
    firstBuild = std::thread([r = rebuilder.get()] { r->rebuild(); });
  }

  // done is set once run returns. The waiter checks it every 100 ms tick, so it ends within one
  // tick afterwards.
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    timespec tick{0, 100'000'000};
    while (!done) {
      // sigtimedwait returns the signal number, which is positive, when a stop signal arrives, and
      // -1 on timeout.
      if (sigtimedwait(&stopSignals, nullptr, &tick) > 0) {
        server.stop();
        // The workers end when their connections do; a browser may hold an
        // idle keep-alive connection for seconds. Nothing is left to save.
        for (int i = 0; i < 20 && !done; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (!done) {
          std::fflush(stdout);
          std::fflush(stderr);
          // _Exit skips destructors and joins, so the still-running workers and threads are
          // abandoned rather than awaited. That is why the output is flushed by hand first.
          std::_Exit(0);
        }
        return;
      }
    }
  });
  // Blocks until stop is called or the server fails; false means an error.
  bool ok = server.run();
  done = true;
  waiter.join();
  // The first build is joined before the watcher and rebuilder it shares state with are torn down.
  if (firstBuild.joinable()) firstBuild.join();
  watcher.reset();
  // A server error gives exit 1; a stop by signal that lets run return in time gives 0.
  if (!ok) {
    std::fprintf(stderr, "skin serve: the server stopped with an error\n");
    return 1;
  }
  return 0;
}
