// The serve handler on arbitrary requests, with and without preview.
//
// Input: a flags byte (bit 0: preview; bit 1: add the server's own Host),
// then the method up to the first space, the request target up to the first
// CR or LF, and header lines ("Name: value"). Checked on every answer:
//   - the status is one this server gives, and the body lies inside the
//     response's own storage or inside exactly one resource of the module,
//     never elsewhere in the module or in memory;
//   - a 2xx answer carries a Content-Type; none carries Content-Length
//     (the transport derives it from the body);
//   - a partial answer is the very bytes its Content-Range names of the
//     whole entity (each part of a multipart/byteranges one too), and a 416
//     names the entity's size;
//   - HEAD answers as GET without a Range does.
// The module is built in memory once; preview reads the simulator's files
// from the source tree (read only). Nothing is written, no socket opened.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "module_builder.h"
#include "skin/serve.h"

namespace {

using skin::serve::Request;
using skin::serve::Response;
using skin::test::ModuleSpec;

constexpr int kPort = 8080;

struct World {
  std::unique_ptr<skin::Module> module;
  std::unique_ptr<skin::serve::Handler> plain, preview;
  std::vector<std::span<const std::uint8_t>> resources;
};

const World& world() {
  static const World w = [] {
    World w;
    ModuleSpec spec;
    spec.html("EN_US/MAIN.HTM",
              "<!DOCTYPE html>\r\n<html><head><meta charset=\"us-ascii\"></head>\r\n"
              "<body><img src=\"IMG/TAB01.GIF\"></body></html>\r\n")
        .html("EN_US/IMG/TAB01.GIF", skin::test::tinyGif())
        .html("EN_US/JS/COMMON.JS", "var a = 1;\r\n")
        .html("EN_US/STYLE/STYLE.CSS", "body { margin: 0 }\r\n")
        .html("KO_KR/MAIN.HTM", "<!-- x --><!doctype html><p>\xb0\xa1</p>\r\n")
        .html("JP_JP/EMPTY.HTM", "")
        .html("PT_BR/A%20B.HTM", "<p>percent</p>")
        .html("ES_LA/X.Y/Z", "no extension --skin-byteranges-0\r\n");
    w.module = std::make_unique<skin::Module>(skin::test::buildModule(spec));
    skin::serve::Options o;
    o.port = kPort;
    w.plain = std::make_unique<skin::serve::Handler>(*w.module, o);
    o.preview = true;
    o.hostDir = std::filesystem::path(SKIN_SOURCE_DIR) / "host";
    w.preview = std::make_unique<skin::serve::Handler>(*w.module, o);
    for (const auto& r : w.module->resources()) w.resources.push_back(r.bytes());
    return w;
  }();
  return w;
}

[[noreturn]] void fail(const char* what, const Request& q, int status) {
  std::fprintf(stderr, "serve: %s: %s %s -> %d\n", what, q.method.c_str(), q.target.c_str(),
               status);
  for (const auto& [k, v] : q.headers) std::fprintf(stderr, "  %s: %s\n", k.c_str(), v.c_str());
  std::abort();
}

bool inside(std::span<const std::uint8_t> part, std::span<const std::uint8_t> whole) {
  auto p = reinterpret_cast<std::uintptr_t>(part.data());
  auto w = reinterpret_cast<std::uintptr_t>(whole.data());
  return p >= w && p - w <= whole.size() && part.size() <= whole.size() - (p - w);
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::uint64_t number(std::string_view s, bool& ok) {
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  ok = ok && ec == std::errc() && end == s.data() + s.size();
  return v;
}

// "bytes a-b/total" checked against the whole entity; returns the range's
// bytes of the entity, or fails.
std::string_view rangeOf(std::string_view cr, std::string_view whole, const Request& q) {
  bool ok = cr.starts_with("bytes ");
  cr.remove_prefix(std::min<std::size_t>(6, cr.size()));
  auto dash = cr.find('-'), slash = cr.find('/');
  ok = ok && dash != std::string_view::npos && slash != std::string_view::npos && dash < slash;
  if (!ok) fail("a malformed Content-Range", q, 206);
  auto a = number(cr.substr(0, dash), ok);
  auto b = number(cr.substr(dash + 1, slash - dash - 1), ok);
  auto total = number(cr.substr(slash + 1), ok);
  if (!ok || a > b || b >= total || total != whole.size())
    fail("a Content-Range outside the entity", q, 206);
  return whole.substr(a, b - a + 1);
}

void checkPartial(const Response& r, const Response& full, const Request& q) {
  std::string_view whole = full.text();
  auto cr = r.header("Content-Range");
  if (!r.contentType.starts_with("multipart/byteranges")) {
    if (!cr) fail("a partial answer without Content-Range", q, 206);
    if (rangeOf(*cr, whole, q) != r.text()) fail("a range with other bytes", q, 206);
    return;
  }
  auto at = r.contentType.find("boundary=");
  if (at == std::string::npos) fail("multipart without a boundary", q, 206);
  std::string delim = "--" + r.contentType.substr(at + 9);
  std::string_view body = r.text();
  int parts = 0;
  while (true) {
    if (!body.starts_with(delim)) fail("a part without its boundary", q, 206);
    body.remove_prefix(delim.size());
    if (body == "--\r\n") break;
    if (!body.starts_with("\r\n")) fail("a boundary line not ended", q, 206);
    auto end = body.find("\r\n\r\n");
    if (end == std::string_view::npos) fail("a part's headers not ended", q, 206);
    std::string_view head = body.substr(0, end + 2);
    body.remove_prefix(end + 4);
    auto c = head.find("\r\nContent-Range: ");
    if (c == std::string_view::npos) fail("a part without Content-Range", q, 206);
    auto value = head.substr(c + 17);
    value = value.substr(0, value.find("\r\n"));
    auto bytes = rangeOf(value, whole, q);
    if (!body.starts_with(bytes)) fail("a part with other bytes", q, 206);
    body.remove_prefix(bytes.size());
    if (!body.starts_with("\r\n")) fail("a part not ended", q, 206);
    body.remove_prefix(2);
    ++parts;
  }
  if (parts < 2) fail("multipart with fewer than two parts", q, 206);
}

void check(const World& w, const Response& r, const Request& q) {
  switch (r.status) {
    case 200:
    case 206:
    case 400:
    case 404:
    case 405:
    case 408:
    case 413:
    case 416:
    case 421:
    case 431:
    case 500:
    case 503:
      break;
    default:
      fail("unexpected status", q, r.status);
  }
  if (!r.body.empty()) {
    bool ok = false;
    if (r.storage) {
      std::span<const std::uint8_t> s(reinterpret_cast<const std::uint8_t*>(r.storage->data()),
                                      r.storage->size());
      ok = inside(r.body, s);
    }
    for (std::size_t i = 0; !ok && i < w.resources.size(); ++i) ok = inside(r.body, w.resources[i]);
    if (!ok) fail("body outside its storage and every resource", q, r.status);
  }
  if (r.status >= 200 && r.status < 300 && r.contentType.empty())
    fail("success without a Content-Type", q, r.status);
  if (r.header("Content-Length")) fail("a Content-Length header", q, r.status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const World& w = world();
  const auto& h = (data[0] & 1) ? *w.preview : *w.plain;
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);

  Request q;
  auto line = in.substr(0, in.find_first_of("\r\n"));
  in.remove_prefix(line.size());
  auto sp = line.find(' ');
  q.method = line.substr(0, sp);
  if (sp != std::string_view::npos) q.target = line.substr(sp + 1);
  if (data[0] & 2) q.headers.emplace_back("Host", "127.0.0.1:" + std::to_string(kPort));
  while (!in.empty()) {
    in.remove_prefix(in.find_first_not_of("\r\n") == std::string_view::npos
                         ? in.size()
                         : in.find_first_not_of("\r\n"));
    auto l = in.substr(0, in.find_first_of("\r\n"));
    in.remove_prefix(l.size());
    auto colon = l.find(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    q.headers.emplace_back(l.substr(0, colon), trim(l.substr(colon + 1)));
  }

  auto r = h.handle(q);
  check(w, r, q);
  // The same request without its ranges: the whole entity.
  Request whole = q;
  std::erase_if(whole.headers, [](const auto& kv) {
    std::string k = kv.first;
    for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k == "range" || k == "if-range";
  });
  auto full = h.handle(whole);
  check(w, full, whole);
  if (r.status == 206) {
    if (full.status != 200) fail("a partial answer to what is not there whole", q, r.status);
    checkPartial(r, full, q);
  } else if (r.status == 416) {
    if (r.header("Content-Range") != "bytes */" + std::to_string(full.body.size()))
      fail("a 416 without the entity's size", q, r.status);
  }
  if (q.method == "GET" || q.method == "HEAD") {
    Request other = whole;
    other.method = q.method == "GET" ? "HEAD" : "GET";
    auto o = h.handle(other);
    check(w, o, other);
    if (o.status != full.status || o.text() != full.text() || o.contentType != full.contentType)
      fail("HEAD and GET differ", q, r.status);
  }
  // The short form answers as a request with the server's own Host.
  auto shortForm = h.handle(q.method, q.target);
  check(w, shortForm, q);
  return 0;
}
