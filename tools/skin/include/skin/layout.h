// The layout values each locale folder must hold that can be read from a
// page's markup and scripts: the window size a page asks the host for, the
// column widths it hands over with its lists, and the per-locale values of
// page scripts (the main window's tab classes, the security level page's
// margins). One table, page by page; the layout_values verify rule checks a
// module against it and `skin inventory --json` carries it.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "skin/inventory.h"

namespace skin::layout {

// Where a value stands.
enum class Where {
  // The arguments of the page's `.SetWindowSize(width, height)` call, in any
  // script the page loads or holds inline.
  WindowSize,
  // An array assigned to a global (`var NAME = [...]`), in any script the
  // page loads or holds inline.
  ScriptArray,
  // An attribute of the element whose name or id is NAME.
  Attribute,
  // A property of the style attribute of the element whose id is NAME.
  Style,
};

struct Value {
  std::string_view page;  // below the locale folder: "MAIN.HTM"
  std::string_view what;  // for people: "window size"
  Where where;
  std::string_view name;       // the global or the element; "" for WindowSize
  std::string_view attribute;  // Attribute: its name; Style: the property
  // Per locale, in inventory::kLocales order, as a literal that is both
  // script and JSON: "[504, 450]", "[\"57px\", \"26px\", \"42px\"]", "280",
  // "\"42px\"". "null" for a page that must not have the value at all (a
  // tab page asks for no window size).
  std::array<std::string_view, inventory::kLocaleCount> wanted;
};

// Every value, in page order.
std::span<const Value> values();

// How a Where is named in findings and in JSON: "SetWindowSize", "array",
// "attribute", "style".
std::string_view whereName(Where w);

// The table as JSON (one line): an array of
//   {"page":"MAIN.HTM","what":"window size","where":"SetWindowSize","name":"",
//    "attribute":"","values":{"EN_US":[504,450],...}}
std::string toJson();

// A script or attribute value written in the table's literal form: numbers
// as decimal integers, strings in double quotes, arrays as "[a, b]".
std::string literal(long long number);
std::string literal(std::string_view text);

}  // namespace skin::layout
