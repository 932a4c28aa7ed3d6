// skin serve: the module's pages over HTTP on 127.0.0.1, for a browser.

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "command.h"
#include "skin/io.h"
#include "skin/resources.h"
#include "skin/serve.h"

namespace {

// Warns about pages whose charset declaration the bridge tag pushes out of
// the first 1024 bytes, where a browser looks for it.
void warnAboutCharsetReach(const skin::Module& module) {
  for (const auto& r : module.resources()) {
    if (r.type->named || r.type->id != skin::kRtHtml || !r.name->named) continue;
    auto name = r.name->str();
    if (skin::serve::contentTypeFor(name) != "text/html") continue;
    std::string_view page(reinterpret_cast<const char*>(r.bytes().data()), r.bytes().size());
    auto before = skin::serve::charsetDeclarationEnd(page);
    auto after = skin::serve::charsetDeclarationEnd(skin::serve::injectBridge(page));
    if (before && *before <= 1024 && after && *after > 1024)
      std::fprintf(stderr,
                   "skin serve: warning: %s: with the bridge tag its charset declaration ends at "
                   "byte %zu, past the 1024 bytes a browser reads for it\n",
                   name.c_str(), *after);
  }
}

}  // namespace

SKIN_COMMAND(serve, "MODULE [--port N] [--preview] [--host-dir DIR] [--log]",
             "serve the module's pages to a browser on 127.0.0.1",
             "Answers GET and HEAD for /23/<resource name>, looked up as the loader does\n"
             "(case and language ignored), so that a page's relative references resolve as\n"
             "under the embedded browser's res: addresses. Only names the module holds are\n"
             "served; everything else is 404, other methods 405. Resources go out unchanged,\n"
             "with no charset in the Content-Type.\n"
             "\n"
             "Only requests for 127.0.0.1:PORT or localhost:PORT are answered (421 for any\n"
             "other Host), so a web page cannot read the server through a name of its own.\n"
             "Byte ranges are answered as HTTP says. Up to 512 connections are served at once;\n"
             "a request must arrive within 10 s of its first byte, an idle connection ends\n"
             "after 5 s.\n"
             "\n"
             "  --port N        port to listen on (default 8023; 0 picks a free one)\n"
             "  --preview       also serve the host simulator: the shell page at /, its files\n"
             "                  under /_host/, and the bridge script tag put first in every page\n"
             "  --host-dir DIR  the simulator's folder (default: the first host/ folder with an\n"
             "                  index.html above the skin executable, else above the current\n"
             "                  directory)\n"
             "  --log           print every request to standard error\n"
             "\n"
             "On start it prints the address to open; Ctrl+C (or SIGTERM) stops it.") {
  const auto& self = skin_cmd_def_serve;
  std::string modulePath;
  int port = 8023;
  skin::serve::Options options;
  bool log = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
      long n = std::strtol(v->c_str(), &end, 10);
      if (v->empty() || *end || n < 0 || n > 65535)
        return skin::cli::usageError(self, "bad port '" + *v + "'");
      port = static_cast<int>(n);
    } else if (a == "--host-dir" || a.starts_with("--host-dir=")) {
      auto v = value("--host-dir");
      if (!v || v->empty()) return skin::cli::usageError(self, "--host-dir needs a folder");
      options.hostDir = *v;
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
  if (modulePath.empty()) return skin::cli::usageError(self, "no module given");
  if (!options.hostDir.empty() && !options.preview)
    return skin::cli::usageError(self, "--host-dir goes with --preview");

  auto module = skin::Module::load(modulePath);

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
    if (!std::filesystem::is_regular_file(options.hostDir / "index.html", ec))
      std::fprintf(stderr, "skin serve: warning: %s has no index.html; / will be 404\n",
                   options.hostDir.c_str());
    warnAboutCharsetReach(module);
  }

  // Stop signals are taken by one thread that stops the server; every other
  // thread (the server's workers are started later) inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  skin::serve::Server server(module, options);
  server.setLog(log);
  int bound = server.bind(port);

  std::string base = "http://127.0.0.1:" + std::to_string(bound) + "/";
  std::string open = base;
  if (!options.preview) {
    auto page = skin::serve::startPage(module);
    if (page) open = base + "23/" + *page;
  }
  std::printf(
      "serving %s at %s - open %s%s\n", modulePath.c_str(), base.c_str(), open.c_str(),
      options.preview ? (" (simulator from " + options.hostDir.string() + ")").c_str() : "");
  std::fflush(stdout);

  std::atomic<bool> done{false};
  std::thread waiter([&] {
    timespec tick{0, 100'000'000};
    while (!done) {
      if (sigtimedwait(&stopSignals, nullptr, &tick) > 0) {
        server.stop();
        // The workers end when their connections do; a browser may hold an
        // idle keep-alive connection for seconds. Nothing is left to save.
        for (int i = 0; i < 20 && !done; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(25));
        if (!done) {
          std::fflush(stdout);
          std::fflush(stderr);
          std::_Exit(0);
        }
        return;
      }
    }
  });
  bool ok = server.run();
  done = true;
  waiter.join();
  if (!ok) {
    std::fprintf(stderr, "skin serve: the server stopped with an error\n");
    return 1;
  }
  return 0;
}
