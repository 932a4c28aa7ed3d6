/*
 * Answers HTTP requests for a module's resources and, in preview mode, for the simulator's host
 * files, status JSON, live-reload event stream and fonts. Handler::handle checks that exactly one
 * Host header names this server, routes by method and decoded path, and narrows a 200 GET to a
 * requested range. It adds security headers last, so every answer carries them. The module sits in
 * a shared slot that setModule swaps while requests run; a response viewing module bytes keeps its
 * module alive through owner, and the others own their bytes through storage. LiveState keeps
 * generation, problems and a revision counter under a mutex and condition variable, which
 * status.json and the event stream read.
 */
#include "skin/serve.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <mutex>

#include "skin/fonts.h"
#include "skin/inventory.h"
#include "skin/io.h"
#include "skin/json.h"
#include "skin/text.h"

namespace skin::serve {

namespace fs = std::filesystem;

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
  return equalsIgnoreCaseAscii(a, b);
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

// The extension includes its dot and counts only after the last slash: "EN_US/MAIN.HTM" gives
// ".HTM", "a.b/c" gives nothing.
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

// The span is valid only while s lives unchanged, which is why responses keep such strings in
// storage.
std::span<const std::uint8_t> spanOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A plain-text answer that owns its text through storage and is always marked no-store.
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

// When storage is null, the body views bytes owned elsewhere, and the caller must keep them alive,
// as resource does through owner. Accept-Ranges is sent because handle may narrow these 200
// answers to ranges.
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
    // n * 10 + d fits exactly when n <= (kMax - d) / 10, so twenty nines yield kMax, which then
    // stays kMax.
    n = n > (kMax - d) / 10 ? kMax : n * 10 + d;
  }
  out = n;
  return true;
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
    // An empty name, a leading or trailing slash and "a//b" all produce an empty segment and are
    // refused.
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// Compares whole components, so /srv/host/x is within /srv/host but /srv/hostile is not; p equal
// to root counts as within.
bool within(const fs::path& root, const fs::path& p) {
  auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
  return r == root.end();
}

// Reads a regular file without following a final symbolic link. Opened
// without blocking: a FIFO with no writer would otherwise hold the thread
// for good; anything but a regular file is then refused.
std::optional<std::string> readRegularFile(const fs::path& p) {
  // O_NOFOLLOW makes the open fail on a final symbolic link.
  int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string data;
    // The size is only a reservation; the loop reads until end of file, so a file that changes
    // size meanwhile is still read whole.
    data.reserve(static_cast<std::size_t>(st.st_size));
    std::array<char, 65536> buf;
    while (true) {
      ssize_t n = ::read(fd, buf.data(), buf.size());
      // A read interrupted by a signal is retried, not treated as a failure.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // A read error discards what was read, so a partly read file is never served.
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
        // Bytes from 0x80 up pass through, so UTF-8 text survives.
        out.push_back(c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c));
    }
  }
  return out;
}

// The title is escaped here, but bodyHtml goes in raw: callers must escape any text in it with
// htmlText, as missingPage and aboutPage do.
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

// Callers must already hold mutex_, as served, cleared and failed do. Every visible change bumps
// revision, which waitForChange and the event stream compare against.
void LiveState::changed() {
  ++state_.revision;
  cv_.notify_all();
}

void LiveState::served() {
  std::lock_guard lock(mutex_);
  // generation counts modules served and is the number the rebuild messages report.
  ++state_.generation;
  state_.ok = true;
  state_.problems.clear();
  changed();
}

void LiveState::cleared() {
  std::lock_guard lock(mutex_);
  // When already clean there is no revision bump, so live streams send nothing.
  if (state_.ok) return;
  state_.ok = true;
  state_.problems.clear();
  changed();
}

void LiveState::failed(std::vector<Problem> problems) {
  std::lock_guard lock(mutex_);
  // A failure identical to the one shown is not a change, so repeated identical failures send no
  // new events.
  if (!state_.ok && state_.problems == problems) return;
  state_.ok = false;
  state_.problems = std::move(problems);
  changed();
}

LiveState::Snapshot LiveState::waitForChange(std::uint64_t seen,
                                             std::chrono::milliseconds wait) const {
  std::unique_lock lock(mutex_);
  // The predicate absorbs spurious wake-ups; on time-out the unchanged state is returned with the
  // same revision.
  cv_.wait_for(lock, wait, [&] { return state_.revision != seen; });
  return state_;
}

