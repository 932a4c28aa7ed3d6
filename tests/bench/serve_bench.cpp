// serve_bench MODULE [NAME...] [--requests N]
//
// Serves MODULE with skin serve's server on 127.0.0.1 in this process and
// times GET requests for each NAME (default EN_US/MAIN.HTM and
// EN_US/IMG/TAB01.GIF) over loopback, one after another: first on one
// keep-alive connection, as a browser fetches a page's assets, then with a
// fresh connection per request, then on six keep-alive connections at once.
// Prints median, p99 and max; asserts nothing.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "skin/resources.h"
#include "skin/serve.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double median = 0, p99 = 0, max = 0;
};

Figures figures(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  auto at = [&](double q) { return us[std::min(us.size() - 1, std::size_t(q * us.size()))]; };
  return {at(0.5), at(0.99), us.back()};
}

// Times `n` GETs of `path`; false when one of them did not come back 200.
bool timeRequests(int port, const std::string& path, int n, bool keepAlive, std::vector<double>& us,
                  std::size_t& bytes) {
  httplib::Client shared("127.0.0.1", port);
  shared.set_keep_alive(true);
  shared.set_tcp_nodelay(true);
  for (int i = 0; i < n; ++i) {
    auto start = Clock::now();
    auto r = [&] {
      if (keepAlive) return shared.Get(path);
      httplib::Client once("127.0.0.1", port);
      once.set_tcp_nodelay(true);
      return once.Get(path);
    }();
    auto end = Clock::now();
    if (!r || r->status != 200) {
      std::fprintf(stderr, "serve_bench: GET %s failed (%s)\n", path.c_str(),
                   r ? std::to_string(r->status).c_str() : httplib::to_string(r.error()).c_str());
      return false;
    }
    bytes = r->body.size();
    us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string modulePath;
  std::vector<std::string> names;
  int requests = 5000;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--requests" && i + 1 < argc) {
      requests = std::max(100, std::atoi(argv[++i]));
    } else if (modulePath.empty()) {
      modulePath = a;
    } else {
      names.push_back(a);
    }
  }
  if (modulePath.empty()) {
    std::fprintf(stderr, "usage: serve_bench MODULE [NAME...] [--requests N]\n");
    return 2;
  }
  if (names.empty()) names = {"EN_US/MAIN.HTM", "EN_US/IMG/TAB01.GIF"};

  try {
    auto module = skin::Module::load(modulePath);
    skin::serve::Server server(module);
    int port = server.bind(0);
    std::thread runner([&] { server.run(); });

    std::printf("skin serve, %d GETs per row on 127.0.0.1, latency in microseconds\n", requests);
    std::printf("  %-28s %-11s %8s %8s %8s %8s\n", "resource", "connection", "bytes", "median",
                "p99", "max");
    bool ok = true;
    for (const auto& name : names) {
      for (bool keepAlive : {true, false}) {
        std::vector<double> us;
        std::size_t bytes = 0;
        std::vector<double> warm;
        if (!timeRequests(port, "/23/" + name, 200, keepAlive, warm, bytes) ||
            !timeRequests(port, "/23/" + name, requests, keepAlive, us, bytes)) {
          ok = false;
          continue;
        }
        auto f = figures(us);
        std::printf("  %-28s %-11s %8zu %8.1f %8.1f %8.1f\n", name.c_str(),
                    keepAlive ? "keep-alive" : "new", bytes, f.median, f.p99, f.max);
      }
      // As a browser loads a page: six keep-alive connections at once.
      constexpr int kConnections = 6;
      std::vector<std::vector<double>> per(kConnections);
      std::vector<std::thread> clients;
      std::atomic<bool> allOk{true};
      std::size_t bytes = 0;
      for (int c = 0; c < kConnections; ++c)
        clients.emplace_back([&, c] {
          std::size_t b = 0;
          std::vector<double> warm;
          if (!timeRequests(port, "/23/" + name, 50, true, warm, b) ||
              !timeRequests(port, "/23/" + name, requests / kConnections, true, per[c], b))
            allOk = false;
        });
      for (auto& t : clients) t.join();
      std::vector<double> us;
      for (const auto& v : per) us.insert(us.end(), v.begin(), v.end());
      if (!allOk || us.empty()) {
        ok = false;
        continue;
      }
      if (auto r = module.find(name)) bytes = r->bytes().size();
      auto f = figures(us);
      std::printf("  %-28s %-11s %8zu %8.1f %8.1f %8.1f\n", name.c_str(), "6 parallel", bytes,
                  f.median, f.p99, f.max);
    }
    server.stop();
    runner.join();
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "serve_bench: %s\n", e.what());
    return 1;
  }
}
