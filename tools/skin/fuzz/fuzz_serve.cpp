// The serve handler on arbitrary requests, with and without preview.
//
// Input: a flags byte (bit 0: preview), then the method up to the first
// space, the request target up to the first CR or LF, and the rest (header
// lines, unused while the handler takes none). Checked on every answer:
//   - the status is one HTTP knows here and the body is whole: it lies
//     inside the response's own storage or inside exactly one resource of
//     the module, never elsewhere in the module or memory;
//   - a 2xx answer carries a Content-Type; none carries Content-Length
//     (the transport derives it from the body);
//   - HEAD answers as GET does.
// The module is built in memory once; preview reads the simulator's files
// from the source tree (read only). Nothing is written, no socket opened.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "module_builder.h"
#include "skin/serve.h"

namespace {

using skin::test::ModuleSpec;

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
        .html("ES_LA/X.Y/Z", "no extension");
    w.module = std::make_unique<skin::Module>(skin::test::buildModule(spec));
    w.plain = std::make_unique<skin::serve::Handler>(*w.module);
    skin::serve::Options o;
    o.preview = true;
    o.hostDir = std::filesystem::path(SKIN_SOURCE_DIR) / "host";
    w.preview = std::make_unique<skin::serve::Handler>(*w.module, o);
    for (const auto& r : w.module->resources()) w.resources.push_back(r.bytes());
    return w;
  }();
  return w;
}

[[noreturn]] void fail(const char* what, std::string_view method, std::string_view target,
                       int status) {
  std::fprintf(stderr, "serve: %s: %.*s %.*s -> %d\n", what, static_cast<int>(method.size()),
               method.data(), static_cast<int>(target.size()), target.data(), status);
  std::abort();
}

bool inside(std::span<const std::uint8_t> part, std::span<const std::uint8_t> whole) {
  auto p = reinterpret_cast<std::uintptr_t>(part.data());
  auto w = reinterpret_cast<std::uintptr_t>(whole.data());
  return p >= w && p - w <= whole.size() && part.size() <= whole.size() - (p - w);
}

void check(const World& w, const skin::serve::Response& r, std::string_view method,
           std::string_view target) {
  switch (r.status) {
    case 200:
    case 206:
    case 304:
    case 400:
    case 403:
    case 404:
    case 405:
    case 416:
    case 431:
    case 500:
    case 501:
      break;
    default:
      fail("unexpected status", method, target, r.status);
  }
  if (!r.body.empty()) {
    bool ok = false;
    if (r.storage) {
      std::span<const std::uint8_t> s(reinterpret_cast<const std::uint8_t*>(r.storage->data()),
                                      r.storage->size());
      ok = inside(r.body, s);
    }
    if (!ok)
      for (const auto& res : w.resources)
        if (inside(r.body, res)) {
          ok = true;
          break;
        }
    if (!ok) fail("body outside its storage and every resource", method, target, r.status);
  }
  if (r.status >= 200 && r.status < 300 && r.contentType.empty())
    fail("success without a Content-Type", method, target, r.status);
  if (r.header("Content-Length")) fail("a Content-Length header", method, target, r.status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const World& w = world();
  bool preview = data[0] & 1;
  std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
  auto sp = in.find(' ');
  std::string_view method = in.substr(0, sp);
  std::string_view rest = sp == std::string_view::npos ? std::string_view() : in.substr(sp + 1);
  std::string_view target = rest.substr(0, rest.find_first_of("\r\n"));

  const auto& h = preview ? *w.preview : *w.plain;
  auto r = h.handle(method, target);
  check(w, r, method, target);
  if (method == "GET" || method == "HEAD") {
    auto other = h.handle(method == "GET" ? "HEAD" : "GET", target);
    check(w, other, method, target);
    if (other.status != r.status || other.text() != r.text() || other.contentType != r.contentType)
      fail("HEAD and GET differ", method, target, r.status);
  }
  return 0;
}
