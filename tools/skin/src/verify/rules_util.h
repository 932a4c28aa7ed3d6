// Small helpers shared by the module's own verify rules (PE shape, tree,
// version record, contents).
#pragma once

#include <string>
#include <string_view>

#include "skin/io.h"
#include "skin/resources.h"
#include "skin/text.h"

namespace skin::ruleutil {

// How findings name a resource: the name itself for string names of type
// 23 ("EN_US/MAIN.HTM"), "TYPE/NAME" otherwise ("16/1").
inline std::string label(const ResId& type, const ResId& name) {
  if (!type.named && type.id == kRtHtml && name.named) return name.str();
  return type.str() + "/" + name.str();
}
inline std::string label(const Resource& r) {
  return label(*r.type, *r.name);
}

// The extension of a resource name, upper-cased, with its dot (".HTM"), or "".
inline std::string extension(std::string_view name) {
  const auto slash = name.rfind('/');
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  return upperAscii(std::string(name.substr(dot)));
}

inline bool isHtml(const Resource& r) {
  return !r.type->named && r.type->id == kRtHtml;
}

// Pages, scripts and style sheets.
inline bool isText(std::string_view name) {
  const std::string e = extension(name);
  return e == ".HTM" || e == ".JS" || e == ".CSS";
}

}  // namespace skin::ruleutil
