// serve_bench MODULE [NAME] [--requests N]
//
// Serves MODULE with skin serve's server on 127.0.0.1 in this process and
// loads it over loopback with GETs of /23/NAME (default EN_US/MAIN.HTM):
//
//   50 clients at once, each on one keep-alive connection
//   50 clients at once, a new connection for every request
//   100 new connections opened at the same moment, one request each
//
// N requests per row (default 20000) for the first two. Prints requests per
// second, the median, p99 and slowest request, and the slowest connect, in
// milliseconds; asserts nothing.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "skin/resources.h"
#include "skin/serve.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// One client connection with just enough HTTP/1.1 for the benchmark.
struct Connection {
  // fd is -1 whenever no socket is open; load() checks this to decide when to connect again.
  int fd = -1;
  // Bytes received but not yet consumed. On a keep-alive connection, anything read past one answer
  // stays here for the next get().
  std::string buf;

  ~Connection() { close(); }
  // Clearing buf as well means leftover bytes from a dropped connection are never parsed as the
  // next answer.
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    buf.clear();
  }

  // Connects to 127.0.0.1:port; the time it took in `ms`.
  bool open(int port, double& ms) {
    close();
    auto start = Clock::now();
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // With 10 s timeouts, a stalled server makes recv or send fail, so the request counts as a
    // failure instead of blocking its thread for ever.
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    // The time covers socket creation and options as well as the blocking connect.
    ms = msSince(start);
    return ok;
  }

  // Sends a GET and reads the whole answer; its status, or -1.
  int get(const std::string& request, std::size_t& bodySize) {
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
      return -1;
    std::size_t headEnd;
    while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) return -1;
    // The status is the number after "HTTP/1.1 ": "HTTP/1.1 200 OK" gives 200, and atoi stops at
    // the space.
    int status = std::atoi(buf.c_str() + 9);
    std::size_t length = 0;
    auto cl = buf.find("Content-Length:");
    if (cl == std::string::npos) cl = buf.find("content-length:");
    // A match at or past headEnd lies in a body and is ignored. With no header matched, the length
    // stays 0.
    if (cl != std::string::npos && cl < headEnd)
      length = std::strtoul(buf.c_str() + cl + 15, 0, 10);
    // Head, the 4 bytes of the blank line, then the body: headEnd 100 and length 500 give 604
    // bytes.
    std::size_t total = headEnd + 4 + length;
    while (buf.size() < total)
      if (!fill()) return -1;
    // Only this answer is dropped; pipelined or early bytes stay for the next call.
    buf.erase(0, total);
    bodySize = length;
    return status;
  }

  bool fill() {
    char chunk[16384];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    // 0 (peer closed) and -1 (error or timeout) both end the read, and the caller then fails the
    // request.
    if (n <= 0) return false;
    buf.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
};

// Milliseconds of successful requests and of successful connects, plus a count of failed attempts.
struct Sample {
  std::vector<double> request, connect;
  int failures = 0;
};

// Nearest rank after an in-place sort: index floor(q*size), clamped to the last. For 20000 values,
// q 0.99 picks index 19800 and q 1.0 picks the maximum.
double at(std::vector<double>& v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
}

void print(const char* what, Sample& s, double seconds) {
  // Only successful requests count towards the rate.
  double rps = seconds > 0 ? s.request.size() / seconds : 0;
  double slowestConnect =
      s.connect.empty() ? 0 : *std::max_element(s.connect.begin(), s.connect.end());
  std::printf("  %-34s %9.0f %8.3f %8.3f %8.3f %9.3f %5d\n", what, rps, at(s.request, 0.5),
              at(s.request, 0.99), at(s.request, 1.0), slowestConnect, s.failures);
}

// `clients` threads, `perClient` GETs each, all started together.
Sample load(int port, const std::string& request, int clients, int perClient, bool keepAlive,
            double& seconds) {
  // Each thread fills its own Sample, so no locking is needed; they are merged after the joins.
  std::vector<Sample> per(clients);
  // The main thread is the extra party, so t0 is taken once every client is released and thread
  // start-up stays out of the timing.
  std::barrier start(clients + 1);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      Sample& s = per[c];
      Connection conn;
      start.arrive_and_wait();
      for (int i = 0; i < perClient; ++i) {
        auto t = Clock::now();
        double connectMs;
        // Connects on the first request, after any failure (close set fd to -1), and every time
        // without keep-alive. The request time includes that connect.
        if (conn.fd < 0 || !keepAlive) {
          if (!conn.open(port, connectMs)) {
            ++s.failures;
            conn.close();
            continue;
          }
          s.connect.push_back(connectMs);
        }
        std::size_t size = 0;
        int status = conn.get(request, size);
        // Any status other than 200, or -1, drops the connection, since buf may hold part of an
        // answer.
        if (status != 200) {
          ++s.failures;
          conn.close();
          continue;
        }
        s.request.push_back(msSince(t));
        if (!keepAlive) conn.close();
      }
    });
  start.arrive_and_wait();
  auto t0 = Clock::now();
  for (auto& t : threads) t.join();
  seconds = msSince(t0) / 1000;
  Sample all;
  for (auto& s : per) {
    all.request.insert(all.request.end(), s.request.begin(), s.request.end());
    all.connect.insert(all.connect.end(), s.connect.begin(), s.connect.end());
    all.failures += s.failures;
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  std::string modulePath, name = "EN_US/MAIN.HTM";
  int requests = 20000;
  bool named = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // At least 1000 requests; a value that is not a number reads as 0 and becomes 1000.
    if (a == "--requests" && i + 1 < argc) {
      requests = std::max(1000, std::atoi(argv[++i]));
    } else if (modulePath.empty()) {
      modulePath = a;
    } else if (!named) {
      name = a;
      named = true;
    } else {
      modulePath.clear();
      break;
    }
  }
  if (modulePath.empty()) {
    std::fprintf(stderr, "usage: serve_bench MODULE [NAME] [--requests N]\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);

  try {
    auto module = skin::Module::load(modulePath);
    skin::serve::Server server(module);
    // The returned port goes into every request's address and Host header.
    int port = server.bind(0);
    std::thread runner([&] { server.run(); });
    std::string base = "GET /23/" + name + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port);
    std::string keep = base + "\r\n\r\n", close = base + "\r\nConnection: close\r\n\r\n";

    std::printf("skin serve: GET /23/%s on 127.0.0.1, times in ms\n", name.c_str());
    std::printf("  %-34s %9s %8s %8s %8s %9s %5s\n", "load", "req/s", "p50", "p99", "slowest",
                "connect", "fail");
    double seconds = 0;
    int failures = 0;
    // Warm-up with 5000 requests; its figures and failures are discarded.
    load(port, keep, 50, 100, true, seconds);  // warm up
    {
      // Integer division: the default 20000 gives 400 per client, and 1030 would give 20, for 1000
      // in all.
      auto s = load(port, keep, 50, requests / 50, true, seconds);
      failures += s.failures;
      print("50 clients, keep-alive", s, seconds);
    }
    {
      auto s = load(port, close, 50, requests / 50, false, seconds);
      failures += s.failures;
      print("50 clients, new connection each", s, seconds);
    }
    {
      auto s = load(port, close, 100, 1, false, seconds);
      failures += s.failures;
      print("100 new connections at once", s, seconds);
    }
    // stop() lets run() return so the runner thread can be joined before the exit.
    server.stop();
    runner.join();
    return failures ? 1 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "serve_bench: %s\n", e.what());
    return 1;
  }
}
