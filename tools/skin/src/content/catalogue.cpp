// Reading the message catalogues (every locale's JS/STRING.JS and the two
// JP_JP variants) and measuring one against the layout every catalogue shares.
#include "skin/catalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "skin/html.h"
#include "skin/inventory.h"
#include "skin/io.h"
#include "skin/text.h"

namespace skin {

namespace {

using Kind = CatalogueValue::Kind;

// Each slot gives a name, its kind, the number a Number must equal and the entry count an array
// must have. A slot's index is its required place in the file: checkCatalogue treats array order
// as file order and names the slot before when it reports a misplaced variable.
constexpr CatalogueSlot kLayout[] = {
    // message box types
    {"MB_OK", Kind::Number, 0, 0},
    {"MB_OKCANCEL", Kind::Number, 1, 0},
    {"MB_ABORTRETRYIGNORE", Kind::Number, 2, 0},
    {"MB_YESNOCANCEL", Kind::Number, 3, 0},
    {"MB_YESNO", Kind::Number, 4, 0},
    {"MB_RETRYCANCEL", Kind::Number, 5, 0},
    // message box results
    {"IDOK", Kind::Number, 1, 0},
    {"IDCANCEL", Kind::Number, 2, 0},
    {"IDABORT", Kind::Number, 3, 0},
    {"IDRETRY", Kind::Number, 4, 0},
    {"IDIGNORE", Kind::Number, 5, 0},
    {"IDYES", Kind::Number, 6, 0},
    {"IDNO", Kind::Number, 7, 0},
    // error codes
    {"ERROR_ALREADY_EXISTS", Kind::Number, 183, 0},
    {"VD_ERROR_SHAREADD_LOCALIP", Kind::Number, 0x32A1E508, 0},
    {"VD_ERROR_OVER_MAX_RULE", Kind::Number, 0x32A1E509, 0},
    // logview.htm
    {"g_log_category", Kind::Strings, 0, 7},
    {"g_log_action", Kind::Strings, 0, 5},
    // common
    {"ALERT_ERROR_FWINIT", Kind::String, 0, 0},
    {"ALERT_ALREADYEXISTS", Kind::String, 0, 0},
    {"ALERT_ADDRULE_ERROR", Kind::String, 0, 0},
    {"ALERT_EDITRULE_ERROR", Kind::String, 0, 0},
    {"ALERT_DELRULE_ERROR", Kind::String, 0, 0},
    {"ALERT_DEL_RULE", Kind::String, 0, 0},
    {"ALERT_OVER_MAX_RULE", Kind::String, 0, 0},
    {"ALERT_EDITRULE_SELECT_ERROR", Kind::String, 0, 0},
    // netview.htm
    {"ALERT_SELECT_EDIT_PORT", Kind::String, 0, 0},
    {"ALERT_SELECT_DEL_PORT", Kind::String, 0, 0},
    {"ALERT_SELECT_EDIT_IP", Kind::String, 0, 0},
    {"ALERT_SELECT_DEL_IP", Kind::String, 0, 0},
    // netaddip.htm
    {"ALERT_IP_NULL", Kind::String, 0, 0},
    {"ALERT_IP_INVALID", Kind::String, 0, 0},
    {"ALERT_IPSTART_NULL", Kind::String, 0, 0},
    {"ALERT_IPSTART_INVALID", Kind::String, 0, 0},
    {"ALERT_IPEND_NULL", Kind::String, 0, 0},
    {"ALERT_IPEND_INVALID", Kind::String, 0, 0},
    {"ALERT_IP_BIG_START", Kind::String, 0, 0},
    // netaddport.htm
    {"ALERT_PORT", Kind::String, 0, 0},
    {"ALERT_PORT_INVALID", Kind::String, 0, 0},
    {"ALERT_PROTOCOL", Kind::String, 0, 0},
    // appview.htm
    {"ALERT_SELECT_EDIT_APP", Kind::String, 0, 0},
    {"ALERT_SELECT_DEL_APP", Kind::String, 0, 0},
    // appadd.htm
    {"ALERT_APPADD_NULL", Kind::String, 0, 0},
    {"ALERT_APPADD_FAIL", Kind::String, 0, 0},
    // shaview.htm
    {"ALERT_SELECT_EDIT_SHA", Kind::String, 0, 0},
    {"ALERT_SELECT_DEL_SHA", Kind::String, 0, 0},
    {"ALERT_SELECT_DEL_FOLDER_SHA", Kind::String, 0, 0},
    {"ALERT_DEL_FOLDER_SHA", Kind::String, 0, 0},
    // shaadd.htm
    {"ALERT_SHAADD_LOCALIP", Kind::String, 0, 0},
    // secview.htm
    {"ALERT_FORCE_LOW", Kind::String, 0, 0},
};
// Pins the slot count, so adding or dropping a slot without updating this count stops the build.
static_assert(std::size(kLayout) == 50);

// The catalogues, as the inventory lists them.
std::span<const char* const> resourceList() {
  // Both vectors are function-local statics built once. `list` holds pointers into the strings of
  // `names`, so `names` must stay alive and unchanged for as long as any caller keeps the returned
  // span.
  static const std::vector<std::string> names = inventory::catalogueResources();
  static const std::vector<const char*> list = [] {
    std::vector<const char*> out;
    for (const std::string& n : names) out.push_back(n.c_str());
    return out;
  }();
  return list;
}

// ---------------------------------------------------------------------------
// Reader

struct SyntaxError {
  // Thrown by the Lexer and the Parser and caught only in parseCatalogue, which copies the message
  // and the 1-based line into its result.
  std::string message;
  std::size_t line;
};

// Returns -1 for anything that is not a hex digit, which is what stops the hex loop in readNumber.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ASCII letters only. Any other byte that starts a token makes next() throw "unexpected
// character".
bool isIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
}
bool isIdentPart(char c) {
  return isIdentStart(c) || (c >= '0' && c <= '9');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// One token of lookahead for the Parser. `line` is where the token starts, even for a string
// continued over several lines.
struct Token {
  enum class Type { End, Ident, Number, String, Punct };
  Type type = Type::End;
  std::string text;  // Ident: the name; Punct: the character; Number: the literal
  double number = 0;
  std::string value;  // String: the decoded text
  // Set when a string uses a backslash line continuation or its decoded value holds a line
  // terminator; checkValue refuses either.
  bool multiline = false;
  std::size_t line = 1;
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : s_(text) {
    // A leading three-byte marker is stepped over. skipSpaceAndComments also drops the same
    // sequence wherever it appears between tokens.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }

  // Space and comments are skipped first, so t.line is the token's own line. When the text runs
  // out, the default End token is returned.
  Token next() {
    skipSpaceAndComments();
    Token t;
    t.line = line_;
    if (pos_ >= s_.size()) return t;
    char c = s_[pos_];
    if (isIdentStart(c)) {
      std::size_t start = pos_;
      while (pos_ < s_.size() && isIdentPart(s_[pos_])) ++pos_;
      t.type = Token::Type::Ident;
      t.text = std::string(s_.substr(start, pos_ - start));
      return t;
    }
    // A number may start with "." followed by a digit (".5"). A lone "." is not in the punctuation
    // set below and is reported as unexpected.
    if (isDigit(c) || (c == '.' && pos_ + 1 < s_.size() && isDigit(s_[pos_ + 1]))) {
      readNumber(t);
      return t;
    }
    if (c == '"' || c == '\'') {
      readString(t);
      return t;
    }
    // "-" is its own token; the Parser decides whether it signs a number.
    if (std::string_view("=;,[]()-").find(c) != std::string_view::npos) {
      ++pos_;
      t.type = Token::Type::Punct;
      t.text = std::string(1, c);
      return t;
    }
    throw SyntaxError{"unexpected character '" + printable(c) + "'", line_};
  }

 private:
  static std::string printable(char c) { return escapeText(std::string_view(&c, 1)); }

  // A line terminator at pos_: its length in bytes (CR LF counts as one), or 0.
  std::size_t lineBreakAt(std::size_t p) const {
    if (p >= s_.size()) return 0;
    if (s_[p] == '\n') return 1;
    if (s_[p] == '\r') return (p + 1 < s_.size() && s_[p + 1] == '\n') ? 2 : 1;
    if (s_.substr(p, 3) == "\xE2\x80\xA8" || s_.substr(p, 3) == "\xE2\x80\xA9") return 3;
    return 0;
  }

  void skipSpaceAndComments() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      // CR LF moves two bytes but counts as one line, so the line numbers match what an editor
      // shows.
      if (std::size_t n = lineBreakAt(pos_)) {
        pos_ += n;
        ++line_;
      } else if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
        ++pos_;
      } else if (s_.substr(pos_, 2) == "\xC2\xA0" || s_.substr(pos_, 3) == "\xEF\xBB\xBF") {
        pos_ += s_[pos_] == '\xC2' ? 2 : 3;
      } else if (s_.substr(pos_, 2) == "//") {
        while (pos_ < s_.size() && !lineBreakAt(pos_)) ++pos_;
      } else if (s_.substr(pos_, 2) == "/*") {
        // An unclosed block comment is reported at the line where it opened, because line_ has
        // already moved to the end of the file.
        std::size_t startLine = line_;
        pos_ += 2;
        for (;;) {
          if (pos_ >= s_.size()) throw SyntaxError{"comment is not closed", startLine};
          if (s_.substr(pos_, 2) == "*/") {
            pos_ += 2;
            break;
          }
          // Line breaks inside a block comment still advance line_, so tokens after the comment
          // keep correct line numbers.
          if (std::size_t n = lineBreakAt(pos_)) {
            pos_ += n;
            ++line_;
          } else {
            ++pos_;
          }
        }
      } else {
        // Any other character ends the skip; next() then classifies it.
        return;
      }
    }
  }

