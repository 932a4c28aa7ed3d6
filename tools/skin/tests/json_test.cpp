// The JSON writer (skin/json.h): one escaping for every output, commas and
// layouts placed by the writer; its output read back by a parser we did not
// write.
#include "skin/json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

using Json = nlohmann::json;
using Layout = skin::json::Writer::Layout;

TEST(JsonWriter, QuotesOneWayAndAlwaysWritesValidJson) {
  struct Case {
    std::string in, quoted, decoded;
  } cases[] = {
      {"EN_US/MAIN.HTM", R"("EN_US/MAIN.HTM")", "EN_US/MAIN.HTM"},
      {"Q\"\\\t\r\n\b\f", R"("Q\"\\\t\r\n\b\f")", "Q\"\\\t\r\n\b\f"},
      {std::string("\x1b]0;\x07\0", 6), R"("\u001b]0;\u0007\u0000")",
       std::string("\x1b]0;\x07\0", 6)},
      {"\x7f\xc2\x85\xe2\x80\xae"
       "x",
       R"("\u007f\u0085\u202ex")",
       "\x7f\xc2\x85\xe2\x80\xae"
       "x"},  // DEL, C1, an override
      {"Configuraci\xc3\xb3n \xed\x95\x9c \xf0\x9f\x98\x80",
       "\"Configuraci\xc3\xb3n \xed\x95\x9c \xf0\x9f\x98\x80\"",
       "Configuraci\xc3\xb3n \xed\x95\x9c \xf0\x9f\x98\x80"},
      {"a\xff"
       "b\xed\xa0\x80",
       R"("a\ufffdb\ufffd\ufffd\ufffd")",
       "a\xef\xbf\xbd"
       "b\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // not UTF-8, an encoded surrogate
  };
  for (const Case& c : cases) {
    const std::string q = skin::json::quote(c.in);
    EXPECT_EQ(q, c.quoted) << c.in;
    EXPECT_EQ(Json::parse(q).get<std::string>(), c.decoded) << q;
  }
  // UTF-16: a pair is its character, an unpaired surrogate its escape.
  const std::u16string name = {u'A', 0xD83D, 0xDE00, u'B', 0xD800};
  EXPECT_EQ(skin::json::quote(name),
            "\"A\xf0\x9f\x98\x80"
            "B\\ud800\"");
}

TEST(JsonWriter, PlacesCommasAndLaysOutLines) {
  skin::json::Writer w;
  w.beginObject().key("n").number(-3).key("u").number(std::uint32_t(4277077181));
  w.key("b").boolean(true).key("z").null().key("raw").raw("[504,450]");
  w.key("a").beginArray().beginArray().number(1).number(2).endArray().beginArray().endArray();
  w.endArray().key("o").beginObject().endObject().endObject();
  EXPECT_EQ(w.text(),
            R"({"n":-3,"u":4277077181,"b":true,"z":null,"raw":[504,450],"a":[[1,2],[]],"o":{}})");
  EXPECT_TRUE(Json::parse(w.text()).is_object());

  // Lines: an element a line, nested containers indented; an empty one stays [].
  skin::json::Writer lines;
  lines.beginObject(Layout::Lines).key("list").beginArray(Layout::Lines);
  lines.beginObject().key("part").string("x").endObject().number(2).endArray();
  lines.key("empty").beginArray(Layout::Lines).endArray();
  lines.key("small").beginObject().key("k").number(1).endObject().endObject();
  EXPECT_EQ(lines.text(),
            "{\n"
            "  \"list\": [\n"
            "    {\"part\":\"x\"},\n"
            "    2\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"small\": {\"k\":1}\n"
            "}");
  EXPECT_EQ(Json::parse(lines.text())["list"][0]["part"], "x");
}