// An object with generation, ok and a problems array whose entries carry file, line and message.
std::string statusJson(const LiveState::Snapshot& s) {
  json::Writer w;
  w.beginObject().key("generation").number(s.generation).key("ok").boolean(s.ok);
  w.key("problems").beginArray();
  for (const auto& p : s.problems)
    w.beginObject()
        .key("file")
        .string(p.file)
        .key("line")
        .number(p.line)
        .key("message")
        .string(p.message)
        .endObject();
  return w.endArray().endObject().take();
}

std::optional<std::string> Response::header(std::string_view name) const {
  // contentType is kept apart from headers, so it answers Content-Type first; otherwise the first
  // header whose name matches in any case wins.
  if (equalsNoCase(name, "Content-Type") && !contentType.empty()) return contentType;
  for (const auto& [k, v] : headers)
    if (equalsNoCase(k, name)) return v;
  return std::nullopt;
}

// All values in arrival order, so callers can tell one Host or Range header from several.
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
  // Codes not in the table get "Unknown".
  return "Unknown";
}

// Rewrites a 200 response in place to answer a Range header. A header it cannot honour (wrong
// unit, bad syntax, too many specs or parts) leaves the full entity.
void applyRange(Response& response, std::string_view range) {
  // Parts beyond this many are not worth their overhead: the whole entity
  // goes out instead, so a request can never make the answer much larger
  // than the entity.
  constexpr std::size_t kMaxParts = 16;
  constexpr std::size_t kMaxSpecs = 256;
  const std::uint64_t size = response.body.size();
  if (size == 0) return;  // no byte to cut a range from: the whole (empty) entity

  auto eq = range.find('=');
  // Only the bytes unit is known; "items=0-1" leaves the 200.
  if (eq == std::string_view::npos || !equalsNoCase(range.substr(0, eq), "bytes")) return;
  // Each range as first and last byte, clipped to the entity; those that
  // start past its end are dropped.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  std::size_t specs = 0;
  std::string_view rest = range.substr(eq + 1);
  while (true) {
    auto comma = rest.find(',');
    // Empty elements are skipped, so "bytes=0-1,,5-6" holds two specs.
    auto spec = trimOws(rest.substr(0, comma));
    if (!spec.empty()) {
      // Counting specs, not surviving ranges, bounds the work on a long header: a 257th spec makes
      // the whole header ignored.
      if (++specs > kMaxSpecs) return;
      auto dash = spec.find('-');
      if (dash == std::string_view::npos) return;
      std::uint64_t first = 0, last = std::numeric_limits<std::uint64_t>::max();
      if (dash == 0) {  // "-N": the last N bytes
        std::uint64_t suffix = 0;
        if (!parseDigits(spec.substr(1), suffix)) return;
        // With a 1000-byte entity, "-100" gives 900-999 and "-5000" gives 0-999, while "-0"
        // selects nothing and is dropped.
        if (suffix > 0) ranges.emplace_back(size - std::min(suffix, size), size - 1);
      } else {
        if (!parseDigits(spec.substr(0, dash), first)) return;
        // Without a last byte, as in "500-", last stays at the maximum and is clipped to size - 1,
        // giving 500-999.
        if (dash + 1 < spec.size() && !parseDigits(spec.substr(dash + 1), last)) return;
        if (last < first) return;  // invalid: the whole header is ignored
        // A start at or past the end drops just that range; with 1000 bytes "2000-3000" is
        // dropped.
        if (first < size) ranges.emplace_back(first, std::min(last, size - 1));
      }
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // "bytes=" with no specs is ignored rather than answered 416.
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
    // One range narrows the body view in place; storage and owner are untouched and still keep the
    // bytes alive.
    response.body = response.body.subspan(r.first, r.second - r.first + 1);
    response.headers.emplace_back("Content-Range", contentRange(r));
    return;
  }
  if (merged.size() > kMaxParts) return;

  // A boundary that does not occur in the entity.
  std::string_view entity = response.text();
  std::string boundary;
  // Up to 100 numbered boundaries are tried; if every one occurs in the entity, the full entity
  // goes out.
  for (int i = 0; i < 100 && boundary.empty(); ++i) {
    auto candidate = "skin-byteranges-" + std::to_string(i);
    if (entity.find(candidate) == std::string_view::npos) boundary = candidate;
  }
  if (boundary.empty()) return;

  std::string body;
  for (const auto& r : merged) {
    body += "--" + boundary + "\r\n";
    // Each part repeats the entity's own type, since the response's type becomes multipart below.
    if (!response.contentType.empty()) body += "Content-Type: " + response.contentType + "\r\n";
    body += "Content-Range: " + contentRange(r) + "\r\n\r\n";
    body.append(entity.substr(r.first, r.second - r.first + 1));
    body += "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  response.status = 206;
  response.contentType = "multipart/byteranges; boundary=" + boundary;
  // The new body is copied from the old view before storage is replaced, and body is repointed
  // right after.
  response.storage = std::make_shared<const std::string>(std::move(body));
  response.body = spanOf(*response.storage);
}

// Matched by extension in any case; an unknown or missing extension gives
// application/octet-stream, with no charset added here.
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

// A '%' without two hex digits after it, or any NUL, literal or %00, makes the whole path invalid;
// '+' is kept as is. Decoding precedes the segment checks in route, so "%2E%2E" is caught there as
// "..".
std::optional<std::string> percentDecode(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '%') {
      // "%4" at the end reaches the path's size and is refused.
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

// Inserts kBridgeTag right after a leading doctype, which may follow a UTF-8 byte order mark,
// white space and comments. Without one, the tag goes right after the mark, or at the very start.
// Example: "<!-- x -->\n<!DOCTYPE html><html>" gets the tag between "<!DOCTYPE html>" and
// "<html>".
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
      // An unterminated comment ends the scan, so the tag goes at the start.
      if (end == std::string_view::npos) break;
      i = end + 3;
    } else {
      break;
    }
  }
  if (startsWithNoCase(page.substr(i), "<!doctype")) {
    auto end = page.find('>', i);
    // A doctype with no closing '>' also leaves the tag at the start.
    if (end != std::string_view::npos) at = end + 1;
  }

  std::string out;
  out.reserve(page.size() + kBridgeTag.size());
  out.append(page.substr(0, at));
  out.append(kBridgeTag);
  out.append(page.substr(at));
  return out;
}

