// Small text helpers the verify rule tests share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "skin/verify.h"

namespace skin::test {

// LF text with CR LF line ends, as the module carries text.
inline std::string crlf(std::string_view lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Findings one a line, "RESOURCE: message" (with `withRule`, "RULE: RESOURCE:
// message"), to compare or to show in a failed expectation.
inline std::string findingLines(const std::vector<Finding>& fs, bool withRule = false) {
  std::string s;
  for (const Finding& f : fs)
    s += (withRule ? f.rule + ": " : std::string()) + f.resource + ": " + f.message + "\n";
  return s;
}

}  // namespace skin::test