  // Numbers as the old engine reads them: 0x hex; a leading zero followed
  // only by octal digits is octal ("00000004" is 4, "010" is 8); a leading
  // zero followed by 8 or 9 is decimal; otherwise decimal with optional
  // fraction and exponent.
  void readNumber(Token& t) {
    std::size_t start = pos_;
    double v = 0;
    if (s_[pos_] == '0' && pos_ + 1 < s_.size() && (s_[pos_ + 1] == 'x' || s_[pos_ + 1] == 'X')) {
      pos_ += 2;
      std::size_t digits = pos_;
      while (pos_ < s_.size() && hexDigit(s_[pos_]) >= 0) v = v * 16 + hexDigit(s_[pos_++]);
      if (pos_ == digits) throw SyntaxError{"hex number without digits", line_};
    } else {
      std::size_t end = pos_;
      while (end < s_.size() && isDigit(s_[end])) ++end;
      std::string_view digits = s_.substr(pos_, end - pos_);
      // Worked cases: "010" has more than one digit, a leading zero and no 8 or 9, so it is octal
      // and gives 8. "09" is legacy decimal and gives 9 through strtod. "1.5e3" takes the normal
      // path and gives 1500.
      bool octal = digits.size() > 1 && digits[0] == '0' &&
                   digits.find_first_of("89") == std::string_view::npos;
      if (octal) {
        for (char d : digits) v = v * 8 + (d - '0');
        pos_ = end;
      } else {
        // A legacy decimal takes no fraction or exponent. For "09.5" the scan stops at "." and the
        // trailing check below reports "malformed number '09.'".
        bool legacyDecimal = digits.size() > 1 && digits[0] == '0';
        pos_ = end;
        if (!legacyDecimal && pos_ < s_.size() && s_[pos_] == '.') {
          ++pos_;
          while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
        }
        if (!legacyDecimal && pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
          std::size_t e = pos_ + 1;
          if (e < s_.size() && (s_[e] == '+' || s_[e] == '-')) ++e;
          if (e >= s_.size() || !isDigit(s_[e]))
            throw SyntaxError{"exponent without digits", line_};
          while (e < s_.size() && isDigit(s_[e])) ++e;
          pos_ = e;
        }
        // strtod parses exactly the span that was scanned. That span is only digits, an optional
        // fraction and an optional exponent, so nothing of it is left unparsed.
        v = std::strtod(std::string(s_.substr(start, pos_ - start)).c_str(), nullptr);
      }
    }
    // A number that runs straight into a letter, digit, "_" or "." is refused, and the message
    // includes that next character. For example "12px" gives "malformed number '12p'" and "0x1g"
    // gives "malformed number '0x1g'".
    if (pos_ < s_.size() && (isIdentPart(s_[pos_]) || s_[pos_] == '.'))
      throw SyntaxError{
          "malformed number '" + std::string(s_.substr(start, pos_ + 1 - start)) + "'", line_};
    // Catches overflow from either path, such as "1e999" through strtod.
    if (!std::isfinite(v)) throw SyntaxError{"number out of range", line_};
    t.type = Token::Type::Number;
    t.text = std::string(s_.substr(start, pos_ - start));
    t.number = v;
  }

