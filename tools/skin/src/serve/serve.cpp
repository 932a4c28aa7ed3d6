#include "skin/serve.h"

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "skin/io.h"

namespace skin::serve {

namespace fs = std::filesystem;

namespace {

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

std::size_t findNoCase(std::string_view s, std::string_view needle, std::size_t from = 0) {
  if (needle.size() > s.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= s.size(); ++i)
    if (equalsNoCase(s.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

std::string_view extensionOf(std::string_view name) {
  auto slash = name.rfind('/');
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return name.substr(dot);
}

bool isPage(std::string_view name) {
  auto ext = extensionOf(name);
  return equalsNoCase(ext, ".htm") || equalsNoCase(ext, ".html");
}

std::span<const std::uint8_t> spanOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

Response textResponse(int status, std::string text) {
  Response r;
  r.status = status;
  r.contentType = "text/plain";
  r.storage = std::make_shared<const std::string>(std::move(text));
  r.body = spanOf(*r.storage);
  r.headers = {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}};
  return r;
}

Response notFound() {
  return textResponse(404, "not found\n");
}

Response entity(std::string contentType, std::span<const std::uint8_t> body,
                std::shared_ptr<const std::string> storage = nullptr) {
  Response r;
  r.status = 200;
  r.contentType = std::move(contentType);
  r.body = body;
  r.storage = std::move(storage);
  r.headers = {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}};
  return r;
}

// Splits a decoded name into '/'-separated segments and refuses any that
// could step anywhere: empty, "." or "..". Backslashes are refused by the
// caller for the whole path.
bool plainSegments(std::string_view name) {
  std::size_t start = 0;
  while (true) {
    auto end = name.find('/', start);
    auto seg =
        name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool within(const fs::path& root, const fs::path& p) {
  auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
  return r == root.end();
}

// Reads a regular file without following a final symbolic link.
std::optional<std::string> readRegularFile(const fs::path& p) {
  int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    std::array<char, 65536> buf;
    while (true) {
      ssize_t n = ::read(fd, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        data.clear();
        ::close(fd);
        return std::nullopt;
      }
      if (n == 0) break;
      data.append(buf.data(), static_cast<std::size_t>(n));
    }
    out = std::move(data);
  }
  ::close(fd);
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> Response::header(std::string_view name) const {
  if (equalsNoCase(name, "Content-Type") && !contentType.empty()) return contentType;
  for (const auto& [k, v] : headers)
    if (equalsNoCase(k, name)) return v;
  return std::nullopt;
}

std::string_view contentTypeFor(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".htm", "text/html"},       {".html", "text/html"},    {".js", "text/javascript"},
      {".mjs", "text/javascript"}, {".css", "text/css"},      {".gif", "image/gif"},
      {".png", "image/png"},       {".jpg", "image/jpeg"},    {".jpeg", "image/jpeg"},
      {".ico", "image/x-icon"},    {".svg", "image/svg+xml"}, {".json", "application/json"},
      {".txt", "text/plain"},
  };
  auto ext = extensionOf(name);
  for (const auto& [e, type] : kTypes)
    if (equalsNoCase(ext, e)) return type;
  return "application/octet-stream";
}

std::optional<std::string> percentDecode(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '%') {
      if (i + 2 >= path.size()) return std::nullopt;
      int hi = hexValue(path[i + 1]), lo = hexValue(path[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    out.push_back(c);
  }
  return out;
}

std::string injectBridge(std::string_view page) {
  std::size_t start = 0;
  if (page.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
  std::size_t at = start;

  // White space and comments may come before the document type declaration.
  std::size_t i = start;
  while (i < page.size()) {
    char c = page[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
      ++i;
    } else if (page.substr(i, 4) == "<!--") {
      auto end = page.find("-->", i + 4);
      if (end == std::string_view::npos) break;
      i = end + 3;
    } else {
      break;
    }
  }
  if (startsWithNoCase(page.substr(i), "<!doctype")) {
    auto end = page.find('>', i);
    if (end != std::string_view::npos) at = end + 1;
  }

  std::string out;
  out.reserve(page.size() + kBridgeTag.size());
  out.append(page.substr(0, at));
  out.append(kBridgeTag);
  out.append(page.substr(at));
  return out;
}

std::optional<std::size_t> charsetDeclarationEnd(std::string_view page) {
  std::size_t pos = 0;
  while ((pos = findNoCase(page, "<meta", pos)) != std::string_view::npos) {
    auto end = page.find('>', pos);
    if (end == std::string_view::npos) return std::nullopt;
    if (findNoCase(page.substr(pos, end - pos), "charset") != std::string_view::npos)
      return end + 1;
    pos = end + 1;
  }
  return std::nullopt;
}

std::optional<fs::path> findHostDir() {
  auto search = [](fs::path dir) -> std::optional<fs::path> {
    std::error_code ec;
    while (!dir.empty()) {
      auto host = dir / "host";
      if (fs::is_regular_file(host / "index.html", ec)) return host;
      if (dir == dir.parent_path()) break;
      dir = dir.parent_path();
    }
    return std::nullopt;
  };
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    if (auto d = search(exe.parent_path())) return d;
  }
  auto cwd = fs::current_path(ec);
  if (!ec) return search(cwd);
  return std::nullopt;
}

std::optional<std::string> startPage(const Module& module) {
  if (auto r = module.find("EN_US/MAIN.HTM")) return r->name->str();
  for (const auto& r : module.resources()) {
    if (r.type->named || r.type->id != kRtHtml || !r.name->named) continue;
    auto name = r.name->str();
    if (isPage(name)) return name;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------

Handler::Handler(const Module& module, Options options)
    : module_(module), options_(std::move(options)) {
  if (options_.preview && !options_.hostDir.empty()) {
    std::error_code ec;
    auto root = fs::canonical(options_.hostDir, ec);
    if (!ec && fs::is_directory(root, ec)) hostRoot_ = root;
  }
}

Response Handler::handle(std::string_view method, std::string_view target) const {
  if (method != "GET" && method != "HEAD") {
    auto r = textResponse(405, "method not allowed\n");
    r.headers.emplace_back("Allow", "GET, HEAD");
    return r;
  }
  auto path = target.substr(0, std::min(target.find('?'), target.find('#')));
  if (path.empty() || path[0] != '/') return notFound();
  auto decoded = percentDecode(path);
  if (!decoded || decoded->find('\\') != std::string::npos) return notFound();
  std::string_view p = *decoded;

  try {
    if (p.starts_with("/23/")) {
      auto name = p.substr(4);
      if (!plainSegments(name)) return notFound();
      return resource(name);
    }
    if (options_.preview) {
      if (p == "/") return hostFile("index.html");
      if (p.starts_with("/_host/")) return hostFile(p.substr(7));
    }
  } catch (const std::exception&) {
    return textResponse(500, "internal error\n");
  }
  return notFound();
}

Response Handler::resource(std::string_view name) const {
  std::optional<Resource> found;
  try {
    found = module_.find(name, kRtHtml);
  } catch (const std::exception&) {
    // A name the lookup cannot even spell (bad UTF-8) is not in the module.
  }
  if (!found) return notFound();
  auto bytes = found->bytes();
  auto type = std::string(contentTypeFor(name));
  if (options_.preview && isPage(name)) {
    std::string_view page(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    auto storage = std::make_shared<const std::string>(injectBridge(page));
    auto body = spanOf(*storage);
    return entity(std::move(type), body, std::move(storage));
  }
  return entity(std::move(type), bytes);
}

Response Handler::hostFile(std::string_view relative) const {
  if (hostRoot_.empty() || !plainSegments(relative)) return notFound();
  // No hidden files (".git", ".eslintrc"...): every segment starts plainly.
  for (std::size_t i = 0; i < relative.size(); ++i)
    if (relative[i] == '.' && (i == 0 || relative[i - 1] == '/')) return notFound();

  std::error_code ec;
  auto real = fs::canonical(hostRoot_ / fs::path(std::string(relative)), ec);
  if (ec || !within(hostRoot_, real)) return notFound();
  auto data = readRegularFile(real);
  if (!data) return notFound();

  std::string type(contentTypeFor(relative));
  // The simulator's own files are UTF-8 and say so; a module page decides
  // its charset itself, these do not depend on the page that loads them.
  if (type.starts_with("text/") || type == "application/json") type += "; charset=utf-8";
  auto storage = std::make_shared<const std::string>(std::move(*data));
  auto body = spanOf(*storage);
  return entity(std::move(type), body, std::move(storage));
}

// ---------------------------------------------------------------------------

struct Server::Impl {
  Impl(const Module& m, Options o) : handler(m, std::move(o)) {}

  Handler handler;
  httplib::Server http;
  std::atomic<bool> log{false};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> running{false};
  std::atomic<bool> finished{false};
};

Server::Server(const Module& module, Options options)
    : impl_(std::make_unique<Impl>(module, std::move(options))) {
  auto& http = impl_->http;
  // Browsers hold a few keep-alive connections each, and each holds a
  // worker while it is open: have enough of them.
  http.new_task_queue = [] {
    return new httplib::ThreadPool(std::max(32u, std::thread::hardware_concurrency()));
  };
  http.set_tcp_nodelay(true);
  http.set_keep_alive_max_count(1000);
  http.set_payload_max_length(1 << 20);
  // SO_REUSEADDR only: the library's default adds SO_REUSEPORT, which would
  // let a second server share a port that is in use instead of failing.
  http.set_socket_options([](auto sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });

  Impl* impl = impl_.get();
  http.set_pre_routing_handler([impl](const httplib::Request& req, httplib::Response& res) {
    Response r = impl->handler.handle(req.method, req.target);
    res.status = r.status;
    for (const auto& [k, v] : r.headers) res.set_header(k, v);
    if (r.body.empty()) {
      if (!r.contentType.empty()) res.set_header("Content-Type", r.contentType);
    } else {
      // A provider with a known length: no copy, and the library neither
      // compresses nor re-chunks it, so the bytes go out as they are.
      auto body = r.body;
      auto keep = r.storage;
      res.set_content_provider(
          body.size(), r.contentType,
          [body, keep](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(reinterpret_cast<const char*>(body.data()) + offset, length);
          });
    }
    if (impl->log.load(std::memory_order_relaxed))
      std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.target.c_str(), r.status);
    return httplib::Server::HandlerResponse::Handled;
  });
}

Server::~Server() {
  stop();
}

int Server::bind(int port) {
  errno = 0;
  int bound = -1;
  if (port == 0) {
    bound = impl_->http.bind_to_any_port("127.0.0.1");
  } else if (impl_->http.bind_to_port("127.0.0.1", port)) {
    bound = port;
  }
  if (bound <= 0) {
    int err = errno;
    throw InputError("cannot listen on 127.0.0.1:" + std::to_string(port) +
                     (err ? std::string(": ") + std::strerror(err) : std::string()));
  }
  return bound;
}

bool Server::run() {
  impl_->running = true;
  if (impl_->stopRequested) {
    impl_->finished = true;
    return true;
  }
  bool ok = impl_->http.listen_after_bind();
  impl_->finished = true;
  return ok || impl_->stopRequested;
}

void Server::stop() {
  impl_->stopRequested = true;
  if (!impl_->running) return;  // run() will see the request and not start
  while (!impl_->http.is_running() && !impl_->finished) std::this_thread::yield();
  impl_->http.stop();
}

void Server::setLog(bool on) {
  impl_->log = on;
}

const Handler& Server::handler() const {
  return impl_->handler;
}

}  // namespace skin::serve
