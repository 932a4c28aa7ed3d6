/*
 * Compares the copies of one page script kept in several locale folders, which may differ only in
 * the values of the layout table. masked splits a text into lines and rebuilds every line that
 * holds such a value from tokens, with each value shown as "...". compareScriptCopies masks each
 * copy, takes as reference the masked text most copies share, and reports for each other copy the
 * first line where it departs, naming the copies compared against. maskedLines returns the masked
 * lines alone.
 */
#include "skin/scriptcopies.h"

#include <algorithm>
#include <set>

#include "skin/html.h"
#include "skin/layout.h"

namespace skin {

namespace {

using Tok = html::TokenKind;
using Token = html::ScriptToken;

// Bounds-checked, so looking before or after the ends of the token list gives false instead of
// reading outside it.
bool is(const std::vector<Token>& t, std::size_t k, Tok kind, std::string_view text) {
  return k < t.size() && t[k].kind == kind && t[k].text == text;
}

// The globals whose array literal the layout table holds.
const std::set<std::string_view>& arrayGlobals() {
  // Built once, on first use, from layout::values(); the views refer to those values' names.
  static const std::set<std::string_view> names = [] {
    std::set<std::string_view> out;
    for (const layout::Value& v : layout::values())
      if (v.where == layout::Where::ScriptArray) out.insert(v.name);
    return out;
  }();
  return names;
}

// The token that closes the bracket at `open`, or t.size() when none does.
std::size_t matching(const std::vector<Token>& t, std::size_t open) {
  // All three bracket kinds count alike, so the match is found by depth alone; open must be an
  // opening bracket.
  int depth = 0;
  for (std::size_t k = open; k < t.size(); ++k) {
    if (t[k].kind != Tok::Punct) continue;
    const std::string& x = t[k].text;
    if (x == "[" || x == "(" || x == "{") {
      ++depth;
    } else if (x == "]" || x == ")" || x == "}") {
      if (--depth == 0) return k;
    }
  }
  return t.size();
}

// A value of the layout table: the tokens between an opening bracket and
// its match.
struct Span {
  std::size_t open;
  std::size_t close;
};

// Finds "NAME = [" for a global of the table that is not a property (no '.' before it), and
// ".SetWindowSize(". open is always k + 2, so 0 means no match. Scanning resumes after the close,
// so nothing inside a value is matched twice; an unmatched bracket gives close t.size() and ends
// the scan.
std::vector<Span> valueSpans(const std::vector<Token>& t) {
  std::vector<Span> out;
  for (std::size_t k = 0; k < t.size(); ++k) {
    std::size_t open = 0;
    if (t[k].kind == Tok::Word && arrayGlobals().count(t[k].text) &&
        !(k > 0 && is(t, k - 1, Tok::Punct, ".")) && is(t, k + 1, Tok::Punct, "=") &&
        is(t, k + 2, Tok::Punct, "["))
      open = k + 2;
    else if (is(t, k, Tok::Punct, ".") && is(t, k + 1, Tok::Word, "SetWindowSize") &&
             is(t, k + 2, Tok::Punct, "("))
      open = k + 2;
    if (!open) continue;
    out.push_back({open, matching(t, open)});
    k = out.back().close;
  }
  return out;
}

// Strings go through layout::literal; a regular expression's body is not shown.
std::string shownToken(const Token& t) {
  switch (t.kind) {
    case Tok::String:
      return layout::literal(t.text);
    case Tok::Regex:
      return "/.../";
    default:
      return t.text;
  }
}

struct Line {
  std::string text;
  bool holdsValue = false;  // written as tokens, the value masked
};

std::vector<Line> masked(std::string_view text) {
  std::vector<Line> lines;
  for (std::size_t at = 0;;) {
    const std::size_t end = text.find('\n', at);
    // A text that ends in '\n' gives an empty last line.
    lines.push_back({std::string(text.substr(at, end - at)), false});
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  const std::vector<Token> t = html::scriptTokens(text);
  const std::vector<Span> spans = valueSpans(t);
  if (spans.empty()) return lines;

  // Per token: 0 outside a value, else the number of its span.
  std::vector<std::size_t> inSpan(t.size(), 0);
  for (std::size_t s = 0; s < spans.size(); ++s) {
    // An unmatched span runs to the last token, so its line range is clamped there.
    const std::size_t last = spans[s].close < t.size() ? spans[s].close : t.size() - 1;
    for (std::size_t k = spans[s].open + 1; k < spans[s].close && k < t.size(); ++k)
      inSpan[k] = s + 1;
    // Every line from the opening bracket's to the closing one's is marked; token lines are
    // 1-based.
    for (std::size_t n = t[spans[s].open].line; n <= t[last].line && n <= lines.size(); ++n)
      lines[n - 1].holdsValue = true;
  }
  // Marked lines are rebuilt from tokens alone, so their comments and spacing drop out.
  for (Line& l : lines)
    if (l.holdsValue) l.text.clear();
  std::vector<std::size_t> lastSpan(lines.size(), 0);
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (t[k].line == 0 || t[k].line > lines.size()) continue;
    Line& l = lines[t[k].line - 1];
    if (!l.holdsValue) continue;
    std::size_t& previous = lastSpan[t[k].line - 1];
    // Runs of tokens of one span on a line collapse to one "...": "sizes = [1, 2," over "3];"
    // gives "sizes = [ ..." and "... ] ;".
    if (inSpan[k] && inSpan[k] == previous) continue;
    previous = inSpan[k];
    if (!l.text.empty()) l.text += ' ';
    l.text += inSpan[k] ? "..." : shownToken(t[k]);
  }
  return lines;
}

// A line as a message quotes it: at most about 80 characters.
std::string quoted(const std::string& line) {
  std::string_view s = line;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  std::string out;
  if (s.size() > 80) {
    // Leading blanks are dropped first; the cut steps back over UTF-8 continuation bytes so no
    // character is split.
    std::size_t cut = 80;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    out = std::string(s.substr(0, cut)) + " ...";
  } else {
    out = std::string(s);
  }
  return "\"" + out + "\"";
}

// Column (1-based, in characters) of the first byte where two lines differ.
std::size_t firstDifference(const std::string& a, const std::string& b) {
  // Counts only bytes that start a character: "é=1" against "é=2" gives column 3, since é takes
  // two bytes.
  std::size_t column = 1;
  for (std::size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
    if ((static_cast<unsigned char>(a[i]) & 0xC0) != 0x80) ++column;
  return column;
}

}  // namespace

std::vector<std::string> maskedLines(std::string_view text) {
  std::vector<std::string> out;
  for (Line& l : masked(text)) out.push_back(std::move(l.text));
  return out;
}

std::vector<ScriptCopyProblem> compareScriptCopies(const std::vector<ScriptCopy>& copies) {
  std::vector<ScriptCopyProblem> problems;
  // With fewer than two copies there is nothing to compare.
  if (copies.size() < 2) return problems;
  std::vector<std::vector<Line>> views;
  std::vector<std::vector<std::string>> texts;
  for (const ScriptCopy& c : copies) {
    views.push_back(masked(c.text));
    std::vector<std::string> t;
    for (const Line& l : views.back()) t.push_back(l.text);
    texts.push_back(std::move(t));
  }
  // The reference: the logic the most copies share, the first on a tie.
  std::size_t ref = 0, best = 0;
  // Each copy counts itself; the strict > keeps the first on a tie. Texts A, B, B give ref 1 with
  // best 2.
  for (std::size_t i = 0; i < copies.size(); ++i) {
    std::size_t same = 0;
    for (std::size_t j = 0; j < copies.size(); ++j) same += texts[j] == texts[i];
    if (same > best) best = same, ref = i;
  }
  std::string holders;
  for (std::size_t j = 0; j < copies.size(); ++j)
    if (texts[j] == texts[ref])
      holders += (holders.empty() ? "" : ", ") + std::string(copies[j].locale);
  // The wording depends on whether one copy or several share the reference.
  const std::string others = (best > 1 ? "the copies in " : "the copy in ") + holders;
  const std::string fix =
      "; a page script's copies differ only in the layout table's values (the arrays and window "
      "sizes of tools/skin/src/content/layout.cpp): make the change in every folder's copy";

  for (std::size_t i = 0; i < copies.size(); ++i) {
    // A copy equal to the reference is never reported.
    if (texts[i] == texts[ref]) continue;
    const auto& mine = views[i];
    const auto& theirs = views[ref];
    // d ends as the index of the first masked line where the copy and the reference differ.
    std::size_t d = 0;
    while (d < mine.size() && d < theirs.size() && mine[d].text == theirs[d].text) ++d;
    // Lines that hold something: a text that ends with a line end has an
    // empty line after it.
    auto count = [](const std::vector<Line>& v) {
      // masked always yields at least one line, so back() is valid.
      return v.size() - (v.back().text.empty() && !v.back().holdsValue ? 1 : 0);
    };
    const std::size_t mineLines = count(mine), theirLines = count(theirs);
    ScriptCopyProblem p{copies[i].shown, d + 1, 1, ""};
    // Both ran out of lines that hold something: they differ only in the empty line a final line
    // end leaves.
    if (d >= mineLines && d >= theirLines) {
      p.line = std::max<std::size_t>(mineLines, 1);
      p.message = mine.size() > theirs.size()
                      ? "ends with a line end, where " + others + " end without one"
                      : "ends without a line end, where " + others + " end with one";
    } else if (d >= theirLines) {
      p.message = "goes on past the end of " + others;
    } else if (d >= mineLines) {
      p.line = std::max<std::size_t>(mineLines, 1);
      p.message = "ends here, where " + others + (best > 1 ? " go" : " goes") + " on with " +
                  quoted(theirs[d].text);
    } else {
      // A column is given only when neither line is masked, since masked lines were rebuilt from
      // tokens and their columns would not match the source.
      if (!mine[d].holdsValue && !theirs[d].holdsValue)
        p.column = firstDifference(mine[d].text, theirs[d].text);
      p.message = "the logic differs from " + others + ", which " + (best > 1 ? "read" : "reads") +
                  " here " + quoted(theirs[d].text);
    }
    // The same advice about changing every folder's copy ends each message.
    p.message += fix;
    problems.push_back(std::move(p));
  }
  return problems;
}

}  // namespace skin
