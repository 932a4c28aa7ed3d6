/*
 * Serves font files for the preview from a fixed table that maps each requested file name to up to
 * two system paths. previewFont finds the entry whose name matches exactly and tries its paths in
 * order. The first path that opens and reads nonempty is returned with an hour's caching. Any
 * other outcome is a 404 with caching off.
 */
#include "skin/fonts.h"

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace skin::serve {

namespace {

struct Face {
  std::string_view file;                    // the name the preview asks for
  std::array<std::string_view, 2> sources;  // where Debian's packages put it
};

// Only these files, from only these places: the name asked for never becomes
// a path.
constexpr Face kFaces[] = {
    {"tahoma.ttf", {"/usr/share/wine/fonts/tahoma.ttf", ""}},
    {"tahomabd.ttf", {"/usr/share/wine/fonts/tahomabd.ttf", ""}},
    {"ipagp.ttf",
     {"/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
      "/usr/share/fonts/truetype/ipafont-gothic/ipagp.ttf"}},
    {"ipag.ttf",
     {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
      "/usr/share/fonts/truetype/ipafont-gothic/ipag.ttf"}},
    {"NanumGothic.ttf", {"/usr/share/fonts/truetype/nanum/NanumGothic.ttf", ""}},
    {"NanumGothicBold.ttf", {"/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf", ""}},
    {"NanumGothicCoding.ttf", {"/usr/share/fonts/truetype/nanum/NanumGothicCoding.ttf", ""}},
    {"NanumGothicCodingBold.ttf",
     {"/usr/share/fonts/truetype/nanum/NanumGothicCodingBold.ttf", ""}},
};

// Opening failure, a read error and an empty file all give nullopt, so an empty file counts as
// absent and the next source is tried.
std::optional<std::string> readFace(std::string_view path) {
  std::ifstream in{std::string(path), std::ios::binary};
  if (!in) return std::nullopt;
  std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad() || data.empty()) return std::nullopt;
  return data;
}

}  // namespace

Response previewFont(std::string_view file) {
  Response r;
  // The answer starts as the 404 and is overwritten only when a source reads.
  r.status = 404;
  r.contentType = "text/plain";
  r.storage = std::make_shared<const std::string>("no such face\n");
  for (const auto& face : kFaces) {
    if (face.file != file) continue;
    for (auto source : face.sources) {
      // An empty string marks an unused second slot.
      if (source.empty()) continue;
      auto data = readFace(source);
      if (!data) continue;
      r.status = 200;
      r.contentType = "font/ttf";
      r.storage = std::make_shared<const std::string>(std::move(*data));
      // The machine's fonts do not change while the preview runs.
      r.headers = {{"Cache-Control", "max-age=3600"}};
      break;
    }
    // Stops after the first entry with a matching name, whether or not any of its sources read.
    break;
  }
  // Failures are not cached, so a font installed later is found on the next request.
  if (r.status != 200) r.headers = {{"Cache-Control", "no-store"}};
  // The body views storage and stays valid as long as this response, or a copy sharing storage,
  // holds it.
  r.body = {reinterpret_cast<const std::uint8_t*>(r.storage->data()), r.storage->size()};
  return r;
}

}  // namespace skin::serve
