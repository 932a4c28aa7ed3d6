// The copies of a page script that several locale folders hold in versions of
// their own (inventory::differsOnlyInLayout: JS/MAIN.JS, JS/SECVIEW.JS,
// JS/APPADD.JS) are one logic with the layout table's values filled in per
// folder. This compares the copies with those values masked, so that a
// change made to one folder's copy alone is found where it was made.
//
// A value is masked where the layout table reads it (skin/layout.h): the
// array literal of `NAME = [...]` for every global the table names, and the
// arguments of every `.SetWindowSize(...)`. Every other line must be the same
// text in every copy, blanks and comments included; a line that holds a
// masked value is compared token by token, the value left out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace skin {

struct ScriptCopy {
  std::string_view locale;  // "JP_JP"
  std::string shown;        // the source as it is named to people: "src/JP_JP/JS/MAIN.JS"
  std::string_view text;    // the source: UTF-8, LF line ends
};

struct ScriptCopyProblem {
  std::string shown;  // the copy that departs from the others
  std::size_t line = 0;
  std::size_t column = 0;
  std::string message;
};

// The script as compared: one string per line of `text`, a line holding a
// masked value written as its tokens with the value as "...".
std::vector<std::string> maskedLines(std::string_view text);

// Compares the copies of one script (given in locale order). The logic most
// copies share (on a tie, that of the first of them) is the reference; each
// copy that departs from it gets one problem at its first line that does.
// Empty when every copy has the same logic (or there are fewer than two).
std::vector<ScriptCopyProblem> compareScriptCopies(const std::vector<ScriptCopy>& copies);

}  // namespace skin
