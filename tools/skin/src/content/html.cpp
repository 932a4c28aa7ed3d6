/*
 * Reads page markup loosely in one pass and pulls out the file references it holds. parsePage
 * records each start tag's lowercase name, its attributes with decoded values, its source line and
 * the offset just past its '>', and lifts script and style contents out as raw blocks tagged with
 * their first line. scriptTokens splits script text into words, numbers, strings, regular
 * expressions and punctuation; scriptStrings keeps the strings and marks those beside a '+';
 * sheetUrls finds url() arguments and @import strings in style text. pageReferences runs these
 * over attributes, event handlers, style attributes and the raw blocks, then stable-sorts the
 * results by line. Lines are counted at LF throughout, from 1 or from the line the caller passes.
 */
#include "skin/html.h"

#include <algorithm>
#include <cstdint>

#include "skin/io.h"
#include "skin/text.h"

namespace skin::html {

namespace {

char lower(char c) {
  return lowerAscii(c);
}

std::string lowerCopy(std::string_view s) {
  return lowerAscii(std::string(s));
}

// An offset past the end, or too little room left after it, yields false; the size test subtracts
// only once at <= size is known, so it cannot wrap.
bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view prefix) {
  if (at > s.size() || s.size() - at < prefix.size()) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k)
    if (lower(s[at + k]) != lower(prefix[k])) return false;
  return true;
}

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && startsWithNoCase(s, s.size() - suffix.size(), suffix);
}

bool isAsciiAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isHtmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Counts '\n' in [from, to), clamped to the end of s; the scanners add this to their running line
// whenever they jump over text, so later positions keep the right line.
std::size_t countLines(std::string_view s, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t k = from; k < to && k < s.size(); ++k)
    if (s[k] == '\n') ++n;
  return n;
}

// A character reference or escape may name no character (0, a surrogate,
// past U+10FFFF): it reads as U+FFFD, as a browser reads it.
void appendScalar(std::string& out, std::uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  appendUtf8(out, cp);
}

// Returns -1 for anything but a hex digit; callers treat a negative value as a failed parse.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Character references of an attribute value. Named ones beyond the few
// that markup needs stay as written.
std::string decodeReferences(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size();) {
    if (v[i] != '&') {
      out += v[i++];
      continue;
    }
    // A reference must close with ';' within 10 characters of the '&'; otherwise the '&' is copied
    // as text and scanning resumes after it, so "a & b" passes through unchanged.
    std::size_t semi = v.find(';', i + 1);
    if (semi == std::string_view::npos || semi - i > 10) {
      out += v[i++];
      continue;
    }
    std::string_view body = v.substr(i + 1, semi - i - 1);
    std::optional<std::uint32_t> cp;
    // Example: "&#x41;" is hex with digits "41", so n = 4*16+1 = 65 and 'A' is appended; "&#;" and
    // "&#x;" have no digits and stay as written.
    if (body.size() >= 2 && body[0] == '#') {
      std::uint32_t n = 0;
      bool ok = true;
      bool hex = body[1] == 'x' || body[1] == 'X';
      std::string_view digits = body.substr(hex ? 2 : 1);
      if (digits.empty()) ok = false;
      for (char c : digits) {
        int d = hex ? hexValue(c) : (isDigit(c) ? c - '0' : -1);
        // Testing n before each multiply keeps it within 32 bits: at most 0x10FFFF*16+15 after the
        // last digit.
        if (d < 0 || n > 0x10FFFF) {
          ok = false;
          break;
        }
        n = n * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      }
      if (ok) cp = n;
    } else if (body == "amp") {
      cp = '&';
    } else if (body == "lt") {
      cp = '<';
    } else if (body == "gt") {
      cp = '>';
    } else if (body == "quot") {
      cp = '"';
    } else if (body == "apos") {
      cp = '\'';
    } else if (body == "nbsp") {
      cp = 0xA0;
    }
    // Unknown names and malformed numbers keep only the '&' as text; the body that follows is then
    // copied character by character.
    if (!cp) {
      out += v[i++];
      continue;
    }
    appendScalar(out, *cp);
    i = semi + 1;
  }
  return out;
}

// ---- Script tokens

