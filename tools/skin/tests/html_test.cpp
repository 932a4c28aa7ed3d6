// The page, script and sheet readers behind the reference and structure rules.
#include "skin/html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin/catalogue.h"

namespace {

using skin::html::RefFrom;

// Keeps only the decoded text of each string, in the order scriptStrings returned them, so a whole
// list can be compared in one expectation while lines and flags are checked apart.
std::vector<std::string> values(const std::vector<skin::html::ScriptString>& v) {
  std::vector<std::string> out;
  for (const auto& s : v) out.push_back(s.value);
  return out;
}

// One page touches each reader path: a doctype, a comment holding markup, mixed-case tags and
// attribute names, a line break inside a start tag, entities, a valueless attribute, a
// self-closing slash, and script and style bodies ending at an end tag written in another case and
// followed by a space.
TEST(HtmlPage, ReadsTagsAttributesAndRawBlocks) {
  const char* text =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n"
      "<!-- <img src=\"commented.gif\"> -->\r\n"
      "<HTML><Body Scroll=no onLoad = 'OnLoad()'>\r\n"
      "<a id=a_menu href=\"#\"\r\n"
      "onclick=\"menu_sel(0, this)\" title=\"a &amp; b &#65;&#x42; &quot;q&quot; "
      "&bogus;\">x</a>\r\n"
      "<input type=checkbox checked name=\"chk\"/>\r\n"
      "<script type=\"text/javascript\">if (a < b) document.write(\"<img src='x.gif'>\");"
      "</SCRIPT >\r\n"
      "<style>.a { background: url(../img/a.gif); }</style>\r\n"
      "<p>1 < 2 and a lone < </p>\r\n";
  const auto page = skin::html::parsePage(text);
  ASSERT_TRUE(page.doctype);
  // The doctype keeps its text between "<!" and ">" exactly, case included, unlike tag names.
  EXPECT_EQ(*page.doctype, "DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"");

  std::vector<std::string> tags;
  for (const auto& e : page.elements) tags.push_back(e.tag);
  // Seven elements and no img: the img inside the comment, the one written inside the script
  // string and the lone "<" characters in the paragraph never become elements.
  EXPECT_EQ(tags, (std::vector<std::string>{"html", "body", "a", "input", "script", "style", "p"}));

  const auto& body = page.elements[1];
  ASSERT_EQ(body.attributes.size(), 2u);
  // Names are folded to lower case while values keep theirs; spaces around "=" and single quotes
  // are read as in onLoad = 'OnLoad()'.
  EXPECT_EQ(body.attributes[0].name, "scroll");
  EXPECT_EQ(body.attributes[0].value, "no");
  EXPECT_EQ(body.attributes[1].name, "onload");
  EXPECT_EQ(body.attributes[1].value, "OnLoad()");
  EXPECT_EQ(body.line, 3u);

  const auto& a = page.elements[2];
  ASSERT_NE(a.attribute("onclick"), nullptr);
  EXPECT_EQ(a.attribute("onclick")->line, 5u);
  EXPECT_EQ(a.attribute("id")->value, "a_menu");
  // Named entities and numeric ones in decimal and hex are decoded, while an unknown name such as
  // &bogus; is left as written.
  EXPECT_EQ(a.attribute("title")->value, "a & b AB \"q\" &bogus;");

  const auto& input = page.elements[3];
  ASSERT_NE(input.attribute("checked"), nullptr);
  // A valueless attribute is present with an empty value, so a non-null attribute() is how such a
  // flag is tested.
  EXPECT_EQ(input.attribute("checked")->value, "");
  EXPECT_EQ(input.attribute("name")->value, "chk");

  ASSERT_EQ(page.scripts.size(), 1u);
  // The script text runs from after its start tag to before the end tag, with "<" and the quoted
  // markup kept as raw text, not parsed.
  EXPECT_EQ(page.scripts[0].text, "if (a < b) document.write(\"<img src='x.gif'>\");");
  EXPECT_EQ(page.scripts[0].line, 7u);
  ASSERT_EQ(page.styles.size(), 1u);
  EXPECT_EQ(page.styles[0].line, 8u);
}

// Each cut-short or malformed input must be parsed and its references taken without a crash; only
// that the calls return is checked.
TEST(HtmlPage, SurvivesBrokenMarkup) {
  for (const char* text : {"<", "<a", "<a href=\"x", "<a href=", "<script>var a = 1;", "<!--",
                           "<!DOCTYPE", "</", "<a =x>", "<img src='a.gif' / >"}) {
    SCOPED_TRACE(text);
    auto page = skin::html::parsePage(text);
    skin::html::pageReferences(page);
  }
  // "</scriptx>" does not end the script, since the name must stop there, so the string stays
  // script text and reading goes on to the unquoted img src after the real end tag.
  auto page = skin::html::parsePage("<script>var a = '</scriptx>';</script><img src=b.gif>");
  ASSERT_EQ(page.scripts.size(), 1u);
  EXPECT_EQ(page.scripts[0].text, "var a = '</scriptx>';");
  EXPECT_EQ(page.elements.back().attribute("src")->value, "b.gif");
}

// Literals inside line and block comments, regular expression literals and the markup comments
// "<!--" and a leading "-->" are skipped; "/" after a value such as 4 or (n) is division, while
// "/" after "=" or "(" opens a regular expression.
TEST(ScriptStrings, ReadsLiteralsOutsideCommentsAndRegularExpressions) {
  const char* js =
      "// \"comment.gif\"\n"
      "/* 'block\n comment.gif' */ var a = 'one.gif';\n"
      "var b = \"two \\\"quoted\\\" \\x41\\u0042\\\n"
      "continued\";\n"
      "var re = /[\"']/g, n = 4 / 2, m = (n) / 2 / 1, s = 'three';\n"
      "if (/^\\d+\\/'$/.test(x)) y = \"four\";\n"
      "<!-- 'markup comment.gif'\n"
      "  --> 'markup comment end.gif'\n"
      "var z = 'unclosed\n"
      "var w = x-->1 ? 'five' : '';\n";
  const auto strings = skin::html::scriptStrings(js);
  // The second value shows escapes decoded and the backslash-newline continuation dropped; the
  // unclosed string ends at its line and is still returned, and "x-->1" is read as an expression,
  // so 'five' and '' count.
  EXPECT_EQ(values(strings), (std::vector<std::string>{"one.gif", "two \"quoted\" ABcontinued",
                                                       "three", "four", "unclosed", "five", ""}));
  ASSERT_EQ(strings.size(), 7u);
  EXPECT_EQ(strings[0].line, 3u);
  EXPECT_EQ(strings[1].line, 4u);
  EXPECT_EQ(strings[2].line, 6u);
  EXPECT_EQ(strings[3].line, 7u);
  EXPECT_FALSE(strings[4].terminated);
  EXPECT_EQ(strings[5].line, 11u);
  for (std::size_t k : {0u, 1u, 2u, 3u, 5u}) EXPECT_TRUE(strings[k].terminated) << k;
}

TEST(ScriptStrings, ALineContinuationCountsTheLinesTheTextHas) {
  // Lines are counted at LF: a continuation with CR LF or LF ends a line, a
  // lone CR (whitespace elsewhere in a script) does not, so that no token
  // stands on a line past the text's last.
  struct Case {
    const char* js;
    std::size_t line;  // of the word after the string
  } cases[] = {
      {"'a\\\r\nb'; x", 2},    {"'a\\\nb'; x", 2},         {"'a\\\rb'; x", 1},
      {"'a\\\r\\\rb'\n x", 2}, {"'a\\\r\n\\\r\nb'; x", 3},
  };
  for (const Case& c : cases) {
    const auto tokens = skin::html::scriptTokens(c.js, 1);
    ASSERT_FALSE(tokens.empty()) << c.js;
    EXPECT_EQ(tokens.back().text, "x") << c.js;
    EXPECT_EQ(tokens.back().line, c.line) << c.js;
  }
}

// joined marks a string that a "+" links to another operand on either side, even across a line
// break: both parts of 'img/btn' + n + '_on.gif' and of the split pair are joined, 'img/whole.gif'
// alone is not, and 'y.gif' after "x ++" counts as joined.
TEST(ScriptStrings, MarksPartsOfNamesBuiltAtRunTime) {
  const auto strings = skin::html::scriptStrings(
      "a.src = 'img/btn' + n + '_on.gif'; b = 'img/whole.gif'; c = x ++ 'y.gif';\n"
      "d = 'img/' +\n  'split.gif';");
  std::vector<bool> joined;
  for (const auto& s : strings) joined.push_back(s.joined);
  EXPECT_EQ(joined, (std::vector<bool>{true, true, false, true, true, true}));
}

// Ignored here: url() inside a comment or a quoted string, and myurl(). URL matches in any case,
// quotes and inner spaces are stripped, and @import takes a bare string. The second argument is
// the line of the first character, so the second line reports 11.
TEST(Sheets, UrlsAndImportsOutsideCommentsAndStrings) {
  const auto urls = skin::html::sheetUrls(
      "/* url(no.gif) */ .a { font-family: \"url(no)\"; background: url( 'a.gif' ) }\n"
      "@import \"b.css\"; .b { x: myurl(no.gif); y: URL(c.gif) }\n",
      10);
  ASSERT_EQ(urls.size(), 3u);
  EXPECT_EQ(urls[0].ref, "a.gif");
  EXPECT_EQ(urls[0].line, 10u);
  EXPECT_EQ(urls[1].ref, "b.css");
  EXPECT_EQ(urls[2].ref, "c.gif");
  EXPECT_EQ(urls[2].line, 11u);
}

// References come in document order, each tagged with how it was found: an attribute holding a
// path, a script string naming a file (event handlers and javascript: hrefs included), or a url()
// in a style attribute. setupImage is split at ";" and its empty tail dropped, and anchors such as
// "#" and "#top" give nothing.
TEST(HtmlReferences, WhatAPageNames) {
  const char* text =
      "<link rel=\"stylesheet\" href=\"style/style.css\">\n"
      "<script src=\"js/common.js\"></script>\n"
      "<a href=\"#\" onclick=\"OnHelp()\"><img src=\"img/btn_help.gif\"\n"
      "  onmouseover=\"this.src='img/btn_help_on.gif'\" "
      "onmouseout=\"this.src='IMG/BTN_HELP.GIF'\"></a>\n"
      "<select setupImage=\"img/select_arrow.gif; img/second.gif; \"></select>\n"
      "<div style=\"background: url(img/bg.gif)\"></div><td background=\"img/td.gif\">\n"
      "<div><script>var g_appadd_page = \"appadd.htm\"; var t = \"Kestrix\";</script></div>\n"
      "<a href=\"javascript:go('netview.htm')\">x</a><a href=\"#top\">top</a>\n"
      "<iframe name=\"frm_view\" src=\"about:blank\"></iframe>\n";
  const auto refs = skin::html::pageReferences(std::string_view(text));
  struct Want {
    const char* ref;
    std::size_t line;
    RefFrom from;
    const char* attribute;
  };
  const Want want[] = {
      {"style/style.css", 1, RefFrom::Attribute, "href"},
      {"js/common.js", 2, RefFrom::Attribute, "src"},
      {"img/btn_help.gif", 3, RefFrom::Attribute, "src"},
      {"img/btn_help_on.gif", 4, RefFrom::Script, ""},
      {"IMG/BTN_HELP.GIF", 4, RefFrom::Script, ""},
      {"img/select_arrow.gif", 5, RefFrom::Attribute, "setupImage"},
      {"img/second.gif", 5, RefFrom::Attribute, "setupImage"},
      {"img/bg.gif", 6, RefFrom::Sheet, ""},
      {"img/td.gif", 6, RefFrom::Attribute, "background"},
      {"appadd.htm", 7, RefFrom::Script, ""},
      {"netview.htm", 8, RefFrom::Script, ""},
      {"about:blank", 9, RefFrom::Attribute, "src"},
  };
  ASSERT_EQ(refs.size(), std::size(want));
  // References are compared by position, so the order above is part of what is checked.
  for (std::size_t k = 0; k < refs.size(); ++k) {
    SCOPED_TRACE(want[k].ref);
    EXPECT_EQ(refs[k].ref, want[k].ref);
    EXPECT_EQ(refs[k].line, want[k].line);
    EXPECT_EQ(refs[k].from, want[k].from);
    EXPECT_EQ(refs[k].attribute, want[k].attribute);
  }
  // The last reference also records the tag it came from.
  EXPECT_EQ(refs.back().tag, "iframe");
}

// A string counts only when the whole of it is a name ending in one of the extensions shown, in
// either case; ".html", a trailing space, a query, an extension without its dot and the empty
// string are refused, while ".gif" alone passes.
TEST(HtmlReferences, OnlyScriptStringsThatNameAFileCount) {
  for (const char* s : {"a.htm", "js/x.JS", "style/s.css", "IMG/A.GIF", ".gif"})
    EXPECT_TRUE(skin::html::namesFile(s)) << s;
  for (const char* s : {"[main.js - OnLevelChange] ", "a.html", "a.gif ", "a.gif?x", "gif", ""})
    EXPECT_FALSE(skin::html::namesFile(s)) << s;
}

}  // namespace

// The page tokenizer and the catalogue reader read a string's escapes the
// same way (html::decodeScriptEscape), as the script engine does: octal
// escapes, \0, surrogate pairs written as two \u escapes.
TEST(ScriptStrings, EscapesReadAsTheCatalogueReadsThem) {
  const struct {
    const char* literal;
    // value is a std::string so a case can hold NUL bytes; the \0 case is built with an explicit
    // length of 5, since a char pointer would stop at its first NUL. There 8 is no octal digit, so
    // \08 reads as \0 and then "8".
    std::string value;
  } cases[] = {
      {R"("tab\there")", "tab\there"},
      {R"("\x41\u0042\103")", "ABC"},  // hex, \u, octal
      {R"("\101\0\7\08")", std::string("A\0\a\0"
                                       "8",
                                       5)},       // \0, short octal
      {R"("\377\400")", "\xc3\xbf \x30"},         // at most \377
      {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},  // a pair joined
      {R"("\ud83dx")", "\xef\xbf\xbdx"},          // a lone surrogate
      {R"("\q\'\"\\")", "q'\"\\"},                // itself
      {"\"\\\xc3\xb3\"", "\xc3\xb3"},             // a whole UTF-8 sequence
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.literal);
    // Both readers get the same statement, the catalogue reader's ending in a newline, so a
    // difference in the decoded value can come only from escape reading.
    const auto strings = skin::html::scriptStrings(std::string("var X = ") + c.literal + ";");
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0].value, c.value);
    const auto parsed = skin::parseCatalogue(std::string("var X = ") + c.literal + ";\n");
    // An empty error means the catalogue accepted the statement, which must then hold one variable
    // whose value is a one-string list equal to what the page reader decoded.
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.vars.size(), 1u);
    EXPECT_EQ(parsed.vars[0].value.strings, std::vector<std::string>{c.value});
  }
  // A \x or \u without its digits: the page reads the letter, the catalogue
  // refuses it.
  EXPECT_EQ(values(skin::html::scriptStrings(R"(a = "\xg\u12";)")),
            std::vector<std::string>{"xgu12"});
  // Each bad escape is tried alone in its own file, so each error text is tied to one escape.
  EXPECT_EQ(skin::parseCatalogue("var X = \"\\xg\";\n").error, "bad \\x escape");
  EXPECT_EQ(skin::parseCatalogue("var X = \"\\u12\";\n").error, "bad \\u escape");
}
