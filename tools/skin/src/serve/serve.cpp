#include "skin/serve.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include "skin/fonts.h"
#include "skin/inventory.h"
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
  r.headers = {{"Cache-Control", "no-store"}};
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
  r.headers = {{"Cache-Control", "no-store"}, {"Accept-Ranges", "bytes"}};
  return r;
}

// The preview's pages run inline scripts and handlers and frame one another,
// all from this origin; nothing else may load into them or frame them.
constexpr const char* kPreviewPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self'; object-src 'none'; base-uri 'self'; form-action 'self'; frame-src 'self'; "
    "frame-ancestors 'self'";
// Without preview the pages go out as the embedded browser would get them:
// only framing by other sites is refused.
constexpr const char* kPlainPolicy = "frame-ancestors 'self'";

// Headers every answer carries: no type sniffing, no framing or embedding
// by other sites.
void secureHeaders(Response& r, bool preview) {
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
  r.headers.emplace_back("X-Frame-Options", "SAMEORIGIN");
  r.headers.emplace_back("Content-Security-Policy", preview ? kPreviewPolicy : kPlainPolicy);
  r.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
}

bool isOws(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimOws(std::string_view s) {
  while (!s.empty() && isOws(s.front())) s.remove_prefix(1);
  while (!s.empty() && isOws(s.back())) s.remove_suffix(1);
  return s;
}

// 1*DIGIT, saturating at the largest value instead of wrapping.
bool parseDigits(std::string_view s, std::uint64_t& out) {
  if (s.empty()) return false;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    auto d = static_cast<std::uint64_t>(c - '0');
    n = n > (kMax - d) / 10 ? kMax : n * 10 + d;
  }
  out = n;
  return true;
}

// A token character of HTTP (method and header names).
bool isTchar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return isTchar(c); });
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

// Text for an HTML page: the five characters with a meaning there escaped,
// bytes that are not printable shown as '?'.
std::string htmlText(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c));
    }
  }
  return out;
}

