// Rules on what the resources hold: text with CR LF line ends, decodable in
// its locale's character set, and images that are GIF89a files.
#include <cstring>
#include <optional>
#include <string>

#include "rules_util.h"
#include "skin/charset.h"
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

SKIN_RULE(text_charset, "every text resource decodes in its locale's character set") {
  for (const Resource& r : ctx.module.resources()) {
    if (!ruleutil::isHtml(r) || !r.name->named) continue;
    const std::string name = r.name->str();
    if (!ruleutil::isText(name)) continue;
    const ModuleTexts::Decoded& d = ctx.texts().decoded(r);
    if (!d.inFolders) continue;  // outside the locale folders: name_form reports it
    const std::optional<std::string>& text = d.text;
    if (!text) {
      const CharsetProblem& problem = d.problem;
      ctx.report(name, std::string("not ") + charsetName(charsetFor(name)) + " at line " +
                           std::to_string(problem.line) + ", column " +
                           std::to_string(problem.column) + ": " + problem.message);
      continue;
    }
    // A set that can carry U+FFFD (UTF-8) decodes it without complaint, but
    // in these files it only ever stands where a conversion lost a character.
    if (const auto at = text->find("\xEF\xBF\xBD"); at != std::string::npos) {
      std::size_t line = 1;
      for (std::size_t k = 0; k < at; ++k) line += (*text)[k] == '\n';
      ctx.report(name, "holds U+FFFD, the replacement character, at line " + std::to_string(line) +
                           ": a character was lost in a conversion");
    }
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
