// The text resources of one module as verify's rules and the reference
// graph read them: each resource decoded once, a page parsed once and a
// script read as tokens once, on first use, and kept for as long as the
// ModuleTexts lives (one verify run). Memory grows with the module, never
// with how often a text is asked for.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "skin/charset.h"
#include "skin/html.h"
#include "skin/resources.h"

namespace skin {

class ModuleTexts {
 public:
  // The resource decoded as the inventory says its name is carried
  // (decodeFor: the set and its narrowing).
  struct Decoded {
    std::optional<std::string> text;  // nullopt when it does not decode
    CharsetProblem problem;           // why, when it does not
    bool inFolders = true;            // false: outside the locale folders, no set applies
  };
  const Decoded& decoded(const Resource& r);

  // The text the rules read: decoded as above; else decoded in its set
  // without the narrowing; else (outside the folders, or not decodable:
  // other rules report that) its bytes as they are. Names and references
  // are ASCII either way.
  const std::string& text(const Resource& r);

  // text() as a page (html::parsePage) and as script tokens
  // (html::scriptTokens from line 1).
  const html::Page& page(const Resource& r);
  const std::vector<html::ScriptToken>& tokens(const Resource& r);

 private:
  struct Entry {
    std::optional<Decoded> decoded;
    std::optional<std::string> fallback;  // text() when decoded() has none
    std::optional<html::Page> page;
    std::optional<std::vector<html::ScriptToken>> tokens;
  };
  // Keyed by the resource's language entry, which is one resource of one
  // module; std::map keeps references to entries valid as it grows.
  std::map<const LangEntry*, Entry> entries_;
};

}  // namespace skin
