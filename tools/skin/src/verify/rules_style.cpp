// Style sheets name their images with url(). In the embedded browser such a
// reference resolves against the sheet's own resource name, so it must be
// relative, stay inside the sheet's locale folder and name a resource that
// the module holds. References are written in lower case while resource
// names are upper case: lookups ignore case, but a reference that is not
// lower case breaks the module's convention and is reported as well.
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skin/charset.h"
#include "skin/io.h"
#include "skin/resources.h"
#include "skin/verify.h"

namespace skin {

namespace {

struct CssUrl {
  std::size_t line = 0;  // 1-based, of the "url(" token
  std::string ref;       // the argument, quotes and surrounding blanks removed
  bool terminated = true;
};

// A resource name ending in ".CSS" (in any case).
bool isStyleSheet(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view ext = name.substr(name.size() - 4);
  return ext[0] == '.' && (ext[1] | 0x20) == 'c' && (ext[2] | 0x20) == 's' &&
         (ext[3] | 0x20) == 's';
}

bool isCssBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (std::toupper(static_cast<unsigned char>(a[k])) !=
        std::toupper(static_cast<unsigned char>(b[k])))
      return false;
  return true;
}

// Every url(...) and @import "..." outside comments, in order. A url()
// argument may be quoted with ' or " or bare; a bare one ends at the first
// ')' or blank.
std::vector<CssUrl> cssUrls(std::string_view css) {
  std::vector<CssUrl> out;
  std::size_t line = 1;
  auto advance = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < css.size(); ++k)
      if (css[k] == '\n') ++line;
  };
  std::size_t i = 0;
  while (i < css.size()) {
    if (css.compare(i, 2, "/*") == 0) {
      std::size_t end = css.find("*/", i + 2);
      end = end == std::string_view::npos ? css.size() : end + 2;
      advance(i, end);
      i = end;
      continue;
    }
    // "@import" followed by a string names a sheet as url() does.
    if (css[i] == '@' && css.size() - i > 7 && sameIgnoringCase(css.substr(i, 7), "@import")) {
      std::size_t j = i + 7;
      std::size_t startOfArg = j;
      while (j < css.size() && isCssBlank(css[j])) ++j;
      if (j < css.size() && (css[j] == '"' || css[j] == '\'')) {
        advance(startOfArg, j);
        CssUrl ref;
        ref.line = line;
        std::size_t close = css.find_first_of(css[j] == '"' ? "\"\r\n" : "'\r\n", j + 1);
        if (close == std::string_view::npos || css[close] != css[j]) {
          ref.terminated = false;
          close = close == std::string_view::npos ? css.size() : close;
          ref.ref = std::string(css.substr(j + 1, close - j - 1));
          i = close;
        } else {
          ref.ref = std::string(css.substr(j + 1, close - j - 1));
          i = close + 1;
        }
        out.push_back(std::move(ref));
        continue;
      }
      advance(i, j);
      i = j;
      continue;
    }
    // A quoted string outside url() (a font name, say) is skipped whole so
    // that nothing inside it is taken for a token; it ends at its closing
    // quote or, unclosed, at the end of its line.
    if (css[i] == '"' || css[i] == '\'') {
      std::size_t end = css.find_first_of(css[i] == '"' ? "\"\n" : "'\n", i + 1);
      end = end == std::string_view::npos ? css.size() : (css[end] == '\n' ? end : end + 1);
      advance(i, end);
      i = end;
      continue;
    }
    bool isUrl = i + 4 <= css.size() && std::tolower(static_cast<unsigned char>(css[i])) == 'u' &&
                 std::tolower(static_cast<unsigned char>(css[i + 1])) == 'r' &&
                 std::tolower(static_cast<unsigned char>(css[i + 2])) == 'l' && css[i + 3] == '(';
    // "url(" only counts at the start of a token (not inside "myurl(").
    if (isUrl && i > 0) {
      unsigned char prev = static_cast<unsigned char>(css[i - 1]);
      if (std::isalnum(prev) || prev == '-' || prev == '_') isUrl = false;
    }
    if (!isUrl) {
      if (css[i] == '\n') ++line;
      ++i;
      continue;
    }
    CssUrl url;
    url.line = line;
    std::size_t j = i + 4;
    std::size_t startOfArg = j;
    while (j < css.size() && isCssBlank(css[j])) ++j;
    if (j < css.size() && (css[j] == '"' || css[j] == '\'')) {
      char quote = css[j];
      std::size_t close = css.find(quote, j + 1);
      std::size_t nl = css.find_first_of("\r\n", j + 1);
      if (close == std::string_view::npos || (nl != std::string_view::npos && nl < close)) {
        url.terminated = false;
        url.ref = std::string(
            css.substr(j + 1, (nl == std::string_view::npos ? css.size() : nl) - j - 1));
        j = nl == std::string_view::npos ? css.size() : nl;
      } else {
        url.ref = std::string(css.substr(j + 1, close - j - 1));
        j = close + 1;
        while (j < css.size() && isCssBlank(css[j])) ++j;
        if (j >= css.size() || css[j] != ')') url.terminated = false;
        if (j < css.size() && css[j] == ')') ++j;
      }
    } else {
      std::size_t k = j;
      while (k < css.size() && css[k] != ')' && !isCssBlank(css[k]) && css[k] != '\n') ++k;
      url.ref = std::string(css.substr(j, k - j));
      std::size_t after = k;
      while (after < css.size() && isCssBlank(css[after]) && css[after] != '\n') ++after;
      if (after >= css.size() || css[after] != ')') {
        url.terminated = false;
        j = k;
      } else {
        j = after + 1;
      }
    }
    advance(startOfArg, j);
    out.push_back(std::move(url));
    i = j;
  }
  return out;
}

