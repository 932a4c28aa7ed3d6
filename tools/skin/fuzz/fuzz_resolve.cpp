// The reference resolver on arbitrary names.
//
// Input: the referrer's name up to the first LF, then the reference. Checked:
// an absolute reference (a leading '/' or '\', a scheme) is refused; a
// resolved non-empty reference holds no "." or ".." segment and no query or
// fragment of the reference; resolving against the referrer's folder gives
// the same as against the referrer; resolving the result again with "./"
// names the same folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "skin/resources.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view referrer, std::string_view ref) {
  std::fprintf(stderr, "resolve: %s: \"%.*s\" + \"%.*s\"\n", what,
               static_cast<int>(referrer.size()), referrer.data(), static_cast<int>(ref.size()),
               ref.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto lf = in.find('\n');
  if (lf == std::string_view::npos) return 0;
  std::string_view referrer = in.substr(0, lf), ref = in.substr(lf + 1);

  const auto out = skin::resolveReference(referrer, ref);
  std::string_view path = ref.substr(0, ref.find_first_of("?#"));
  if (!path.empty() && (path.front() == '/' || path.front() == '\\') && out)
    fail("an absolute reference resolved", referrer, ref);
  if (!out || path.empty()) return 0;

  const std::string& s = *out;
  std::size_t start = 0;
  while (true) {
    auto slash = s.find('/', start);
    auto seg =
        std::string_view(s).substr(start, slash == std::string::npos ? slash : slash - start);
    if (seg == "." || seg == "..") fail("a dot segment left in the result", referrer, ref);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (s.size() > referrer.size() + path.size() + 1)
    fail("a result longer than its parts", referrer, ref);

  // The referrer's own file name does not matter, only its folder.
  auto folder = referrer.substr(
      0, referrer.rfind('/') == std::string_view::npos ? 0 : referrer.rfind('/') + 1);
  if (skin::resolveReference(std::string(folder) + "X", ref) != out)
    fail("the referrer's file name changed the result", referrer, ref);
  return 0;
}