bool isWordChar(char c) {
  // Bytes of 0x80 and above count as word characters, so UTF-8 identifier bytes stay inside one
  // Word token.
  return isAsciiAlpha(c) || isDigit(c) || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Whether a '/' after this token starts a regular expression rather than
// a division.
bool regexMayFollow(const ScriptToken* prev) {
  // With no token before it, a '/' opens an expression, so it reads as a regex.
  if (!prev) return true;
  switch (prev->kind) {
    case TokenKind::String:
    case TokenKind::Number:
    case TokenKind::Regex:
      return false;
    case TokenKind::Punct:
      // After ')' or ']' a '/' divides, as in "(a)/2"; after any other punctuation, such as '=' or
      // '(', it opens a regex.
      return prev->text != ")" && prev->text != "]";
    case TokenKind::Word: {
      // After these keywords an expression begins, so "return /x/" is a regex, while after any
      // other word, as in "a /2", the '/' divides.
      static const char* const kKeywords[] = {"return", "typeof", "instanceof", "in",
                                              "new",    "delete", "void",       "throw",
                                              "case",   "do",     "else"};
      for (const char* k : kKeywords)
        if (prev->text == k) return true;
      return false;
    }
  }
  return true;
}

}  // namespace

// Returns the first attribute whose name matches exactly; parsePage lowercases names, so callers
// pass lowercase names.
const Attribute* Element::attribute(std::string_view name) const {
  for (const Attribute& a : attributes)
    if (a.name == name) return &a;
  return nullptr;
}

// ---- Pages

Page parsePage(std::string_view s) {
  Page page;
  std::size_t line = 1;
  std::size_t i = 0;
  // Every jump of i that may cross a line end goes through moveTo, which clamps to the end of s
  // and adds the lines passed.
  auto moveTo = [&](std::size_t to) {
    if (to > s.size()) to = s.size();
    line += countLines(s, i, to);
    i = to;
  };
  while (i < s.size()) {
    std::size_t lt = s.find('<', i);
    if (lt == std::string_view::npos) {
      moveTo(s.size());
      break;
    }
    moveTo(lt);
    // A comment is skipped up to its "-->"; an unclosed one takes the rest of the page.
    if (s.compare(i, 4, "<!--") == 0) {
      std::size_t end = s.find("-->", i + 4);
      moveTo(end == std::string_view::npos ? s.size() : end + 3);
      continue;
    }
    // "<!" and "<?" declarations end at the first '>'; only the first "<!doctype" is kept, as the
    // text between "<!" and '>', so "<!DOCTYPE html>" gives "DOCTYPE html".
    if (i + 1 < s.size() && (s[i + 1] == '!' || s[i + 1] == '?')) {
      std::size_t end = s.find('>', i + 2);
      std::string_view decl =
          s.substr(i + 2, (end == std::string_view::npos ? s.size() : end) - i - 2);
      if (s[i + 1] == '!' && startsWithNoCase(decl, 0, "doctype") && !page.doctype)
        page.doctype = std::string(decl);
      moveTo(end == std::string_view::npos ? s.size() : end + 1);
      continue;
    }
    bool endTag = i + 1 < s.size() && s[i + 1] == '/';
    std::size_t nameStart = i + (endTag ? 2 : 1);
    // Example: in "a < b" or "<3" no letter follows, so the '<' is stepped over and parsing goes
    // on.
    if (nameStart >= s.size() || !isAsciiAlpha(s[nameStart])) {
      moveTo(i + 1);  // a '<' that opens no tag is text
      continue;
    }
    std::size_t k = nameStart;
    while (k < s.size() && !isHtmlSpace(s[k]) && s[k] != '>' && s[k] != '/') ++k;
    // End tags are skipped whole: elements are recorded flat, with no nesting.
    if (endTag) {
      std::size_t end = s.find('>', k);
      moveTo(end == std::string_view::npos ? s.size() : end + 1);
      continue;
    }
    Element el;
    el.tag = lowerCopy(s.substr(nameStart, k - nameStart));
    // line still holds the line of the tag's '<', since moveTo stopped there.
    el.line = line;
    moveTo(k);
    // Attributes up to '>'.
    while (i < s.size()) {
      while (i < s.size() && (isHtmlSpace(s[i]) || s[i] == '/')) moveTo(i + 1);
      if (i >= s.size() || s[i] == '>') break;
      std::size_t an = i;
      while (i < s.size() && !isHtmlSpace(s[i]) && s[i] != '>' && s[i] != '=' &&
             !(s[i] == '/' && i > an))
        ++i;
      // Consuming the '=' gives an attribute named "=" and keeps the loop moving forward.
      if (i == an) ++i;  // a lone '=' where a name should be
      Attribute attr;
      attr.name = lowerCopy(s.substr(an, i - an));
      attr.line = line;
      // j looks past blanks without moving i, so when no '=' follows the next attribute starts at
      // the blank: "a b" gives two attributes without values.
      std::size_t j = i;
      while (j < s.size() && isHtmlSpace(s[j])) ++j;
      if (j < s.size() && s[j] == '=') {
        ++j;
        while (j < s.size() && isHtmlSpace(s[j])) ++j;
        moveTo(j);
        // A quoted value runs to the same quote mark, across lines if need be; an unclosed one
        // runs to the end of the page.
        if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
          std::size_t close = s.find(s[i], i + 1);
          if (close == std::string_view::npos) close = s.size();
          attr.value = decodeReferences(s.substr(i + 1, close - i - 1));
          moveTo(close + 1);
        } else {
          // An unquoted value stops only at a blank or '>', so "a=b/>" keeps "b/" as the value.
          std::size_t v = i;
          while (i < s.size() && !isHtmlSpace(s[i]) && s[i] != '>') ++i;
          attr.value = decodeReferences(s.substr(v, i - v));
        }
      }
      el.attributes.push_back(std::move(attr));
    }
    if (i < s.size()) moveTo(i + 1);  // '>'
    // end is the offset just past '>', or the end of the text for a tag left open;
    // charsetDeclarationEnd returns it.
    el.end = i;
    const bool raw = el.tag == "script" || el.tag == "style";
    if (raw) {
      // The contents run raw up to the matching end tag.
      std::string closeTag = "</" + el.tag;
      std::size_t end = i;
      while (end < s.size()) {
        end = s.find("</", end);
        if (end == std::string_view::npos) {
          end = s.size();
          break;
        }
        if (startsWithNoCase(s, end, closeTag) &&
            (end + closeTag.size() >= s.size() || !isAsciiAlpha(s[end + closeTag.size()])))
          break;
        end += 2;
      }
      // The block holds the raw text from after '>' up to its end tag, with the line the contents
      // start on; the end tag itself is then met by the main loop and skipped as an end tag.
      Block block{std::string(s.substr(i, end - i)), line};
      (el.tag == "script" ? page.scripts : page.styles).push_back(std::move(block));
      page.elements.push_back(std::move(el));
      moveTo(end);
      continue;
    }
    page.elements.push_back(std::move(el));
  }
  return page;
}

