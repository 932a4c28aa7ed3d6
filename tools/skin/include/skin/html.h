// Reading pages, scripts and style sheets far enough to find what they name:
// the elements and attributes of a page, the string literals of a script and
// the url() of a sheet. These are small tokenizers for the module's own
// files, not full parsers: they never fail, and what they cannot make sense
// of is passed over as text. All positions are 1-based line numbers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skin::html {

// ---- Pages -------------------------------------------------------------

struct Attribute {
  std::string name;   // lower case
  std::string value;  // character references ("&amp;", "&#39;") decoded
  std::size_t line = 0;
};

// A start tag, with its attributes in the order written.
struct Element {
  std::string tag;  // lower case
  std::vector<Attribute> attributes;
  std::size_t line = 0;
  std::size_t end = 0;  // byte offset just past the tag's closing '>' (or the text's end)

  // The first attribute of that (lower-case) name, or nullptr.
  const Attribute* attribute(std::string_view name) const;
};

// The text of a script or style element.
struct Block {
  std::string text;
  std::size_t line = 0;  // of the block's first character
};

struct Page {
  // The document type declaration's text between "<!" and ">" ("DOCTYPE
  // HTML PUBLIC ..."), when the page has one.
  std::optional<std::string> doctype;
  std::vector<Element> elements;  // start tags in document order
  std::vector<Block> scripts;     // contents of script elements, in order
  std::vector<Block> styles;      // contents of style elements, in order
};

// Comments are skipped; the contents of script and style elements are
// taken raw up to their end tag.
Page parsePage(std::string_view text);

// ---- The character set declaration ---------------------------------------

// The first bytes of a page, in which a browser looks for its character set
// declaration before it reads on.
inline constexpr std::size_t kCharsetPrescanBytes = 1024;

// Whether an element declares the page's character set: a meta element with
// a charset attribute, or with http-equiv "Content-Type" (any case, blanks
// around it).
bool declaresCharset(const Element& e);

// The byte offset just past the first declaration of the page (as
// parsePage reads it), or nullopt when it has none.
std::optional<std::size_t> charsetDeclarationEnd(std::string_view page);

// ---- Scripts -----------------------------------------------------------

struct ScriptString {
  std::string value;  // escapes decoded
  std::size_t line = 0;
  bool terminated = true;  // false: the line ended before the closing quote
  // Next to a '+' on either side: a part of a value built at run time.
  bool joined = false;
};

// A script read as tokens, far enough to find its literals: comments
// (including the markup comment marks that engines read as line comments)
// are skipped, and a '/' starts a regular expression where a value may
// stand rather than a division.
enum class TokenKind {
  Word,    // a name or keyword
  Number,  // starts with a digit: "42", "1.5", "0x1F"
  String,  // a string literal; text is its value, escapes decoded
  Regex,   // a regular expression literal; text is empty
  Punct,   // one other character; text is that character
};

struct ScriptToken {
  TokenKind kind = TokenKind::Punct;
  std::string text;
  std::size_t line = 0;
  bool terminated = true;  // String: false when the line ended before the closing quote
};

std::vector<ScriptToken> scriptTokens(std::string_view js, std::size_t firstLine = 1);

// One escape of a script string literal as the script engine reads it (the
// page tokenizer and the catalogue reader both read escapes here): `s` holds
// what follows the backslash. \n \t \r \b \f \v; \0 to \377 in octal (up
// to three digits); \xHH; \uHHHH, two of them joined when they make a
// surrogate pair, a lone surrogate read as U+FFFD; any other character (its
// whole UTF-8 sequence) stands for itself. Appends the value to `out` and
// returns how many bytes of `s` the escape takes, or 0 for a \x or \u
// without its hex digits (`out` unchanged). A line continuation (a
// backslash before a line end) is the caller's, which counts lines.
std::size_t decodeScriptEscape(std::string_view s, std::string& out);

// Every string literal outside comments and regular expressions, in order.
std::vector<ScriptString> scriptStrings(std::string_view js, std::size_t firstLine = 1);
// The same of a script already read as tokens.
std::vector<ScriptString> scriptStrings(const std::vector<ScriptToken>& tokens);

// ---- Style sheets ------------------------------------------------------

struct SheetUrl {
  std::string ref;  // the argument, quotes and surrounding blanks removed
  std::size_t line = 0;
  bool terminated = true;
};

// Every url(...) and @import "..." outside comments, in order. A url()
// argument may be quoted with ' or " or bare; a bare one ends at the first
// ')' or blank.
std::vector<SheetUrl> sheetUrls(std::string_view css, std::size_t firstLine = 1);

// ---- References --------------------------------------------------------

enum class RefFrom {
  Attribute,  // src, href, background... of an element
  Sheet,      // url() or @import of a sheet, a style element or a style attribute
  Script,     // a string literal of a script or of a handler attribute
};

struct Reference {
  std::string ref;  // as written
  std::size_t line = 0;
  RefFrom from = RefFrom::Attribute;
  std::string attribute;  // Attribute: its name as usually written ("src", "setupImage")
  std::string tag;        // Attribute: the element's tag
  bool terminated = true;
  bool joined = false;  // Script: part of a name built at run time
};

// A string of a script names a file when it ends in ".htm", ".js", ".css"
// or ".gif" (in any case); other strings are not references.
bool namesFile(std::string_view s);

// What a page names: src, href, background, lowsrc and dynsrc attributes,
// each name of a setupImage attribute (a list separated by ';'), the
// url()s of its style elements and style attributes, and the file names
// among the strings of its inline scripts, its handler attributes (on...)
// and its javascript: addresses (which are no references themselves).
// A reference of the page's own document ("#", "#top") is left out.
std::vector<Reference> pageReferences(std::string_view page);
std::vector<Reference> pageReferences(const Page& page);

// The file names among a script's strings.
std::vector<Reference> scriptReferences(std::string_view js);
// The same of a script already read as tokens (scriptTokens(js, 1)).
std::vector<Reference> scriptReferences(const std::vector<ScriptToken>& tokens);

// The url()s and @imports of a sheet.
std::vector<Reference> sheetReferences(std::string_view css);

}  // namespace skin::html