// A scheme ("http:", "res:", "data:") before the first '/', '?' or '#'.
bool hasScheme(std::string_view ref) {
  if (ref.empty() || !std::isalpha(static_cast<unsigned char>(ref[0]))) return false;
  for (std::size_t k = 1; k < ref.size(); ++k) {
    unsigned char c = static_cast<unsigned char>(ref[k]);
    if (c == ':') return true;
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

std::string_view firstSegment(std::string_view name) {
  std::size_t slash = name.find('/');
  return slash == std::string_view::npos ? name : name.substr(0, slash);
}

// The sheet as text: decoded in the set the charset table gives it, or, if
// it is not in a locale folder or does not decode (other rules report
// that), its bytes as they are; references are ASCII either way.
std::string sheetText(const Resource& r, const std::string& name) {
  auto bytes = r.bytes();
  try {
    if (auto text = decodeText(bytes, charsetFor(name), nullptr)) return *text;
  } catch (const InputError&) {
  }
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

SKIN_RULE(style_urls,
          "every url() of every style sheet is relative, lower case and names a resource of "
          "the sheet's own locale folder") {
  for (const Resource& r : ctx.module.resources()) {
    if (r.type->named || r.type->id != kRtHtml || !r.name->named) continue;
    std::string name = r.name->str();
    if (!isStyleSheet(name)) continue;
    std::string text = sheetText(r, name);
    for (const CssUrl& url : cssUrls(text)) {
      std::string where = "line " + std::to_string(url.line) + ": url(" + url.ref + ")";
      if (!url.terminated) {
        ctx.report(name, where + " is not closed");
        continue;
      }
      if (url.ref.empty()) {
        ctx.report(name, where + " names nothing");
        continue;
      }
      bool upper = false;
      for (char c : url.ref) upper = upper || (c >= 'A' && c <= 'Z');
      if (upper) ctx.report(name, where + " is not in lower case");
      if (url.ref.find('\\') != std::string::npos) {
        ctx.report(name, where + " uses a backslash; references separate folders with '/'");
        continue;
      }
      if (hasScheme(url.ref) || url.ref.front() == '/') {
        ctx.report(name, where + " is absolute; the sheet must name its images relative to itself");
        continue;
      }
      std::optional<std::string> target = resolveReference(name, url.ref);
      if (!target) {
        ctx.report(name, where + " climbs above the module's root");
        continue;
      }
      if (!sameIgnoringCase(firstSegment(*target), firstSegment(name))) {
        ctx.report(name, where + " resolves to " + *target + ", outside the sheet's folder " +
                             std::string(firstSegment(name)));
        continue;
      }
      if (!ctx.module.find(*target))
        ctx.report(name, where + " resolves to " + *target + ", which the module does not hold");
    }
  }
}

}  // namespace skin