// ---- The character set declaration

bool declaresCharset(const Element& e) {
  // A meta counts if it has any charset attribute, or an http-equiv whose value, trimmed of spaces
  // and tabs, equals "content-type" ignoring case; the content attribute is not examined.
  if (e.tag != "meta") return false;
  if (e.attribute("charset")) return true;
  const Attribute* eq = e.attribute("http-equiv");
  if (!eq) return false;
  std::string_view v = eq->value;
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return equalsIgnoreCaseAscii(v, "content-type");
}

std::optional<std::size_t> charsetDeclarationEnd(std::string_view page) {
  // Parses the whole page and returns the end of the first declaring element, or nothing when no
  // element declares a charset.
  for (const Element& e : parsePage(page).elements)
    if (declaresCharset(e)) return e.end;
  return std::nullopt;
}

// ---- Scripts

std::size_t decodeScriptEscape(std::string_view s, std::string& out) {
  if (s.empty()) return 0;
  auto hexAt = [s](std::size_t at, std::size_t n, std::uint32_t& v) {
    // The bounds test avoids wrapping, as in startsWithNoCase.
    if (at > s.size() || s.size() - at < n) return false;
    v = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const int h = hexValue(s[at + k]);
      if (h < 0) return false;
      v = v * 16 + static_cast<std::uint32_t>(h);
    }
    return true;
  };
  const char e = s[0];
  switch (e) {
    case 'n':
      out += '\n';
      return 1;
    case 't':
      out += '\t';
      return 1;
    case 'r':
      out += '\r';
      return 1;
    case 'b':
      out += '\b';
      return 1;
    case 'f':
      out += '\f';
      return 1;
    case 'v':
      out += '\v';
      return 1;
    case 'x': {
      std::uint32_t v;
      // Example: "x41" appends 'A' and consumes 3 characters.
      if (!hexAt(1, 2, v)) return 0;
      appendUtf8(out, v);
      return 3;
    }
    case 'u': {
      std::uint32_t v, lo;
      if (!hexAt(1, 4, v)) return 0;
      std::size_t n = 5;
      if (v >= 0xD800 && v < 0xDC00 && s.substr(5, 2) == "\\u" && hexAt(7, 4, lo) && lo >= 0xDC00 &&
          lo < 0xE000) {
        v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
        n = 11;
      }
      if (v >= 0xD800 && v < 0xE000) v = 0xFFFD;  // a lone surrogate
      appendUtf8(out, v);
      return n;
    }
    default:
      break;
  }
  std::size_t n = 1;
  if (e >= '0' && e <= '7') {
    // Octal, up to three digits and at most \377.
    std::uint32_t v = static_cast<std::uint32_t>(e - '0');
    // \0 to \3 may take three digits and \4 to \7 two, so the value stays within \377 = 255:
    // "\101" gives 'A', while "\477" gives \47 (39) followed by a literal '7'.
    const std::size_t most = e <= '3' ? 3 : 2;
    while (n < most && n < s.size() && s[n] >= '0' && s[n] <= '7')
      v = v * 8 + static_cast<std::uint32_t>(s[n++] - '0');
    appendUtf8(out, v);
    return n;
  }
  // Any other character stands for itself (\" \' \\ and the rest).
  while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) ++n;
  out.append(s.substr(0, n));
  return n;
}