  void readString(Token& t) {
    // The opening quote is remembered; the other kind of quote inside the string is an ordinary
    // character.
    char quote = s_[pos_++];
    std::size_t startLine = line_;
    std::string out;
    bool multiline = false;
    for (;;) {
      // A raw line break before the closing quote is an error reported at the line where the
      // string opened.
      if (pos_ >= s_.size() || lineBreakAt(pos_))
        throw SyntaxError{"string is not closed on its line", startLine};
      char c = s_[pos_];
      if (c == quote) {
        ++pos_;
        break;
      }
      if (c != '\\') {
        out += c;
        ++pos_;
        continue;
      }
      ++pos_;
      if (pos_ >= s_.size()) throw SyntaxError{"string is not closed on its line", startLine};
      // A backslash before a line terminator drops both, counts the line and marks the string as
      // continued.
      if (std::size_t n = lineBreakAt(pos_)) {  // line continuation
        pos_ += n;
        ++line_;
        multiline = true;
        continue;
      }
      // The escapes as the page tokenizer reads them (html::decodeScriptEscape).
      const std::size_t n = html::decodeScriptEscape(s_.substr(pos_), out);
      // n is the number of bytes the escape takes after the backslash, with the decoded text
      // appended to `out`; 0 means the escape was refused.
      if (n == 0) throw SyntaxError{std::string("bad \\") + s_[pos_] + " escape", line_};
      pos_ += n;
    }
    // A value that decodes to a line break, for example through an escape, also counts as
    // multi-line, so checkValue can refuse it even when the source sits on one line.
    if (out.find_first_of("\r\n") != std::string::npos ||
        out.find("\xE2\x80\xA8") != std::string::npos ||
        out.find("\xE2\x80\xA9") != std::string::npos)
      multiline = true;
    t.type = Token::Type::String;
    t.value = std::move(out);
    t.multiline = multiline;
    // Resets the token line to where the string opened, since continuations may have advanced
    // line_.
    t.line = startLine;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

class Parser {
 public:
  // Reads the first token so that tok_ is always the current, not yet consumed, token.
  explicit Parser(std::string_view text) : lex_(text) { advance(); }

  // Accepts only a sequence of `var name = value;` statements and appends each to `out` in file
  // order, duplicates included; checkCatalogue deals with those. The first error throws, leaving
  // `out` holding the statements parsed before it.
  void run(std::vector<CatalogueVar>& out) {
    while (tok_.type != Token::Type::End) {
      if (!isIdent("var"))
        throw SyntaxError{"expected 'var' but found " + describe(tok_), tok_.line};
      advance();
      // Reserved words are refused as names even though the lexer reads them as identifiers.
      if (tok_.type != Token::Type::Ident || isReserved(tok_.text))
        throw SyntaxError{"expected a variable name after 'var' but found " + describe(tok_),
                          tok_.line};
      CatalogueVar v;
      v.name = tok_.text;
      v.line = tok_.line;
      advance();
      expectPunct("=", "after " + v.name);
      v.value = value(v.name);
      expectPunct(";", "after the value of " + v.name);
      out.push_back(std::move(v));
    }
  }

 private:
  void advance() {
    // Remembers the line of the token being consumed, which expectPunct uses to place a missing
    // separator.
    prevLine_ = tok_.line;
    tok_ = lex_.next();
  }

  bool isIdent(std::string_view s) const {
    return tok_.type == Token::Type::Ident && tok_.text == s;
  }
  bool isPunct(std::string_view s) const {
    return tok_.type == Token::Type::Punct && tok_.text == s;
  }

  static bool isReserved(const std::string& s) {
    static const char* words[] = {"var", "new", "function", "true", "false", "null", "this"};
    return std::find_if(std::begin(words), std::end(words),
                        [&](const char* w) { return s == w; }) != std::end(words);
  }

  static std::string describe(const Token& t) {
    switch (t.type) {
      case Token::Type::End:
        return "the end of the file";
      case Token::Type::Ident:
        return "'" + t.text + "'";
      case Token::Type::Number:
        return "the number " + t.text;
      case Token::Type::String:
        return "a string";
      case Token::Type::Punct:
        return "'" + t.text + "'";
    }
    return "?";
  }

  void expectPunct(std::string_view p, const std::string& where) {
    // A missing ';' is reported on the line it belongs to, not on the next.
    if (!isPunct(p))
      throw SyntaxError{
          "expected '" + std::string(p) + "' " + where + " but found " + describe(tok_),
          tok_.line > prevLine_ ? prevLine_ : tok_.line};
    advance();
  }

  CatalogueValue value(const std::string& name) {
    CatalogueValue v;
    // A negative number is a "-" token followed by a number token, spaces allowed between them.
    // The literal keeps the sign so messages show the value as written.
    if (tok_.type == Token::Type::Number || isPunct("-")) {
      bool negative = isPunct("-");
      if (negative) advance();
      if (tok_.type != Token::Type::Number)
        throw SyntaxError{"expected a number after '-' but found " + describe(tok_), tok_.line};
      v.kind = Kind::Number;
      v.number = negative ? -tok_.number : tok_.number;
      v.literal = (negative ? "-" : "") + tok_.text;
      advance();
      return v;
    }
    if (tok_.type == Token::Type::String) {
      v.kind = Kind::String;
      v.strings.push_back(tok_.value);
      v.multiline = tok_.multiline;
      advance();
      return v;
    }
    // Both array forms go through list(); only the closing character differs.
    if (isPunct("[")) {
      advance();
      list(v, "]");
      return v;
    }
    if (isIdent("new")) {
      advance();
      if (!isIdent("Array"))
        throw SyntaxError{"expected 'Array' after 'new' but found " + describe(tok_), tok_.line};
      advance();
      expectPunct("(", "after 'new Array'");
      list(v, ")");
      return v;
    }
    throw SyntaxError{"the value of " + name + " is neither a number, a string nor an array of " +
                          "strings: found " + describe(tok_),
                      tok_.line};
  }

  // Strings separated by commas up to `close`. A trailing comma or an empty
  // slot is refused: the old engine counts it as one more (undefined) entry.
  void list(CatalogueValue& v, std::string_view close) {
    // The kind is set before any entry is read, so "[]" or "new Array()" gives an empty array of
    // strings.
    v.kind = Kind::Strings;
    if (isPunct(close)) {
      advance();
      return;
    }
    for (;;) {
      // Example: for ["a",] the entry "a" is read, expectPunct consumes the comma, and the loop
      // then meets "]" here and throws. "[,"a"]" fails here on the first pass.
      if (isPunct(",") || isPunct(close))
        throw SyntaxError{"empty entry in an array (the old engine counts it as an entry)",
                          tok_.line};
      if (tok_.type != Token::Type::String)
        throw SyntaxError{"expected a string in the array but found " + describe(tok_), tok_.line};
      v.strings.push_back(tok_.value);
      v.multiline = v.multiline || tok_.multiline;
      advance();
      if (isPunct(close)) {
        advance();
        return;
      }
      expectPunct(",", "between array entries");
    }
  }

  Lexer lex_;
  Token tok_;
  std::size_t prevLine_ = 1;
};

// ---------------------------------------------------------------------------
// Checks

std::string formatNumber(double v) {
  // Whole numbers below 2^53 print as integers, with hex added above 0xFFFF: 183 gives "183" and
  // 65536 gives "65536 (0x10000)". Anything else uses %g.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.007199254740992e15) {
    auto i = static_cast<long long>(v);
    std::string s = std::to_string(i);
    if (i > 0xFFFF) {
      char buf[32];
      std::snprintf(buf, sizeof buf, " (0x%llX)", i);
      s += buf;
    }
    return s;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Number:
      return "a number";
    case Kind::String:
      return "a string";
    case Kind::Strings:
      return "an array of strings";
  }
  return "?";
}

// Prefix for every finding about a variable, naming the line of its definition.
std::string at(const CatalogueVar& v) {
  return v.name + " (line " + std::to_string(v.line) + ")";
}

// A kind mismatch is reported alone. Numbers are compared as values, so "183", "0xB7" and "0267"
// all satisfy a slot of 183; the literal is quoted only when the value is wrong.
void checkValue(const CatalogueSlot& slot, const CatalogueVar& v, std::vector<std::string>& out) {
  if (v.value.kind != slot.kind) {
    out.push_back(at(v) + " is " + kindName(v.value.kind) + ", expected " + kindName(slot.kind));
    return;
  }
  switch (slot.kind) {
    case Kind::Number:
      if (v.value.number != slot.value)
        out.push_back(at(v) + " is " + formatNumber(v.value.number) + " (written " +
                      v.value.literal + "), expected " + formatNumber(slot.value));
      break;
    case Kind::String:
      if (v.value.multiline)
        out.push_back(at(v) + " is not a single-line string");
      else if (v.value.strings.front().empty())
        out.push_back(at(v) + " is empty");
      break;
    case Kind::Strings: {
      // A wrong entry count does not stop the per-entry checks below.
      if (v.value.strings.size() != slot.entries)
        out.push_back(at(v) + " has " + std::to_string(v.value.strings.size()) +
                      " entries, expected " + std::to_string(slot.entries));
      const std::size_t before = out.size();
      for (std::size_t i = 0; i < v.value.strings.size(); ++i) {
        const std::string& s = v.value.strings[i];
        if (s.find_first_of("\r\n") != std::string::npos ||
            s.find("\xE2\x80\xA8") != std::string::npos ||
            s.find("\xE2\x80\xA9") != std::string::npos)
          out.push_back(at(v) + " entry " + std::to_string(i) + " is not a single line");
        else if (s.empty())
          out.push_back(at(v) + " entry " + std::to_string(i) + " is empty");
      }
      // A continuation is reported only when the loop above added nothing for this variable, so
      // one multi-line entry is not reported twice.
      if (v.value.multiline && out.size() == before)
        out.push_back(at(v) + " continues a string over lines");
      break;
    }
  }
}

}  // namespace

