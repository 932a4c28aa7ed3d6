// skin serve against what a client, a changed file or a hostile module can
// do: the module cut short under the running command, clients that hold
// connections and cost nothing, refusals read by the client before the
// close, names that would drive the terminal, a FIFO among the simulator's
// files.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "module_builder.h"
#include "skin/io.h"
#include "skin/serve.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using skin::serve::Options;
using skin::test::TempDir;

namespace {

// A client socket on 127.0.0.1:port whose reads give up after `wait`.
struct Client {
  int fd = -1;
  explicit Client(int port, std::chrono::seconds wait = std::chrono::seconds(5)) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval tv{static_cast<time_t>(wait.count()), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~Client() {
    if (fd >= 0) ::close(fd);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  bool send(std::string_view bytes) const {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Reads until `text` has come (true), or the connection ends or stalls.
  bool until(std::string& got, std::string_view text) const {
    char buf[16384];
    while (got.find(text) == std::string::npos) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  // Everything until the server closes; `how` says how it ended: "closed",
  // "reset" or "stalled".
  std::string readAll(std::string* how = nullptr) const {
    std::string out;
    char buf[65536];
    while (true) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n > 0) {
        out.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      if (how) *how = n == 0 ? "closed" : errno == ECONNRESET ? "reset" : "stalled";
      return out;
    }
  }
};

std::string get(int port, std::string_view target, std::string_view extra = "") {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\n" + std::string(extra) + "\r\n";
}

struct Running {
  skin::serve::Server server;
  int port;
  std::thread thread;
  Running(std::shared_ptr<const skin::Module> m, Options o)
      : server(std::move(m), std::move(o)), port(server.bind(0)) {
    thread = std::thread([this] { server.run(); });
  }
  ~Running() {
    server.stop();
    thread.join();
  }
};

std::shared_ptr<const skin::Module> smallModule() {
  skin::test::ModuleSpec spec;
  spec.html("EN_US/MAIN.HTM", "<!DOCTYPE html>\r\n<html><body>main</body></html>\r\n")
      .html("EN_US/JS/COMMON.JS", "var a = 1;\r\n");
  return std::make_shared<const skin::Module>(skin::test::buildModule(spec));
}

// `skin serve ARGS...` as a child, its standard output and error read
// through pipes; the first line of standard output holds the address.
struct ServeCommand {
  pid_t pid = -1;
  FILE* out = nullptr;
  int err = -1;
  std::string firstLine;
  int port = 0;

  explicit ServeCommand(const std::vector<std::string>& args) {
    int o[2], e[2];
    if (::pipe(o) != 0 || ::pipe(e) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(o[1], 1);
      ::dup2(e[1], 2);
      ::close(o[0]);
      ::close(o[1]);
      ::close(e[0]);
      ::close(e[1]);
      std::vector<char*> argv{const_cast<char*>(SKIN_BINARY), const_cast<char*>("serve")};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(SKIN_BINARY, argv.data());
      ::_exit(127);
    }
    ::close(o[1]);
    ::close(e[1]);
    out = ::fdopen(o[0], "r");
    err = e[0];
    char line[4096] = {};
    if (std::fgets(line, sizeof line, out)) firstLine = line;
    std::sscanf(line, "serving %*s at http://127.0.0.1:%d/", &port);
  }
  // Standard error so far (the command has ended or been stopped).
  std::string errors() const {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(err, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    return text;
  }
  // Stops the command; how it ended ("exit 0", "signal 7" ...).
  std::string stop() {
    if (pid <= 0) return "not started";
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, &status, 0);
    }
    pid = -1;
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
  }
  ~ServeCommand() {
    stop();
    if (out) std::fclose(out);
    if (err >= 0) ::close(err);
  }
};

}  // namespace

// The module file overwritten in place or cut short while the command
// serves it: what is served stays what was loaded, and the command lives.
TEST(ServeHardening, TheModuleCutShortUnderTheRunningCommand) {
  TempDir tmp{"skin-serve-cut"};
  std::string page = "<!DOCTYPE html>\r\n<html><head><meta charset=\"us-ascii\"></head><body>" +
                     std::string(200000, 'p') + "</body></html>\r\n";
  skin::test::ModuleSpec spec;
  spec.html("EN_US/MAIN.HTM", page).html("EN_US/JS/BIG.JS", std::string(300000, 'j'));
  auto path = tmp.path / "VDSkin.dll";
  skin::writeFileAtomic(path, skin::test::buildModule(spec));
  auto host = fs::path(SKIN_SOURCE_DIR) / "host";

  struct Case {
    const char* what;
    std::vector<std::string> flags;
    std::string target, extra;
    std::string expect;  // the start of the body
  };
  const Case cases[] = {
      {"a page with the bridge put in",
       {"--preview", "--host-dir", host.string()},
       "/23/EN_US/MAIN.HTM",
       "",
       "<!DOCTYPE html><script src=\"/_host/bridge.js\"></script>"},
      {"several ranges",
       {},
       "/23/EN_US/JS/BIG.JS",
       "Range: bytes=0-9,200000-200009\r\n",
       "--skin-byteranges-"},
      {"a resource whole", {}, "/23/EN_US/JS/BIG.JS", "", "jjjjjjjjjj"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto args = c.flags;
    args.insert(args.begin(), {path.string(), "--port", "0"});
    ServeCommand serve(args);
    ASSERT_GT(serve.port, 0) << serve.firstLine;
    // Cut to its headers, as `truncate -s 4096` does, then overwritten in
    // place with other bytes, as `cp other.dll` does.
    ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
    Client client(serve.port);
    ASSERT_GE(client.fd, 0);
    ASSERT_TRUE(client.send(get(serve.port, c.target, c.extra + "Connection: close\r\n")));
    std::string how;
    auto got = client.readAll(&how);
    EXPECT_EQ(how, "closed");
    EXPECT_TRUE(got.starts_with("HTTP/1.1 20")) << got.substr(0, 80);
    auto body = got.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(got.substr(body + 4, c.expect.size()), c.expect);
    EXPECT_EQ(serve.stop(), "exit 0") << serve.errors();
    skin::writeFileAtomic(path, skin::test::buildModule(spec));
  }
}

// Idle event streams and slow kept-alive clients by the hundred hold
// nothing a normal client needs: its every request is answered.
TEST(ServeHardening, IdleStreamsAndSlowClientsDoNotStarveOthers) {
  Options o;
  o.preview = true;
  o.hostDir = fs::path(SKIN_SOURCE_DIR) / "host";
  Running s(smallModule(), o);
  constexpr int kHolders = 600;

  // Event streams, each kept open and never read past its first event.
  std::vector<std::unique_ptr<Client>> held;
  for (int i = 0; i < kHolders; ++i) {
    auto c = std::make_unique<Client>(s.port);
    ASSERT_GE(c->fd, 0);
    ASSERT_TRUE(c->send(get(s.port, "/_host/live")));
    held.push_back(std::move(c));
  }
  // Kept-alive connections, each with one request answered and the next
  // not yet sent: a client that asks every few seconds.
  for (int i = 0; i < kHolders; ++i) {
    auto c = std::make_unique<Client>(s.port);
    ASSERT_GE(c->fd, 0);
    ASSERT_TRUE(c->send(get(s.port, "/23/EN_US/JS/COMMON.JS")));
    std::string got;
    ASSERT_TRUE(c->until(got, "var a = 1;\r\n")) << "holder " << i << ": " << got.substr(0, 80);
    held.push_back(std::move(c));
  }

  // A normal client: twenty requests, each on a new connection, each to be
  // answered within two seconds or counted as lost.
  int answered = 0;
  for (int i = 0; i < 20; ++i) {
    Client c(s.port, std::chrono::seconds(2));
    if (c.fd < 0 || !c.send(get(s.port, "/23/EN_US/MAIN.HTM", "Connection: close\r\n"))) continue;
    auto got = c.readAll();
    if (got.starts_with("HTTP/1.1 200 ")) ++answered;
  }
  EXPECT_EQ(answered, 20);

  // The streams are capped apart: the oldest were closed as new ones came.
  std::string how;
  held.front()->readAll(&how);
  EXPECT_EQ(how, "closed");
}

// A connection kept alive ends after its allowed number of requests, and
// once its life is over, with the answer that says so.
TEST(ServeHardening, AKeptAliveConnectionIsBounded) {
  struct Case {
    const char* what;
    int maxRequests;
    std::chrono::milliseconds life;
    int requests;
    std::chrono::milliseconds pause;
    int closesAfter;  // the answer carrying Connection: close (1-based)
  };
  const Case cases[] = {
      {"by requests", 3, std::chrono::milliseconds(60000), 5, std::chrono::milliseconds(0), 3},
      {"by life", 1000, std::chrono::milliseconds(1000), 5, std::chrono::milliseconds(600), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Options o;
    o.limits.maxRequestsPerConnection = c.maxRequests;
    o.limits.life = c.life;
    Running s(smallModule(), o);
    Client client(s.port);
    ASSERT_GE(client.fd, 0);
    int closedAt = 0;
    std::string got;
    for (int i = 1; i <= c.requests && closedAt == 0; ++i) {
      std::this_thread::sleep_for(c.pause);
      ASSERT_TRUE(client.send(get(s.port, "/23/EN_US/JS/COMMON.JS")));
      got.clear();
      ASSERT_TRUE(client.until(got, "var a = 1;\r\n")) << "request " << i;
      if (got.find("Connection: close\r\n") != std::string::npos) closedAt = i;
    }
    EXPECT_EQ(closedAt, c.closesAfter);
    std::string how;
    client.readAll(&how);
    EXPECT_EQ(how, "closed");
  }
}

// A refusal reaches the client before the close, never overtaken by a
// reset: a header block too large (the client still sending it) and a
// connection one too many (its request unread).
TEST(ServeHardening, RefusalsAreReadByTheClient) {
  struct Case {
    const char* what;
    int maxConnections;
    std::string extra;
    const char* status;
  };
  const Case cases[] = {
      {"431", 10000, "X-Pad: " + std::string(100000, 'a') + "\r\n", "HTTP/1.1 431 "},
      {"503", 1, "X-Pad: " + std::string(10000, 'a') + "\r\n", "HTTP/1.1 503 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Options o;
    o.limits.maxConnections = c.maxConnections;
    Running s(smallModule(), o);
    Client holder(s.port);  // takes the one connection of the 503 case
    ASSERT_TRUE(holder.send(get(s.port, "/23/EN_US/JS/COMMON.JS")));
    std::string first;
    ASSERT_TRUE(holder.until(first, "var a = 1;\r\n"));
    for (int i = 0; i < 20; ++i) {
      Client client(s.port);
      ASSERT_GE(client.fd, 0);
      // The whole request goes out; the server answers before it has read
      // it all.
      client.send(get(s.port, "/23/EN_US/MAIN.HTM", c.extra));
      std::string how;
      auto got = client.readAll(&how);
      EXPECT_TRUE(got.starts_with(c.status)) << "client " << i << ": " << got.substr(0, 40);
      EXPECT_EQ(how, "closed") << "client " << i;
    }
  }
}

// A FIFO among the simulator's files is refused at once; it never holds
// the thread that answers.
TEST(ServeHardening, AFifoInTheSimulatorFolder) {
  TempDir host{"skin-serve-fifo"};
  host.write("index.html", "<!DOCTYPE html><title>shell</title>");
  ASSERT_EQ(::mkfifo((host.path / "pipe.js").c_str(), 0600), 0);
  Options o;
  o.preview = true;
  o.hostDir = host.path;
  skin::serve::Handler h(smallModule(), o);
  auto answer =
      std::async(std::launch::async, [&h] { return h.handle("GET", "/_host/pipe.js").status; });
  if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Let the reader go: a writer opens and closes the FIFO.
    int w = ::open((host.path / "pipe.js").c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
    ADD_FAILURE() << "the request is held by the FIFO";
  }
  EXPECT_EQ(answer.get(), 404);
  EXPECT_EQ(h.handle("GET", "/_host/index.html").status, 200);
}

// Names from the module reach the terminal escaped: the start line names
// the first page, the charset warning names a page.
TEST(ServeHardening, NamesOnTheTerminalAreEscaped) {
  TempDir tmp{"skin-serve-names"};
  const std::string name = "EN_US/\x1b]0;owned\x07\x1b[2J\nX.HTM";
  // A declaration that ends just short of byte 1024: the bridge tag pushes
  // it past, which the command warns about.
  std::string page = "<!DOCTYPE html>\r\n<!--" + std::string(940, '-') +
                     "-->\r\n<meta charset=\"us-ascii\">\r\n<p>x</p>\r\n";
  ASSERT_LT(page.find("<meta"), 1000u);
  skin::test::ModuleSpec spec;
  spec.html(name, page);
  auto path = tmp.path / "VDSkin.dll";
  skin::writeFileAtomic(path, skin::test::buildModule(spec));

  {
    ServeCommand serve({path.string(), "--port", "0"});
    EXPECT_GT(serve.port, 0) << serve.firstLine;
    EXPECT_NE(serve.firstLine.find("EN_US/\\x1b]0;owned\\x07\\x1b[2J\\x0aX.HTM"), std::string::npos)
        << serve.firstLine;
    EXPECT_EQ(serve.stop(), "exit 0");
  }
  {
    ServeCommand serve({path.string(), "--port", "0", "--preview", "--host-dir",
                        (fs::path(SKIN_SOURCE_DIR) / "host").string()});
    EXPECT_GT(serve.port, 0) << serve.firstLine;
    EXPECT_EQ(serve.stop(), "exit 0");
    auto err = serve.errors();
    EXPECT_NE(err.find("warning: EN_US/\\x1b]0;owned\\x07\\x1b[2J\\x0aX.HTM: with the bridge tag"),
              std::string::npos)
        << err;
    for (char c : serve.firstLine + err)
      EXPECT_FALSE(c == '\x1b' || c == '\x07') << "a control character reached the terminal";
  }
}