std::vector<ScriptToken> scriptTokens(std::string_view js, std::size_t firstLine) {
  std::vector<ScriptToken> tokens;
  std::size_t line = firstLine;
  bool lineStart = true;  // only blanks since the last line end
  std::size_t i = 0;
  // Stops on the '\n' itself, leaving it for the main loop to count.
  auto skipLine = [&] {
    while (i < js.size() && js[i] != '\n') ++i;
  };
  while (i < js.size()) {
    char c = js[i];
    if (c == '\n') {
      ++line;
      ++i;
      lineStart = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    // Comments, including the markup comment marks that script engines of
    // pages read as line comments.
    if (js.compare(i, 2, "//") == 0 || js.compare(i, 4, "<!--") == 0 ||
        (lineStart && js.compare(i, 3, "-->") == 0)) {
      skipLine();
      continue;
    }
    lineStart = false;
    if (js.compare(i, 2, "/*") == 0) {
      std::size_t end = js.find("*/", i + 2);
      end = end == std::string_view::npos ? js.size() : end + 2;
      // Lines inside a block comment are counted so later tokens keep their true line.
      line += countLines(js, i, end);
      i = end;
      continue;
    }
    if (c == '"' || c == '\'') {
      // The string token carries the line of its opening quote.
      ScriptToken str{TokenKind::String, {}, line};
      ++i;
      bool closed = false;
      while (i < js.size()) {
        char d = js[i];
        if (d == c) {
          closed = true;
          ++i;
          break;
        }
        // An unescaped line end closes the string unterminated and is left for the main loop to
        // count.
        if (d == '\n' || d == '\r') break;
        if (d != '\\') {
          str.text += d;
          ++i;
          continue;
        }
        // A backslash as the last character ends the string unterminated.
        if (i + 1 >= js.size()) {
          ++i;
          break;
        }
        const char e = js[i + 1];
        if (e == '\r' ||
            e == '\n') {  // a line continuation; lines are counted at LF, as everywhere here
          i += 2;
          if (e == '\n') {
            ++line;
          } else if (i < js.size() && js[i] == '\n') {
            ++i;
            ++line;
          }
          continue;
        }
        // decodeScriptEscape reads the text after the backslash; its count plus one for the
        // backslash is consumed.
        if (const std::size_t n = decodeScriptEscape(js.substr(i + 1), str.text)) {
          i += 1 + n;
        } else {  // \x or \u without its digits: the letter
          str.text += e;
          i += 2;
        }
      }
      str.terminated = closed;
      tokens.push_back(std::move(str));
      continue;
    }
    // Comments are not tokens, so the choice rests on the last real token before the '/'.
    if (c == '/' && regexMayFollow(tokens.empty() ? nullptr : &tokens.back())) {
      // A regular expression literal: up to its closing '/', which does not
      // count inside a class ("[/]") or after a backslash.
      ++i;
      bool inClass = false;
      // A regex left open stops at the line end.
      while (i < js.size() && js[i] != '\n' && js[i] != '\r') {
        char d = js[i];
        if (d == '\\') {
          i += 2;
          continue;
        }
        ++i;
        if (d == '[')
          inClass = true;
        else if (d == ']')
          inClass = false;
        else if (d == '/' && !inClass)
          break;
      }
      while (i < js.size() && isWordChar(js[i])) ++i;  // flags
      // A regex token keeps its line but no text, so its contents never become strings or
      // references.
      tokens.push_back({TokenKind::Regex, {}, line});
      continue;
    }
    if (isWordChar(c)) {
      // A number keeps its fraction: "1.5" is one token.
      const bool number = isDigit(c);
      std::size_t start = i;
      while (i < js.size() && (isWordChar(js[i]) || (number && js[i] == '.'))) ++i;
      tokens.push_back({number ? TokenKind::Number : TokenKind::Word,
                        std::string(js.substr(start, i - start)), line});
      continue;
    }
    // Each remaining character is its own token, so "+=" gives "+" then "=".
    tokens.push_back({TokenKind::Punct, std::string(1, c), line});
    ++i;
  }
  return tokens;
}

std::vector<ScriptString> scriptStrings(std::string_view js, std::size_t firstLine) {
  return scriptStrings(scriptTokens(js, firstLine));
}

std::vector<ScriptString> scriptStrings(const std::vector<ScriptToken>& tokens) {
  auto plus = [&](std::size_t t) {
    return tokens[t].kind == TokenKind::Punct && tokens[t].text == "+";
  };
  std::vector<ScriptString> out;
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    if (tokens[t].kind != TokenKind::String) continue;
    // Example: in "'a' + b" and in "b + 'c'" the strings are joined; in "x += 'a'" the string
    // follows '=', so it is not.
    const bool joined = (t > 0 && plus(t - 1)) || (t + 1 < tokens.size() && plus(t + 1));
    out.push_back({tokens[t].text, tokens[t].line, tokens[t].terminated, joined});
  }
  return out;
}