// The slots in their required order.
std::span<const CatalogueSlot> catalogueLayout() {
  return kLayout;
}

std::span<const char* const> catalogueResources() {
  return resourceList();
}

// Never lets a SyntaxError escape. On failure, `error` is non-empty and `vars` holds whatever
// parsed before the error; checkCatalogue then reports only the error.
CatalogueParse parseCatalogue(std::string_view text) {
  CatalogueParse result;
  try {
    Parser(text).run(result.vars);
  } catch (const SyntaxError& e) {
    result.error = e.message;
    result.errorLine = e.line;
  }
  return result;
}

std::vector<std::string> checkCatalogue(const CatalogueParse& parsed) {
  std::vector<std::string> out;
  // With a syntax error the variables are not checked, since the list may be cut short.
  if (!parsed.error.empty()) {
    out.push_back("line " + std::to_string(parsed.errorLine) + ": " + parsed.error);
    return out;
  }

  // Maps each slot name to its index; std::less<> lets lookups take other string types without
  // building a std::string.
  std::map<std::string, std::size_t, std::less<>> slotOf;
  for (std::size_t i = 0; i < std::size(kLayout); ++i) slotOf.emplace(kLayout[i].name, i);

  // First definition of each name, in file order; unknown names keep
  // their place so that a renamed variable can be told from a missing one.
  constexpr std::size_t kUnknown = SIZE_MAX;
  std::map<std::string, const CatalogueVar*, std::less<>> first;
  std::vector<std::pair<std::size_t, const CatalogueVar*>> defined;  // (slot or kUnknown, var)
  // Only the first definition of a name counts. A repeat is reported and kept out of every later
  // check.
  for (const CatalogueVar& v : parsed.vars) {
    auto [it, inserted] = first.emplace(v.name, &v);
    if (!inserted) {
      out.push_back(at(v) + " is defined again (first at line " + std::to_string(it->second->line) +
                    ")");
      continue;
    }
    auto slot = slotOf.find(v.name);
    defined.emplace_back(slot == slotOf.end() ? kUnknown : slot->second, &v);
  }

  std::vector<bool> missing(std::size(kLayout), false);
  for (std::size_t i = 0; i < std::size(kLayout); ++i)
    missing[i] = !first.contains(kLayout[i].name);

  // An unknown name that stands where exactly one missing name belongs
  // (between the known names around it) is reported as that rename.
  // The slots of the nearest known names before and after each definition.
  const auto none = static_cast<std::ptrdiff_t>(-1);
  const auto end = static_cast<std::ptrdiff_t>(std::size(kLayout));
  std::vector<std::ptrdiff_t> knownBefore(defined.size(), none), knownAfter(defined.size(), end);
  // Forward pass for the nearest known slot before each entry, backward pass for the one after.
  // Example: MB_OK (slot 0), FOO, MB_ABORTRETRYIGNORE (slot 2). FOO sits between 0 and 2, so if
  // MB_OKCANCEL (slot 1) is missing, FOO is reported as standing in its place.
  for (std::size_t e = 1; e < defined.size(); ++e)
    knownBefore[e] = defined[e - 1].first != kUnknown
                         ? static_cast<std::ptrdiff_t>(defined[e - 1].first)
                         : knownBefore[e - 1];
  for (std::size_t e = defined.size(); e-- > 1;)
    knownAfter[e - 1] = defined[e].first != kUnknown ? static_cast<std::ptrdiff_t>(defined[e].first)
                                                     : knownAfter[e];
  for (std::size_t e = 0; e < defined.size(); ++e) {
    if (defined[e].first != kUnknown) continue;
    const std::ptrdiff_t lo = knownBefore[e], hi = knownAfter[e];
    std::vector<std::size_t> candidates;
    for (std::ptrdiff_t m = lo + 1; m < hi; ++m)
      if (missing[static_cast<std::size_t>(m)]) candidates.push_back(static_cast<std::size_t>(m));
    // The matched slot is cleared so that it is not also reported as undefined and no later
    // unknown name in the same gap can claim it.
    if (candidates.size() == 1) {
      missing[candidates[0]] = false;
      out.push_back(at(*defined[e].second) + " is not a catalogue variable: " +
                    kLayout[candidates[0]].name + " is expected in its place");
    } else {
      out.push_back(at(*defined[e].second) + " is not a catalogue variable");
    }
  }
  for (std::size_t i = 0; i < std::size(kLayout); ++i)
    if (missing[i]) out.push_back(std::string(kLayout[i].name) + " is not defined");

  std::vector<std::pair<std::size_t, const CatalogueVar*>> known;  // (slot, var) in file order
  for (const auto& d : defined)
    if (d.first != kUnknown) known.push_back(d);

  // Order: the longest run of names already in the right order stays; every
  // other name is reported once, so a swapped pair is one finding.
  const std::size_t n = known.size();
  // Longest increasing run of slot indexes, in O(n²): len[i] is the longest run ending at i, and
  // prev[i] is the entry before it in that run. Example: slots 0,2,1,3 give len 1,2,2,3 and the
  // chain 0,2,3, so slot 1 is reported as belonging right after MB_OK.
  std::vector<std::size_t> len(n, 1), prev(n, SIZE_MAX);
  std::size_t best = SIZE_MAX;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < i; ++j)
      if (known[j].first < known[i].first && len[j] + 1 > len[i]) {
        len[i] = len[j] + 1;
        prev[i] = j;
      }
    // The strict comparison keeps the earliest of equally long runs. With no known names, best
    // stays SIZE_MAX and the loop below marks nothing.
    if (best == SIZE_MAX || len[i] > len[best]) best = i;
  }
  std::vector<bool> inOrder(n, false);
  for (std::size_t i = best; i != SIZE_MAX; i = prev[i]) inOrder[i] = true;
  for (std::size_t i = 0; i < n; ++i) {
    if (inOrder[i]) continue;
    std::size_t slot = known[i].first;
    out.push_back(
        at(*known[i].second) + " is out of order: it belongs " +
        (slot == 0 ? std::string("first") : "right after " + std::string(kLayout[slot - 1].name)));
  }

  // Value checks run last, in file order, after the findings on names and order.
  for (const auto& [slot, v] : known) checkValue(kLayout[slot], *v, out);
  return out;
}

}  // namespace skin
