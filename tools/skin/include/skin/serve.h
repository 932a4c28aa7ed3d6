// Serving a module's pages to an ordinary browser, standing in for the
// embedded browser's res: protocol.
//
// In res://<module>/23/EN_US/MAIN.HTM the segment after the module is the
// resource type and the rest, slashes included, is the resource name, so a
// page's relative references ("js/common.js", "../img/tab01.gif") resolve
// to further names inside the module. The server answers the same paths:
//
//   GET|HEAD /23/<name>            the resource, looked up as the loader
//                                  does (case and language ignored)
//
// and with preview on, for the host simulator:
//
//   GET|HEAD /                     <host dir>/index.html, the shell page
//   GET|HEAD /_host/inventory.json the inventory (skin::inventory::toJson())
//   GET|HEAD /_host/<path>         <host dir>/<path>, confined to that folder
//   GET|HEAD /_host/status.json    the live state: {generation, ok, problems}
//   GET      /_host/live           the live state as a stream of server-sent
//                                  events, one each time it changes
//
// A page (.HTM) the module does not hold is answered, in preview, with a 404
// whose body is a short page naming the resource and the source file that
// would hold it. Without preview, / is a short page saying what the server
// is; every other name outside the module is a bare 404.
//
// Everything else is 404, any other method 405. No file of the machine is
// ever served from /23/, and nothing is listed. Module resources go out
// without a charset in the Content-Type, so that a page's own declaration
// decides, as in the embedded browser. With preview on, every page (.HTM)
// gets the simulator's bridge script tag put first; otherwise bytes go out
// unchanged.
//
// A hostile web page in the same browser can reach a server on loopback, so:
// only a request whose Host is the server's own (127.0.0.1:PORT or
// localhost:PORT) is answered (421 otherwise, 400 without one), which keeps
// a name rebound to 127.0.0.1 from reading anything; ranges are answered as
// HTTP says over the entity actually sent (206, multipart/byteranges for
// several, 416 when none can be had; a malformed Range is ignored); every
// answer forbids sniffing and framing by other sites, and preview answers
// carry a Content-Security-Policy that allows only the server's own origin.
// The transport bounds the connections open at once and the time a client
// may take to send a request, so slow clients cannot hold others.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skin/resources.h"

namespace skin::serve {

// The tag put into every page in preview mode.
inline constexpr std::string_view kBridgeTag = "<script src=\"/_host/bridge.js\"></script>";

// What the transport allows a client. Connections are cheap in the event
// loop, so many may be open; what a client can hold is bounded in time.
struct Limits {
  // Connections open at once (lowered to what the process's descriptor
  // limit leaves); one more is answered 503 and closed.
  int maxConnections = 10000;
  // Event streams open at once, apart from the connections: a new one
  // closes the oldest.
  int maxStreams = 32;
  // Connections the kernel queues while they wait to be accepted.
  int backlog = 1024;
  // Threads of the event loop; 0 is one per core, at most 8.
  int threads = 0;
  // Waiting for the first byte of a request on an open connection.
  std::chrono::milliseconds idle{5000};
  // From a request's first byte to the end of its header block.
  std::chrono::milliseconds head{10000};
  // Receiving a request body, once the header block is in.
  std::chrono::milliseconds body{10000};
  // Sending one answer (or one event of a stream).
  std::chrono::milliseconds send{10000};
  // A kept-alive connection ends with the answer after this long, or after
  // this many requests.
  std::chrono::milliseconds life{60000};
  int maxRequestsPerConnection = 1000;
  std::size_t maxHead = 16 * 1024;  // request line and headers; more is 431
  std::size_t maxBody = 1 << 20;    // read and dropped; more is 413
};

// One problem of a build that failed: the source file (relative to the
// source tree, or "" when none is known), its line (0 when none is known)
// and what is wrong.
struct Problem {
  std::string file;
  int line = 0;
  std::string message;
  friend bool operator==(const Problem&, const Problem&) = default;
};

// What the preview tells its windows: the generation of the module served
// (1 for the module loaded at start, one more for each module rebuilt and
// loaded), whether the last build of the sources succeeded, and what broke
// it when not. Shared by the watcher that rebuilds and the server's
// streams; safe from any thread.
class LiveState {
 public:
  struct Snapshot {
    std::uint64_t generation = 1;
    bool ok = true;
    std::vector<Problem> problems;
    std::uint64_t revision = 0;  // one more for every change of the above
  };
  Snapshot snapshot() const;
  // A new module is served: the next generation, no problems.
  void served();
  // The sources build again but the module is the one already served.
  void cleared();
  // The last build failed; the module served stays.
  void failed(std::vector<Problem> problems);
  // Blocks until the revision differs from `seen` or `wait` has passed.
  Snapshot waitForChange(std::uint64_t seen, std::chrono::milliseconds wait) const;