// ---- Style sheets

std::vector<SheetUrl> sheetUrls(std::string_view css, std::size_t firstLine) {
  std::vector<SheetUrl> out;
  std::size_t line = firstLine;
  // Jumps of i go through advance; single steps count '\n' themselves below.
  auto advance = [&](std::size_t from, std::size_t to) { line += countLines(css, from, to); };
  auto isCssBlank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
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
    if (css[i] == '@' && css.size() - i > 7 && startsWithNoCase(css, i, "@import")) {
      std::size_t j = i + 7;
      std::size_t startOfArg = j;
      while (j < css.size() && isCssBlank(css[j])) ++j;
      if (j < css.size() && (css[j] == '"' || css[j] == '\'')) {
        advance(startOfArg, j);
        SheetUrl ref;
        ref.line = line;
        // The string ends at its own quote or at a line end; at a line end it is unterminated and
        // i stops there, so the break is counted.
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
    bool isUrl = startsWithNoCase(css, i, "url(");
    // "url(" only counts at the start of a token (not inside "myurl(").
    if (isUrl && i > 0) {
      char prev = css[i - 1];
      if (isAsciiAlpha(prev) || isDigit(prev) || prev == '-' || prev == '_') isUrl = false;
    }
    if (!isUrl) {
      if (css[i] == '\n') ++line;
      ++i;
      continue;
    }
    SheetUrl url;
    url.line = line;
    std::size_t j = i + 4;
    std::size_t startOfArg = j;
    while (j < css.size() && isCssBlank(css[j])) ++j;
    // The closing quote must come before any CR or LF; otherwise the reference runs to the line
    // end and is unterminated.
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
        // A ')' must follow the quote after blanks: for url("a.gif" x) the reference is "a.gif",
        // unterminated, and scanning resumes at 'x'.
        if (j >= css.size() || css[j] != ')') url.terminated = false;
        if (j < css.size() && css[j] == ')') ++j;
      }
    } else {
      // An unquoted argument runs to ')' or a blank: "url( a.gif )" gives "a.gif", while "url(a
      // b)" gives "a", unterminated, resuming at the blank.
      std::size_t k = j;
      while (k < css.size() && css[k] != ')' && !isCssBlank(css[k])) ++k;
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

// ---- References

bool namesFile(std::string_view s) {
  // Endings match ignoring case; script strings become references only when they pass this test,
  // so "a.GIF" counts and "a.png" does not.
  return endsWithNoCase(s, ".htm") || endsWithNoCase(s, ".js") || endsWithNoCase(s, ".css") ||
         endsWithNoCase(s, ".gif");
}

namespace {

// Strings are taken by value so their texts can be moved into the references.
void addScript(std::vector<Reference>& out, std::vector<ScriptString> strings) {
  for (ScriptString& s : strings) {
    if (!namesFile(s.value)) continue;
    Reference r;
    r.ref = std::move(s.value);
    r.line = s.line;
    r.from = RefFrom::Script;
    r.terminated = s.terminated;
    r.joined = s.joined;
    out.push_back(std::move(r));
  }
}

void addScript(std::vector<Reference>& out, std::string_view js, std::size_t line) {
  addScript(out, scriptStrings(js, line));
}

// Every url() and @import string becomes a reference, whatever its extension.
void addSheet(std::vector<Reference>& out, std::string_view css, std::size_t line) {
  for (SheetUrl& u : sheetUrls(css, line)) {
    Reference r;
    r.ref = std::move(u.ref);
    r.line = u.line;
    r.from = RefFrom::Sheet;
    r.terminated = u.terminated;
    out.push_back(std::move(r));
  }
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isHtmlSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isHtmlSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<Reference> pageReferences(const Page& page) {
  std::vector<Reference> out;
  for (const Element& el : page.elements) {
    for (const Attribute& a : el.attributes) {
      // Records a reference with the attribute's line and the element's lowercase tag; name is the
      // label stored, such as "setupImage".
      auto add = [&](std::string_view ref, const char* name) {
        Reference r;
        r.ref = std::string(ref);
        r.line = a.line;
        r.from = RefFrom::Attribute;
        r.attribute = name;
        r.tag = el.tag;
        out.push_back(std::move(r));
      };
      // Any attribute starting with "on" and longer than two letters, such as onclick, is read as
      // script.
      if (a.name.size() > 2 && a.name[0] == 'o' && a.name[1] == 'n') {
        addScript(out, a.value, a.line);
      } else if (a.name == "style") {
        addSheet(out, a.value, a.line);
      } else if (a.name == "setupimage") {
        // One or more image names, each ended by ';'.
        std::string_view rest = a.value;
        while (!rest.empty()) {
          std::size_t semi = rest.find(';');
          std::string_view one = trimBlanks(rest.substr(0, semi));
          if (!one.empty()) add(one, "setupImage");
          if (semi == std::string_view::npos) break;
          rest.remove_prefix(semi + 1);
        }
        // A value that is empty or blank still yields one reference with an empty name, while one
        // like ";;" yields none.
        if (trimBlanks(a.value).empty()) add("", "setupImage");
      } else if (a.name == "src" || a.name == "href" || a.name == "background" ||
                 a.name == "lowsrc" || a.name == "dynsrc") {
        std::string_view v = trimBlanks(a.value);
        // For a "javascript:" URL, the text after the 11-character prefix is read as script, and
        // the continue moves on to the next attribute.
        if (startsWithNoCase(v, 0, "javascript:")) {
          addScript(out, v.substr(11), a.line);
          continue;
        }
        if (!v.empty() && v.front() == '#') continue;  // a place in this page
        // The value is recorded trimmed, even when empty, under the lowercase attribute name.
        add(v, a.name.c_str());
      }
    }
  }
  // Raw blocks are scanned after all attributes, each numbered from its own first line.
  for (const Block& b : page.scripts) addScript(out, b.text, b.line);
  for (const Block& b : page.styles) addSheet(out, b.text, b.line);
  // The sort is stable, so entries on one line keep their insertion order: attributes first, then
  // scripts, then sheets.
  std::stable_sort(out.begin(), out.end(),
                   [](const Reference& a, const Reference& b) { return a.line < b.line; });
  return out;
}

std::vector<Reference> pageReferences(std::string_view page) {
  return pageReferences(parsePage(page));
}

std::vector<Reference> scriptReferences(std::string_view js) {
  std::vector<Reference> out;
  addScript(out, js, 1);
  return out;
}

// Lets a caller that already holds tokens skip tokenizing again.
std::vector<Reference> scriptReferences(const std::vector<ScriptToken>& tokens) {
  std::vector<Reference> out;
  addScript(out, scriptStrings(tokens));
  return out;
}

std::vector<Reference> sheetReferences(std::string_view css) {
  std::vector<Reference> out;
  addSheet(out, css, 1);
  return out;
}

}  // namespace skin::html
