// Serving a module's pages to an ordinary browser, standing in for the
// embedded browser's res: protocol.
//
// In res://<module>/23/EN_US/MAIN.HTM the segment after the module is the
// resource type and the rest, slashes included, is the resource name, so a
// page's relative references ("js/common.js", "../img/tab01.gif") resolve
// to further names inside the module. The server answers the same paths:
//
//   GET|HEAD /23/<name>        the resource, looked up as the loader does
//                              (case and language ignored)
//
// and with preview on, for the host simulator:
//
//   GET|HEAD /                 <host dir>/index.html, the shell page
//   GET|HEAD /_host/<path>     <host dir>/<path>, confined to that folder
//
// Everything else is 404, any other method 405. No file of the machine is
// ever served from /23/, and nothing is listed. Module resources go out
// without a charset in the Content-Type, so that a page's own declaration
// decides, as in the embedded browser. With preview on, every page (.HTM)
// gets the simulator's bridge script tag put first; otherwise bytes go out
// unchanged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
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

struct Options {
  bool preview = false;
  // Preview: the folder holding the simulator (index.html, bridge.js, ...).
  std::filesystem::path hostDir;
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

  std::string_view text() const {
    return {reinterpret_cast<const char*>(body.data()), body.size()};
  }
  // The value of a header (ASCII case ignored), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
};

// Maps a request to its response, without any socket. `target` is the
// request target as sent (path and optional query, still percent-encoded).
// Safe to call from several threads at once; the module must outlive it.
class Handler {
 public:
  explicit Handler(const Module& module, Options options = {});
  Response handle(std::string_view method, std::string_view target) const;

  const Options& options() const { return options_; }

 private:
  Response resource(std::string_view name) const;
  Response hostFile(std::string_view relative) const;

  const Module& module_;
  Options options_;
  std::filesystem::path hostRoot_;  // canonical form of options_.hostDir, or empty
};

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

// The offset just past the first <meta> tag that declares a charset, or
// nullopt. A browser looks for it within the first 1024 bytes.
std::optional<std::size_t> charsetDeclarationEnd(std::string_view page);

// Where the simulator lives when --host-dir is not given: the first
// "host" folder holding index.html found walking up from the executable's
// folder, else from the current directory. nullopt when there is none.
std::optional<std::filesystem::path> findHostDir();

// The page to suggest on start: EN_US/MAIN.HTM when the module holds it,
// else the first .HTM resource, else nullopt.
std::optional<std::string> startPage(const Module& module);

// An HTTP server over a Handler, bound to 127.0.0.1 only.
class Server {
 public:
  Server(const Module& module, Options options = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1:port; port 0 picks a free one. Returns the port bound.
  // Throws InputError when the port cannot be had.
  int bind(int port);
  // Serves until stop() is called. Returns false when listening failed.
  // After stop() it returns once the open connections have ended (an idle
  // keep-alive connection lasts up to 5 s).
  bool run();
  // Stops run() from any thread; harmless when not running.
  void stop();
  // Log every request ("GET /23/EN_US/MAIN.HTM 200") to standard error.
  void setLog(bool on);

  const Handler& handler() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace skin::serve