// Walks up from the executable's directory, read from /proc/self/exe, then from the working
// directory. Returns the first ancestor's relative path that is a regular file, or nullopt when
// neither walk finds one.
std::optional<fs::path> findInRepository(const fs::path& relative) {
  auto search = [&relative](fs::path dir) -> std::optional<fs::path> {
    std::error_code ec;
    while (!dir.empty()) {
      if (fs::is_regular_file(dir / relative, ec)) return dir / relative;
      // The root is its own parent, which ends the walk.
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

std::optional<fs::path> findHostDir() {
  if (auto index = findInRepository(fs::path("host") / "index.html")) return index->parent_path();
  return std::nullopt;
}

// EN_US/MAIN.HTM wins; otherwise the first resource in resources() order with numeric type
// kRtHtml, a string name and a .htm or .html extension.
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
  // Preview needs a LiveState, because status.json and the event stream dereference options_.live.
  if (options_.preview && !options_.live) options_.live = std::make_shared<LiveState>();
  if (options_.preview && !options_.hostDir.empty()) {
    std::error_code ec;
    auto root = fs::canonical(options_.hostDir, ec);
    // hostRoot_ stays empty when the directory cannot be resolved, and hostFile then answers 404
    // to everything.
    if (!ec && fs::is_directory(root, ec)) hostRoot_ = root;
  }
}

// Swaps the shared slot; responses already built keep their old module through owner.
void Handler::setModule(std::shared_ptr<const Module> module) const {
  slot_->module.store(std::move(module));
}

std::shared_ptr<const Module> Handler::module() const {
  return slot_->module.load();
}

Response Handler::handle(const Request& request) const {
  Response r;
  auto hosts = request.values("Host");
  // Zero Host headers and several Host headers are both refused outright.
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
  // Added after applyRange, so 416 and multipart answers carry them too.
  secureHeaders(r, options_.preview);
  return r;
}

// Same routing and headers, without the Host and Range checks.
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
  // The path is cut at whichever of '?' and '#' comes first; find gives npos when absent, so min
  // leaves the whole target.
  auto path = target.substr(0, std::min(target.find('?'), target.find('#')));
  if (path.empty() || path[0] != '/') return notFound();
  auto decoded = percentDecode(path);
  // Backslashes are refused after decoding, so "%5C" cannot add a separator either.
  if (!decoded || decoded->find('\\') != std::string::npos) return notFound();
  std::string_view p = *decoded;

  try {
    if (p.starts_with("/23/")) {
      auto name = p.substr(4);
      // Only plain segments may follow "/23/": "/23/../x" and "/23/" alone are 404.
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
      // 13 is the length of "/_host/fonts/"; the rest is matched only against the font table.
      if (p.starts_with("/_host/fonts/")) return previewFont(p.substr(13));
      // 7 is the length of "/_host/".
      if (p.starts_with("/_host/")) return hostFile(p.substr(7));
    } else if (p == "/") {
      return aboutPage();
    }
  } catch (const std::exception&) {
    // Any exception from the routes above becomes a 500 instead of leaving handle.
    return textResponse(500, "internal error\n");
  }
  return notFound();
}

Response Handler::resource(std::string_view name) const {
  // The module pointer is loaded once, so a setModule during the request cannot mix two modules.
  auto module = this->module();
  std::optional<Resource> found;
  try {
    found = module->find(name, kRtHtml);
  } catch (const std::exception&) {
    // A name the lookup cannot even spell (bad UTF-8) is not in the module.
  }
  // In preview a missing page gets a readable 404; any other missing name gets a plain one.
  if (!found) return options_.preview && isPage(name) ? missingPage(name) : notFound();
  auto bytes = found->bytes();
  auto type = std::string(contentTypeFor(name));
  if (options_.preview && isPage(name)) {
    std::string_view page(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Preview pages are copied with the bridge injected, so they own their bytes and need no
    // owner.
    auto storage = std::make_shared<const std::string>(injectBridge(page));
    auto body = spanOf(*storage);
    return entity(std::move(type), body, std::move(storage));
  }
  auto r = entity(std::move(type), bytes);
  // Other resources are served as a view into the module's bytes; owner keeps that module alive
  // even after setModule replaces it.
  r.owner = std::move(module);
  return r;
}

// A 404 a person can read in the preview's window: what the window asked
// for and where its source would be written.
Response Handler::missingPage(std::string_view name) const {
  // The inventory is looked up by the upper-cased name.
  auto upper = upperAscii(std::string(name));
  std::string body = "<p>The module has no page <code>" + htmlText(upper) + "</code>.</p>\n";
  if (auto source = inventory::sourceFileOf(upper)) {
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
  // The shared pointer keeps the cursor between calls of the stream function; an empty seen means
  // nothing has been sent yet.
  struct Cursor {
    std::optional<std::uint64_t> seen;
    std::chrono::steady_clock::time_point lastSent;
  };
  auto cursor = std::make_shared<Cursor>();
  r.stream = [live, cursor]() -> std::optional<std::string> {
    using namespace std::chrono_literals;
    auto s = live->snapshot();
    auto now = std::chrono::steady_clock::now();
    if (!cursor->seen) {
      cursor->seen = s.revision;
      cursor->lastSent = now;
      // The first message sets the reconnect delay to 1000 ms and carries the full state.
      return "retry: 1000\ndata: " + statusJson(s) + "\n\n";
    }
    // Revisions are compared, not content, so each LiveState change is sent exactly once.
    if (s.revision != *cursor->seen) {
      cursor->seen = s.revision;
      cursor->lastSent = now;
      return "data: " + statusJson(s) + "\n\n";
    }
    if (now - cursor->lastSent >= 2s) {
      cursor->lastSent = now;
      // A comment line, which EventSource ignores.
      return std::string(":\n\n");
    }
    // Nothing to send on this call: the function never blocks and reads a fresh snapshot each time
    // it is called.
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
  // canonical resolves symbolic links and fails for missing files; within then confirms the
  // resolved file still lies under hostRoot_.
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

// A text answer with the security headers, for use outside Handler::route.
Response plainAnswer(int status, std::string text, bool preview) {
  auto r = textResponse(status, std::move(text));
  secureHeaders(r, preview);
  return r;
}

std::shared_ptr<const Module> loadOwned(const fs::path& path) {
  // Module::load reads the file whole into bytes the module owns (never a
  // mapping a file cut short could pull away), with its errors named by path.
  return std::make_shared<const Module>(Module::load(path));
}

}  // namespace skin::serve