std::string jsonString(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

Response htmlPage(int status, std::string_view title, std::string_view bodyHtml) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>";
  page += htmlText(title);
  page +=
      "</title><style>body{font:13px/1.5 Tahoma,Verdana,sans-serif;margin:16px;color:#222}"
      "h1{font-size:15px}code{background:#eee;padding:0 3px}</style></head><body><h1>";
  page += htmlText(title);
  page += "</h1>\n";
  page += bodyHtml;
  page += "</body></html>\n";
  auto r = textResponse(status, std::move(page));
  r.contentType = "text/html; charset=utf-8";
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------

LiveState::Snapshot LiveState::snapshot() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void LiveState::changed() {
  ++state_.revision;
  cv_.notify_all();
}

void LiveState::served() {
  std::lock_guard lock(mutex_);
  ++state_.generation;
  state_.ok = true;
  state_.problems.clear();
  changed();
}

void LiveState::cleared() {
  std::lock_guard lock(mutex_);
  if (state_.ok) return;
  state_.ok = true;
  state_.problems.clear();
  changed();
}

void LiveState::failed(std::vector<Problem> problems) {
  std::lock_guard lock(mutex_);
  if (!state_.ok && state_.problems == problems) return;
  state_.ok = false;
  state_.problems = std::move(problems);
  changed();
}

LiveState::Snapshot LiveState::waitForChange(std::uint64_t seen,
                                             std::chrono::milliseconds wait) const {
  std::unique_lock lock(mutex_);
  cv_.wait_for(lock, wait, [&] { return state_.revision != seen; });
  return state_;
}

std::string statusJson(const LiveState::Snapshot& s) {
  std::string out = "{\"generation\":" + std::to_string(s.generation) +
                    ",\"ok\":" + (s.ok ? "true" : "false") + ",\"problems\":[";
  for (std::size_t i = 0; i < s.problems.size(); ++i) {
    const auto& p = s.problems[i];
    if (i) out += ',';
    out += "{\"file\":" + jsonString(p.file) + ",\"line\":" + std::to_string(p.line) +
           ",\"message\":" + jsonString(p.message) + "}";
  }
  return out + "]}";
}

std::optional<std::string> sourceFileOf(std::string_view resourceName) {
  auto split = inventory::splitName(resourceName);
  if (!split) return std::nullopt;
  const auto* spec = inventory::find(split->path);
  if (!spec || !spec->present(split->locale)) return std::nullopt;
  std::string folder(inventory::isShared(*spec) ? inventory::kSharedSource
                                                : inventory::kLocales[split->locale]);
  return folder + "/" + std::string(split->path);
}

std::optional<std::string> Response::header(std::string_view name) const {
  if (equalsNoCase(name, "Content-Type") && !contentType.empty()) return contentType;
  for (const auto& [k, v] : headers)
    if (equalsNoCase(k, name)) return v;
  return std::nullopt;
}

std::vector<std::string_view> Request::values(std::string_view name) const {
  std::vector<std::string_view> out;
  for (const auto& [k, v] : headers)
    if (equalsNoCase(k, name)) out.emplace_back(v);
  return out;
}

std::string_view reasonPhrase(int status) {
  static constexpr std::pair<int, std::string_view> kReasons[] = {
      {200, "OK"},
      {206, "Partial Content"},
      {400, "Bad Request"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {408, "Request Timeout"},
      {413, "Content Too Large"},
      {414, "URI Too Long"},
      {416, "Range Not Satisfiable"},
      {421, "Misdirected Request"},
      {431, "Request Header Fields Too Large"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {503, "Service Unavailable"},
      {505, "HTTP Version Not Supported"},
  };
  for (const auto& [code, reason] : kReasons)
    if (code == status) return reason;
  return "Unknown";
}

void applyRange(Response& response, std::string_view range) {
  // Parts beyond this many are not worth their overhead: the whole entity
  // goes out instead, so a request can never make the answer much larger
  // than the entity.
  constexpr std::size_t kMaxParts = 16;
  constexpr std::size_t kMaxSpecs = 256;
  const std::uint64_t size = response.body.size();
  if (size == 0) return;  // no byte to cut a range from: the whole (empty) entity

  auto eq = range.find('=');
  if (eq == std::string_view::npos || !equalsNoCase(range.substr(0, eq), "bytes")) return;
  // Each range as first and last byte, clipped to the entity; those that
  // start past its end are dropped.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  std::size_t specs = 0;
  std::string_view rest = range.substr(eq + 1);
  while (true) {
    auto comma = rest.find(',');
    auto spec = trimOws(rest.substr(0, comma));
    if (!spec.empty()) {
      if (++specs > kMaxSpecs) return;
      auto dash = spec.find('-');
      if (dash == std::string_view::npos) return;
      std::uint64_t first = 0, last = std::numeric_limits<std::uint64_t>::max();
      if (dash == 0) {  // "-N": the last N bytes
        std::uint64_t suffix = 0;
        if (!parseDigits(spec.substr(1), suffix)) return;
        if (suffix > 0) ranges.emplace_back(size - std::min(suffix, size), size - 1);
      } else {
        if (!parseDigits(spec.substr(0, dash), first)) return;
        if (dash + 1 < spec.size() && !parseDigits(spec.substr(dash + 1), last)) return;
        if (last < first) return;  // invalid: the whole header is ignored
        if (first < size) ranges.emplace_back(first, std::min(last, size - 1));
      }
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (specs == 0) return;

  const auto total = std::to_string(size);
  if (ranges.empty()) {
    auto headers = std::move(response.headers);
    response = textResponse(416, "range not satisfiable\n");
    for (auto& h : headers)
      if (!equalsNoCase(h.first, "Cache-Control")) response.headers.push_back(std::move(h));
    response.headers.emplace_back("Content-Range", "bytes */" + total);
    return;
  }

  // Overlapping and adjacent ranges are sent once, in order.
  std::sort(ranges.begin(), ranges.end());
  std::vector<std::pair<std::uint64_t, std::uint64_t>> merged;
  for (const auto& r : ranges) {
    if (!merged.empty() && r.first <= merged.back().second + 1)
      merged.back().second = std::max(merged.back().second, r.second);
    else
      merged.push_back(r);
  }
  auto contentRange = [&](const std::pair<std::uint64_t, std::uint64_t>& r) {
    return "bytes " + std::to_string(r.first) + "-" + std::to_string(r.second) + "/" + total;
  };

  if (merged.size() == 1) {
    const auto& r = merged.front();
    response.status = 206;
    response.body = response.body.subspan(r.first, r.second - r.first + 1);
    response.headers.emplace_back("Content-Range", contentRange(r));
    return;
  }
  if (merged.size() > kMaxParts) return;

  // A boundary that does not occur in the entity.
  std::string_view entity = response.text();
  std::string boundary;
  for (int i = 0; i < 100 && boundary.empty(); ++i) {
    auto candidate = "skin-byteranges-" + std::to_string(i);
    if (entity.find(candidate) == std::string_view::npos) boundary = candidate;
  }
  if (boundary.empty()) return;

  std::string body;
  for (const auto& r : merged) {
    body += "--" + boundary + "\r\n";
    if (!response.contentType.empty()) body += "Content-Type: " + response.contentType + "\r\n";
    body += "Content-Range: " + contentRange(r) + "\r\n\r\n";
    body.append(entity.substr(r.first, r.second - r.first + 1));
    body += "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  response.status = 206;
  response.contentType = "multipart/byteranges; boundary=" + boundary;
  response.storage = std::make_shared<const std::string>(std::move(body));
  response.body = spanOf(*response.storage);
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
    : Handler(std::shared_ptr<const Module>(&module, [](const Module*) {}), std::move(options)) {}

Handler::Handler(std::shared_ptr<const Module> module, Options options)
    : slot_(std::make_shared<Slot>()), options_(std::move(options)) {
  slot_->module = std::move(module);
  if (options_.preview && !options_.live) options_.live = std::make_shared<LiveState>();
  if (options_.preview && !options_.hostDir.empty()) {
    std::error_code ec;
    auto root = fs::canonical(options_.hostDir, ec);
    if (!ec && fs::is_directory(root, ec)) hostRoot_ = root;
  }
}

void Handler::setModule(std::shared_ptr<const Module> module) const {
  std::lock_guard lock(slot_->mutex);
  slot_->module = std::move(module);
}

std::shared_ptr<const Module> Handler::module() const {
  std::lock_guard lock(slot_->mutex);
  return slot_->module;
}

Response Handler::handle(const Request& request) const {
  Response r;
  auto hosts = request.values("Host");
  if (hosts.size() != 1) {
    r = textResponse(400, "a request needs exactly one Host header\n");
  } else if (!ownHost(hosts[0])) {
    // Another name for this address (a name rebound to 127.0.0.1, say) is
    // another site: it gets nothing.
    r = textResponse(
        421, "this server answers only to 127.0.0.1:" + std::to_string(options_.port) + "\n");
  } else {
    r = route(request.method, request.target);
    // Only GET has ranges; without validators of ours an If-Range never
    // matches, so it asks for the whole entity.
    auto ranges = request.values("Range");
    if (request.method == "GET" && r.status == 200 && ranges.size() == 1 &&
        request.values("If-Range").empty())
      applyRange(r, ranges[0]);
  }
  secureHeaders(r, options_.preview);
  return r;
}

Response Handler::handle(std::string_view method, std::string_view target) const {
  auto r = route(method, target);
  secureHeaders(r, options_.preview);
  return r;
}

bool Handler::ownHost(std::string_view host) const {
  auto port = ":" + std::to_string(options_.port);
  for (std::string_view name : {"127.0.0.1", "localhost"}) {
    if (equalsNoCase(host, std::string(name) + port)) return true;
    if (options_.port == 80 && equalsNoCase(host, name)) return true;
  }
  return false;
}

Response Handler::route(std::string_view method, std::string_view target) const {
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
      if (p == "/_host/inventory.json") {
        auto json = std::make_shared<const std::string>(inventory::toJson());
        auto body = spanOf(*json);
        return entity("application/json", body, std::move(json));
      }
      if (p == "/_host/status.json") {
        auto json = std::make_shared<const std::string>(statusJson(options_.live->snapshot()));
        auto body = spanOf(*json);
        return entity("application/json; charset=utf-8", body, std::move(json));
      }
      if (p == "/_host/live") return liveStream();
      if (p.starts_with("/_host/fonts/")) return previewFont(p.substr(13));
      if (p.starts_with("/_host/")) return hostFile(p.substr(7));
    } else if (p == "/") {
      return aboutPage();
    }
  } catch (const std::exception&) {
    return textResponse(500, "internal error\n");
  }
  return notFound();
}

Response Handler::resource(std::string_view name) const {
  auto module = this->module();
  std::optional<Resource> found;
  try {
    found = module->find(name, kRtHtml);
  } catch (const std::exception&) {
    // A name the lookup cannot even spell (bad UTF-8) is not in the module.
  }
  if (!found) return options_.preview && isPage(name) ? missingPage(name) : notFound();
  auto bytes = found->bytes();
  auto type = std::string(contentTypeFor(name));
  if (options_.preview && isPage(name)) {
    std::string_view page(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    auto storage = std::make_shared<const std::string>(injectBridge(page));
    auto body = spanOf(*storage);
    return entity(std::move(type), body, std::move(storage));
  }
  auto r = entity(std::move(type), bytes);
  r.owner = std::move(module);
  return r;
}

// A 404 a person can read in the preview's window: what the window asked
// for and where its source would be written.
Response Handler::missingPage(std::string_view name) const {
  auto upper = upperAscii(name);
  std::string body = "<p>The module has no page <code>" + htmlText(upper) + "</code>.</p>\n";
  if (auto source = sourceFileOf(upper)) {
    body += "<p>Its source is <code>" + htmlText(*source) +
            "</code>, not written yet. Once it is, the build puts it into the module.</p>\n";
  } else if (auto split = inventory::splitName(upper)) {
    body += "<p>The inventory gives the folder <code>" +
            htmlText(inventory::kLocales[split->locale]) +
            "</code> no such file, so no source file holds it: look for a misspelt name in the "
            "page that links here.</p>\n";
  } else {
    body +=
        "<p>The name does not start with a locale folder of the inventory, so no source file "
        "holds it.</p>\n";
  }
  return htmlPage(404, "Page not in the module", body);
}

// What a browser pointed at / sees without the preview.
Response Handler::aboutPage() const {
  std::string name = options_.moduleName.empty() ? "the module" : options_.moduleName;
  std::string body = "<p>This is <code>skin serve</code>, serving <code>" + htmlText(name) +
                     "</code> as the console's embedded browser reads it: each resource at "
                     "<code>/23/&lt;resource name&gt;</code>, bytes unchanged.</p>\n";
  if (auto start = startPage(*module())) {
    auto link = "/23/" + *start;
    body += "<p>The module's pages start at <a href=\"" + htmlText(link) + "\">" + htmlText(link) +
            "</a>.</p>\n";
  }
  body +=
      "<p>The preview (the console simulator, with the host's objects, the control panel and "
      "live reload) needs <code>--preview</code>: <code>skin serve " +
      htmlText(name) + " --preview</code>, or <code>make preview</code>.</p>\n";
  return htmlPage(200, "skin serve", body);
}

// Server-sent events: the state at once, then each change; a comment line
// every two seconds keeps proxies and the transport's send time-out from
// taking a quiet stream for a dead one, and finds clients that went away.
Response Handler::liveStream() const {
  Response r;
  r.status = 200;
  r.contentType = "text/event-stream";
  r.headers = {{"Cache-Control", "no-store"}};
  auto live = options_.live;
  struct Cursor {
    std::optional<std::uint64_t> seen;
    std::chrono::steady_clock::time_point lastSent;
  };
  auto cursor = std::make_shared<Cursor>();
  r.stream = [live, cursor]() -> std::optional<std::string> {
    using namespace std::chrono_literals;
    auto now = std::chrono::steady_clock::now();
    if (!cursor->seen) {
      auto s = live->snapshot();
      cursor->seen = s.revision;
      cursor->lastSent = now;
      return "retry: 1000\ndata: " + statusJson(s) + "\n\n";
    }
    auto s = live->waitForChange(*cursor->seen, 250ms);
    now = std::chrono::steady_clock::now();
    if (s.revision != *cursor->seen) {
      cursor->seen = s.revision;
      cursor->lastSent = now;
      return "data: " + statusJson(s) + "\n\n";
    }
    if (now - cursor->lastSent >= 2s) {
      cursor->lastSent = now;
      return std::string(":\n\n");
    }
    return std::string();
  };
  return r;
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

namespace {

using Clock = std::chrono::steady_clock;

int msUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool waitFor(int fd, short events, Clock::time_point deadline) {
  while (true) {
    int left = msUntil(deadline);
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, left);
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

enum class Read { kOk, kClosed, kTimedOut, kTooLarge };

// Appends what the client sends to `in` until it holds a whole header
// block; its length (through the empty line) in `headLength`. Empty lines
// before a request are dropped, as HTTP allows.
Read readHead(int fd, std::string& in, const Limits& limits, std::size_t& headLength) {
  auto deadline = Clock::now() + (in.empty() ? limits.idle : limits.head);
  bool started = !in.empty();
  std::size_t scanned = 0, lineStart = 0;
  while (true) {
    if (scanned == 0) {
      std::size_t blank = 0;
      while (blank < in.size() && (in[blank] == '\r' || in[blank] == '\n')) ++blank;
      in.erase(0, blank);
    }
    for (; scanned < in.size(); ++scanned) {
      if (in[scanned] != '\n') continue;
      std::string_view line(in.data() + lineStart, scanned - lineStart);
      if ((line.empty() || line == "\r") && lineStart > 0) {
        headLength = scanned + 1;
        return headLength > limits.maxHead ? Read::kTooLarge : Read::kOk;
      }
      lineStart = scanned + 1;
    }
    if (in.size() > limits.maxHead) return Read::kTooLarge;
    if (!waitFor(fd, POLLIN, deadline)) return Read::kTimedOut;
    char buf[16384];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Read::kClosed;
    if (!started) {
      started = true;
      deadline = Clock::now() + limits.head;
    }
    in.append(buf, static_cast<std::size_t>(n));
  }
}

// Reads and drops `length` bytes of body, the first of them already in `in`.
bool skipBody(int fd, std::string& in, std::uint64_t length, const Limits& limits) {
  auto have = std::min<std::uint64_t>(length, in.size());
  in.erase(0, have);
  length -= have;
  auto deadline = Clock::now() + limits.body;
  char buf[16384];
  while (length > 0) {
    if (!waitFor(fd, POLLIN, deadline)) return false;
    ssize_t n = ::recv(fd, buf, std::min<std::uint64_t>(sizeof buf, length), 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    length -= static_cast<std::uint64_t>(n);
  }
  return true;
}

struct Parsed {
  Request request;
  bool http10 = false;
  bool close = false;      // the client asks for the connection to end
  bool keepAlive = false;  // HTTP/1.0: the client asks to keep it
  bool chunked = false;
  std::uint64_t contentLength = 0;
};

// Parses a header block; 0, or the status to refuse it with.
int parseHead(std::string_view head, Parsed& out) {
  auto nextLine = [&head]() {
    auto nl = head.find('\n');
    auto line = head.substr(0, nl);
    head.remove_prefix(nl == std::string_view::npos ? head.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  };
  auto requestLine = nextLine();
  auto sp1 = requestLine.find(' ');
  auto sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos) return 400;
  auto method = requestLine.substr(0, sp1);
  auto target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
  auto version = requestLine.substr(sp2 + 1);
  if (!isToken(method) || target.empty()) return 400;
  for (unsigned char c : target)
    if (c <= 0x20 || c == 0x7f) return 400;
  if (target.size() > 8192) return 414;
  if (version == "HTTP/1.0") {
    out.http10 = true;
  } else if (version != "HTTP/1.1") {
    bool http = version.size() == 8 && version.starts_with("HTTP/") && version[6] == '.';
    return http ? 505 : 400;
  }
  out.request.method = method;
  out.request.target = target;

  while (true) {
    auto line = nextLine();
    if (line.empty()) break;
    if (out.request.headers.size() >= 100) return 431;
    if (isOws(line.front())) return 400;  // folded lines are not accepted
    auto colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) return 400;
    auto value = trimOws(line.substr(colon + 1));
    for (unsigned char c : value)
      if ((c < 0x20 && c != '\t') || c == 0x7f) return 400;
    out.request.headers.emplace_back(line.substr(0, colon), value);
  }

  bool lengthSeen = false;
  for (auto v : out.request.values("Content-Length")) {
    std::uint64_t n = 0;
    if (!parseDigits(v, n) || (lengthSeen && n != out.contentLength)) return 400;
    out.contentLength = n;
    lengthSeen = true;
  }
  out.chunked = !out.request.values("Transfer-Encoding").empty();
  for (auto v : out.request.values("Connection")) {
    while (!v.empty()) {
      auto comma = v.find(',');
      auto token = trimOws(v.substr(0, comma));
      if (equalsNoCase(token, "close")) out.close = true;
      if (equalsNoCase(token, "keep-alive")) out.keepAlive = true;
      v.remove_prefix(comma == std::string_view::npos ? v.size() : comma + 1);
    }
  }
  return 0;
}

// Sends all of `parts`; false when the client stops taking bytes for the
// send time-out or goes away.
bool sendAll(int fd, std::vector<iovec> parts, const Limits& limits) {
  std::size_t first = 0;
  while (first < parts.size()) {
    if (parts[first].iov_len == 0) {
      ++first;
      continue;
    }
    msghdr msg{};
    msg.msg_iov = parts.data() + first;
    msg.msg_iovlen = parts.size() - first;
    ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
      if (!waitFor(fd, POLLOUT, Clock::now() + limits.send)) return false;
      continue;
    }
    auto sent = static_cast<std::size_t>(n);
    while (sent > 0) {
      auto take = std::min(sent, parts[first].iov_len);
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + take;
      parts[first].iov_len -= take;
      sent -= take;
      if (parts[first].iov_len == 0) ++first;
    }
  }
  return true;
}

bool sendResponse(int fd, const Response& r, bool headOnly, bool keepAlive, bool http10,
                  const Limits& limits) {
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + " ";
  head += reasonPhrase(r.status);
  head += "\r\n";
  if (!r.contentType.empty()) head += "Content-Type: " + r.contentType + "\r\n";
  for (const auto& [k, v] : r.headers) head += k + ": " + v + "\r\n";
  if (!r.stream) head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  if (!keepAlive || r.stream)
    head += "Connection: close\r\n";
  else if (http10)
    head += "Connection: keep-alive\r\n";
  head += "\r\n";
  std::vector<iovec> parts{{head.data(), head.size()}};
  if (!headOnly && !r.body.empty())
    parts.push_back({const_cast<std::uint8_t*>(r.body.data()), r.body.size()});
  return sendAll(fd, std::move(parts), limits);
}

// Ends a connection after a final answer without resetting it: the client
// may still be sending (a body not read), and a reset could lose the answer
// before the client has read it.
void lingeringClose(int fd) {
  ::shutdown(fd, SHUT_WR);
  auto deadline = Clock::now() + std::chrono::seconds(1);
  char buf[16384];
  std::size_t dropped = 0;
  while (dropped < (256u << 10) && waitFor(fd, POLLIN, deadline)) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    dropped += static_cast<std::size_t>(n);
  }
}

// A request target for the log: printable ASCII only.
std::string printable(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f) {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

struct Server::Impl {
  Impl(std::shared_ptr<const Module> m, Options o) : handler(std::move(m), std::move(o)) {}

  Handler handler;
  int listenFd = -1;
  int wakeFd = -1;  // readable once stop() is called
  std::atomic<bool> log{false};
  std::atomic<bool> stopRequested{false};

  // Connections are served by a pool of threads that grows up to one per
  // open connection; a thread idle for a minute ends.
  std::mutex mutex;
  std::condition_variable allClosed;  // open and workers both empty
  std::condition_variable work;       // a connection queued, or stopping
  std::set<int> open;                 // connections queued or being served
  std::deque<int> queued;
  int workers = 0, idleWorkers = 0;

  const Limits& limits() const { return handler.options().limits; }

  // Takes on a new connection unless stopping or full.
  bool admit(int fd) {
    std::lock_guard lock(mutex);
    if (stopRequested || open.size() >= static_cast<std::size_t>(limits().maxConnections))
      return false;
    open.insert(fd);
    return true;
  }

  void release(int fd) {
    std::lock_guard lock(mutex);
    open.erase(fd);
    ::close(fd);  // while held: stop() never sees a number reused
    if (open.empty() && workers == 0) allClosed.notify_all();
  }

  // Hands an admitted connection to an idle thread, or to a new one.
  void dispatch(int fd) {
    std::lock_guard lock(mutex);
    queued.push_back(fd);
    if (static_cast<std::size_t>(idleWorkers) >= queued.size()) {
      work.notify_one();
      return;
    }
    try {
      std::thread([this] { workLoop(); }).detach();
      ++workers;
    } catch (const std::system_error&) {
      // No thread to be had: the connection waits for a busy one.
      if (workers == 0) {
        queued.pop_back();
        open.erase(fd);
        ::close(fd);
      }
    }
  }

  void workLoop() {
    std::unique_lock lock(mutex);
    while (true) {
      ++idleWorkers;
      bool got = work.wait_for(lock, std::chrono::minutes(1),
                               [this] { return !queued.empty() || stopRequested; });
      --idleWorkers;
      if (queued.empty()) {
        if (got && !stopRequested) continue;
        --workers;
        if (open.empty() && workers == 0) allClosed.notify_all();
        return;
      }
      int fd = queued.front();
      queued.pop_front();
      lock.unlock();
      serve(fd);
      lock.lock();
    }
  }

  bool quiet() const { return open.empty() && workers == 0; }

  void refuse(int fd) {
    static constexpr std::string_view kBusy =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\n"
        "Content-Length: 21\r\nRetry-After: 1\r\nX-Content-Type-Options: nosniff\r\n"
        "Connection: close\r\n\r\ntoo many connections\n";
    if (!stopRequested) ::send(fd, kBusy.data(), kBusy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
  }

  // An answer of the transport itself (a request it cannot pass on).
  Response refusal(int status, std::string text) const {
    auto r = textResponse(status, std::move(text));
    secureHeaders(r, handler.options().preview);
    return r;
  }

  void answer(int fd, const Response& r, const Parsed& p, bool keepAlive) {
    if (log.load(std::memory_order_relaxed))
      std::fprintf(stderr, "%s %s %d\n", printable(p.request.method).c_str(),
                   printable(p.request.target).c_str(), r.status);
    bool head = p.request.method == "HEAD";
    if (!sendResponse(fd, r, head, keepAlive, p.http10, limits()) || !r.stream || head) return;
    // A stream: until it ends, the client goes away or the server stops.
    while (!stopRequested) {
      auto chunk = r.stream();
      if (!chunk) break;
      if (chunk->empty()) continue;
      if (!sendAll(fd, {{chunk->data(), chunk->size()}}, limits())) break;
    }
  }

  void serve(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const Limits& lim = limits();
    std::string in;
    for (int served = 0; !stopRequested;) {
      std::size_t headLength = 0;
      auto got = readHead(fd, in, lim, headLength);
      Parsed p;
      if (got == Read::kClosed || stopRequested) break;
      if (got == Read::kTimedOut) {
        // An idle connection just ends; a request begun and not finished
        // in time is told so.
        if (!in.empty()) answer(fd, refusal(408, "request timed out\n"), p, false);
        break;
      }
      if (got == Read::kTooLarge) {
        answer(fd, refusal(431, "request header too large\n"), p, false);
        break;
      }
      int refused = parseHead(std::string_view(in).substr(0, headLength), p);
      in.erase(0, headLength);
      if (refused == 0 && p.chunked) refused = 501;  // no request here has a body to stream
      if (refused == 0 && p.contentLength > lim.maxBody) refused = 413;
      if (refused != 0) {
        answer(fd, refusal(refused, std::string(reasonPhrase(refused)) + "\n"), p, false);
        lingeringClose(fd);
        break;
      }
      if (p.contentLength > 0 && !skipBody(fd, in, p.contentLength, lim)) break;

      bool keepAlive = (p.http10 ? p.keepAlive : true) && !p.close &&
                       ++served < lim.maxRequestsPerConnection && !stopRequested;
      Response r;
      try {
        r = handler.handle(p.request);
      } catch (const std::exception&) {
        r = refusal(500, "internal error\n");
      }
      if (r.stream) keepAlive = false;  // a stream ends with its connection
      answer(fd, r, p, keepAlive);
      if (!keepAlive) {
        lingeringClose(fd);
        break;
      }
    }
    release(fd);
  }
};

Server::Server(const Module& module, Options options)
    : Server(std::shared_ptr<const Module>(&module, [](const Module*) {}), std::move(options)) {}

Server::Server(std::shared_ptr<const Module> module, Options options)
    : impl_(std::make_unique<Impl>(std::move(module), std::move(options))) {
  impl_->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl_->wakeFd < 0)
    throw InputError(std::string("cannot create an event: ") + std::strerror(errno));
}

Server::~Server() {
  stop();
  {
    std::unique_lock lock(impl_->mutex);
    impl_->work.notify_all();
    impl_->allClosed.wait(lock, [this] { return impl_->quiet(); });
  }
  if (impl_->listenFd >= 0) ::close(impl_->listenFd);
  ::close(impl_->wakeFd);
}

int Server::bind(int port) {
  auto fail = [port](int fd, int err) {
    if (fd >= 0) ::close(fd);
    throw InputError("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                     std::strerror(err));
  };
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) fail(fd, errno);
  // SO_REUSEADDR only, never SO_REUSEPORT: a second server on a port in use
  // must fail, not share it.
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) fail(fd, errno);
  if (::listen(fd, impl_->limits().backlog) != 0) fail(fd, errno);
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) fail(fd, errno);
  if (impl_->listenFd >= 0) ::close(impl_->listenFd);
  impl_->listenFd = fd;
  int bound = ntohs(addr.sin_port);
  impl_->handler.setPort(bound);
  return bound;
}

bool Server::run() {
  Impl& impl = *impl_;
  if (impl.stopRequested) return true;
  if (impl.listenFd < 0) return false;
  while (!impl.stopRequested) {
    pollfd fds[2] = {{impl.listenFd, POLLIN, 0}, {impl.wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (impl.stopRequested) break;
    if (!(fds[0].revents & POLLIN)) continue;
    // Everything queued at once: a burst of connections waits for no poll.
    while (!impl.stopRequested) {
      int fd = ::accept4(impl.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        // Out of descriptors: let connections end before taking more.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        break;
      }
      if (impl.admit(fd))
        impl.dispatch(fd);
      else
        impl.refuse(fd);
    }
  }
  // New connections are refused from now on; the open ones end.
  ::close(impl.listenFd);
  impl.listenFd = -1;
  std::unique_lock lock(impl.mutex);
  impl.work.notify_all();
  impl.allClosed.wait(lock, [&impl] { return impl.quiet(); });
  return true;
}

void Server::stop() {
  impl_->stopRequested = true;
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(impl_->wakeFd, &one, sizeof one);
  std::lock_guard lock(impl_->mutex);
  for (int fd : impl_->open) ::shutdown(fd, SHUT_RDWR);
  impl_->work.notify_all();
}

void Server::setLog(bool on) {
  impl_->log = on;
}

const Handler& Server::handler() const {
  return impl_->handler;
}

void Server::setModule(std::shared_ptr<const Module> module) {
  impl_->handler.setModule(std::move(module));
}

}  // namespace skin::serve