 private:
  void changed();
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  Snapshot state_;
};

// {"generation":N,"ok":true|false,"problems":[{"file":"EN_US/MAIN.HTM","line":3,"message":"..."}]}
std::string statusJson(const LiveState::Snapshot& s);

struct Options {
  bool preview = false;
  // How / without preview names the module ("build/VDSkin.dll").
  std::string moduleName;
  // Preview: the live state to report; the handler keeps one of its own
  // (generation 1, ok) when none is given.
  std::shared_ptr<LiveState> live;
  // Preview: the folder holding the simulator (index.html, bridge.js, ...).
  std::filesystem::path hostDir;
  // The port a request's Host must name (Server::bind sets it).
  int port = 0;
  Limits limits;
};

// A request as the transport read it. Header names keep the client's case;
// values are stripped of surrounding white space.
struct Request {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;

  // Every value of a header (ASCII case ignored), in order.
  std::vector<std::string_view> values(std::string_view name) const;
};

struct Response {
  int status = 404;
  // Content-Type of the body; set whenever there is an entity.
  std::string contentType;
  // Further headers (Cache-Control, Allow, ...); never Content-Length,
  // which is the size of `body`.
  std::vector<std::pair<std::string, std::string>> headers;
  // The entity. For HEAD it is the entity a GET would send (its size is the
  // Content-Length); the transport leaves it out. Points into the module or
  // into `storage`.
  std::span<const std::uint8_t> body;
  std::shared_ptr<const std::string> storage;
  // Keeps the module that `body` points into alive while it is sent.
  std::shared_ptr<const void> owner;
  // A stream in place of `body` (server-sent events): the transport sends
  // the head without a Content-Length, then what each call returns, until a
  // call returns nullopt, the client goes away or the server stops, and
  // closes the connection. A call never blocks: it returns what is due now,
  // "" when nothing is. The transport calls it at once, then about ten
  // times a second.
  std::function<std::optional<std::string>()> stream;

  std::string_view text() const {
    return {reinterpret_cast<const char*>(body.data()), body.size()};
  }
  // The value of a header (ASCII case ignored), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
};

// Maps a request to its response, without any socket. `target` is the
// request target as sent (path and optional query, still percent-encoded).
// Safe to call from several threads at once; a module given by reference
// must outlive it, one given by shared pointer is kept while in use.
class Handler {
 public:
  explicit Handler(const Module& module, Options options = {});
  explicit Handler(std::shared_ptr<const Module> module, Options options = {});
  // The whole request: Host checked, Range applied.
  Response handle(const Request& request) const;
  // As for a request with the server's own Host and no other header.
  Response handle(std::string_view method, std::string_view target) const;

  const Options& options() const { return options_; }
  // The port the Host header must name; set before serving.
  void setPort(int port) { options_.port = port; }
  // Serves `module` from now on; requests being answered keep the old one
  // until they end. Copies of the handler share the module.
  void setModule(std::shared_ptr<const Module> module) const;
  std::shared_ptr<const Module> module() const;
  const std::shared_ptr<LiveState>& live() const { return options_.live; }

