// The one JSON writer of the skin tool: `skin ... --json`, `skin inventory
// --json`, the served /_host/ documents. Strings are escaped one way
// everywhere (quote), and a Writer places the commas and colons.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace skin::json {

// `s` (UTF-8) as a JSON string literal, quotes included. '"', '\\' and the
// short escapes (\b \f \n \r \t) as JSON writes them; the rest of what
// escapeText escapes (controls, bidirectional overrides: unsafeForTerminal)
// as \uxxxx, so the text is safe on a terminal and decodes to the same
// string; a byte that is not UTF-8 becomes \ufffd, so the output is always
// valid JSON.
std::string quote(std::string_view utf8);
// A UTF-16 string (a resource name) as a JSON string literal: pairs become
// their character, an unpaired surrogate its \u escape.
std::string quote(std::u16string_view utf16);

// Writes one JSON value. Compact (no blank) unless a container is opened
// with Layout::Lines: then each member or element goes on a line of its own,
// indented by two spaces a level, and an object's names are followed by ": "
// ("[\n  1,\n  2\n]"; an empty one stays "[]").
class Writer {
 public:
  enum class Layout { Compact, Lines };

  Writer& beginObject(Layout layout = Layout::Compact);
  Writer& endObject();
  Writer& beginArray(Layout layout = Layout::Compact);
  Writer& endArray();
  // The name of the object member whose value comes next.
  Writer& key(std::string_view name);

  Writer& string(std::string_view utf8);
  Writer& string(std::u16string_view utf16);
  template <std::integral T>
  Writer& number(T v) {
    return raw(std::to_string(v));
  }
  Writer& boolean(bool v) { return raw(v ? "true" : "false"); }
  Writer& null() { return raw("null"); }
  // A value already written as JSON.
  Writer& raw(std::string_view json);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  struct Level {
    bool lines;
    bool empty = true;
  };
  void beforeValue();
  void open(char bracket, Layout layout);
  void close(char bracket);
  void newline(std::size_t depth);

  std::string out_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

}  // namespace skin::json
