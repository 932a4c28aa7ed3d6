// Rules on what the resources hold: text with CR LF line ends, and images
// that are GIF89a files. (That text decodes in its locale's character set:
// rules_charset.cpp.)
#include <cstring>
#include <string>

#include "rules_util.h"
#include "skin/verify.h"

namespace skin {

SKIN_RULE(text_crlf, "text resources end every line with CR LF") {
  for (const Resource& r : ctx.module.resources()) {
    if (!ruleutil::isHtml(r) || !r.name->named || !ruleutil::isText(r.name->str())) continue;
    auto b = r.bytes();
    std::size_t bare = 0, first = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
      const bool bad = (b[i] == '\n' && (i == 0 || b[i - 1] != '\r')) ||
                       (b[i] == '\r' && (i + 1 == b.size() || b[i + 1] != '\n'));
      if (bad && bare++ == 0) first = i;
    }
    if (bare)
      ctx.report(ruleutil::label(r), std::to_string(bare) + " line end" +
                                         (bare == 1 ? " is" : "s are") +
                                         " not CR LF, the first at byte " + std::to_string(first));
  }
}

SKIN_RULE(gif_signature, "every image begins with GIF89a") {
  for (const Resource& r : ctx.module.resources()) {
    if (!ruleutil::isHtml(r) || !r.name->named) continue;
    if (ruleutil::extension(r.name->str()) != ".GIF") continue;
    auto b = r.bytes();
    if (b.size() < 6 || std::memcmp(b.data(), "GIF89a", 6) != 0)
      ctx.report(ruleutil::label(r), "does not begin with GIF89a");
  }
}

}  // namespace skin