 private:
  struct Slot {
    std::atomic<std::shared_ptr<const Module>> module;
  };
  Response route(std::string_view method, std::string_view target) const;
  Response resource(std::string_view name) const;
  Response missingPage(std::string_view name) const;
  Response aboutPage() const;
  Response liveStream() const;
  Response hostFile(std::string_view relative) const;
  bool ownHost(std::string_view host) const;

  std::shared_ptr<Slot> slot_;
  Options options_;
  std::filesystem::path hostRoot_;  // canonical form of options_.hostDir, or empty
};

// Applies a Range header value to a 200 answer of a GET: 206 with the one
// range asked for (or the ranges merged into one), multipart/byteranges for
// several (at most 16 parts, else the whole 200), 416 with
// "Content-Range: bytes */LEN" when no range can be had. A malformed value
// leaves the answer whole. Every range lies within the entity.
void applyRange(Response& response, std::string_view range);

// The reason phrase of a status code ("Not Found"), or "Unknown".
std::string_view reasonPhrase(int status);

// Content type by the name's extension (ASCII case ignored), without a
// charset: .htm/.html text/html, .js text/javascript, .css text/css,
// .gif image/gif, ...; application/octet-stream for anything else.
std::string_view contentTypeFor(std::string_view name);

// Percent-decodes a URL path. nullopt for a malformed escape or a NUL.
std::optional<std::string> percentDecode(std::string_view path);

// The page with kBridgeTag put right after its document type declaration
// (so the page keeps its rendering mode), or at its very start when it has
// none. A byte order mark stays first; leading white space and comments
// before the declaration are allowed, as in HTML.
std::string injectBridge(std::string_view page);

// A file of the repository the tool was built in: `relative` ("host/index.html")
// below the first folder that holds it as a regular file, walking up from the
// executable's folder, else from the current directory. nullopt when none does.
std::optional<std::filesystem::path> findInRepository(const std::filesystem::path& relative);

// Where the simulator lives when --host-dir is not given: the "host" folder
// holding index.html that findInRepository finds.
std::optional<std::filesystem::path> findHostDir();

// The page to suggest on start: EN_US/MAIN.HTM when the module holds it,
// else the first .HTM resource, else nullopt.
std::optional<std::string> startPage(const Module& module);

// An answer of the transport itself (a request it refuses, 503 when full):
// the text as text/plain, not to be stored, with the headers every answer
// carries.
Response plainAnswer(int status, std::string text, bool preview);

// A module read whole into memory that the server owns, so that the file
// replaced or cut short under a running server changes nothing served.
// Throws as Module::load does.
std::shared_ptr<const Module> loadOwned(const std::filesystem::path& path);

// An HTTP/1.1 server over a Handler, bound to 127.0.0.1 only: Boost.Beast
// reads and writes the messages, an event loop of Boost.Asio (a few threads,
// each with its own connections) carries them, within Options::limits.
class Server {
 public:
  Server(const Module& module, Options options = {});
  Server(std::shared_ptr<const Module> module, Options options = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1:port; port 0 picks a free one. Returns the port bound.
  // Raises the process's descriptor limit to what it may be.
  // Throws InputError when the port cannot be had.
  int bind(int port);
  // Serves until stop() is called. Returns false when not bound. After
  // stop() it returns once the open connections have ended: stop() ends
  // them, a response being sent is cut.
  bool run();
  // Stops run() from any thread; harmless when not running.
  void stop();
  // Log every request ("GET /23/EN_US/MAIN.HTM 200") to standard error.
  void setLog(bool on);

  const Handler& handler() const;
  // Serves `module` from now on (Handler::setModule).
  void setModule(std::shared_ptr<const Module> module);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace skin::serve
