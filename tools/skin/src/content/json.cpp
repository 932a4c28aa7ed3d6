/*
 * Builds JSON text. quote turns UTF-8 or UTF-16 text into a JSON string literal, and escape writes
 * each character in it. Writer appends values to out_ and keeps a stack of levels, one for each
 * open object or array, to decide where commas, newlines and indentation go. Each begin call
 * pushes a level and each end call pops it. key sets afterKey_, so the value that follows it gets
 * no comma or newline of its own.
 */
#include "skin/json.h"

#include <cstdio>

#include "skin/text.h"

namespace skin::json {

namespace {

void escape(std::string& out, char32_t c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  if (unsafeForTerminal(c) && c <= 0xFFFF) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
    out += buf;
  } else {
    appendUtf8(out, c);
  }
}

}  // namespace

std::string quote(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    auto [cp, n] = decodeUtf8(s, i);
    // Bytes that do not decode are written as the replacement character, and the loop still steps
    // past them by n.
    if (cp == kNotUtf8)
      out += "\\ufffd";
    else
      escape(out, cp);
    i += n;
  }
  return out + "\"";
}

std::string quote(std::u16string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) escape(out, nextUtf16(s, i));
  return out + "\"";
}

void Writer::newline(std::size_t depth) {
  out_ += '\n';
  out_.append(2 * depth, ' ');
}

void Writer::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& top = levels_.back();
  if (!top.empty) out_ += ',';
  // Indentation is two spaces per open level. An element of the second nested Lines level starts
  // on a new line indented 4 spaces.
  if (top.lines) newline(levels_.size());
  top.empty = false;
}

void Writer::open(char bracket, Layout layout) {
  beforeValue();
  out_ += bracket;
  levels_.push_back({layout == Layout::Lines});
}

void Writer::close(char bracket) {
  const Level top = levels_.back();
  levels_.pop_back();
  // The closing bracket gets its own line at the parent's depth only if the level held something,
  // so an empty Lines array prints as "[]".
  if (top.lines && !top.empty) newline(levels_.size());
  out_ += bracket;
}

Writer& Writer::beginObject(Layout layout) {
  open('{', layout);
  return *this;
}

Writer& Writer::endObject() {
  close('}');
  return *this;
}

Writer& Writer::beginArray(Layout layout) {
  open('[', layout);
  return *this;
}

Writer& Writer::endArray() {
  close(']');
  return *this;
}

Writer& Writer::key(std::string_view name) {
  beforeValue();
  out_ += quote(name);
  // Reads levels_.back(), so key must be called inside an open object.
  out_ += levels_.back().lines ? ": " : ":";
  afterKey_ = true;
  return *this;
}

Writer& Writer::string(std::string_view utf8) {
  return raw(quote(utf8));
}

Writer& Writer::string(std::u16string_view utf16) {
  return raw(quote(utf16));
}

Writer& Writer::raw(std::string_view json) {
  beforeValue();
  out_ += json;
  return *this;
}

}  // namespace skin::json
