// The message catalogues (JS/STRING.JS of every locale folder and the two
// JP_JP variants): a reader for the one statement form they use,
// `var NAME = value;`, and the names and values every catalogue must define.
//
// The reader is purpose-built, not a script engine: it knows comments,
// numbers (decimal, hex, and the leading-zero literals the old engine reads
// as octal), strings in either quote with their escapes, and arrays of
// strings, written as `[...]` or `new Array(...)`. Anything else stops it
// with a message naming the line.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skin {

struct CatalogueValue {
  enum class Kind { Number, String, Strings };
  Kind kind = Kind::Number;
  double number = 0;                 // Number
  std::string literal;               // Number: as written ("00000004", "0x32A1E508")
  std::vector<std::string> strings;  // String: one entry; Strings: every entry (UTF-8)
  bool multiline = false;            // some string holds a line break or a line continuation
  bool operator==(const CatalogueValue&) const = default;
};

struct CatalogueVar {
  std::string name;
  std::size_t line = 0;  // 1-based line of the name
  CatalogueValue value;
};

struct CatalogueParse {
  std::vector<CatalogueVar> vars;  // in file order, up to the first error
  std::string error;               // empty when the whole text was read
  std::size_t errorLine = 0;
};

// Reads a catalogue's text (UTF-8, as decoded from its character set).
CatalogueParse parseCatalogue(std::string_view text);

// One variable every catalogue defines, in file order.
struct CatalogueSlot {
  const char* name;
  CatalogueValue::Kind kind;
  double value;         // Number: the value every locale shares
  std::size_t entries;  // Strings: how many entries
};
std::span<const CatalogueSlot> catalogueLayout();

// The resources that hold a catalogue, in the order verify reads them.
std::span<const char* const> catalogueResources();

// Everything wrong with a catalogue measured against catalogueLayout(), one
// message per fault: a syntax error; a name defined twice, unknown or
// missing; a name out of order; a value of the wrong kind or number; an
// array with the wrong number of entries; a message that is empty or not a
// single line.
std::vector<std::string> checkCatalogue(const CatalogueParse& parsed);

}  // namespace skin
