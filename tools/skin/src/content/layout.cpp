#include "skin/layout.h"

#include <cstdio>

#include "skin/json.h"

namespace skin::layout {

namespace {

using Locales = std::array<std::string_view, inventory::kLocaleCount>;

constexpr Locales same(std::string_view v) {
  return {v, v, v, v, v};
}
// In inventory::kLocales order: EN_US, ES_LA, JP_JP, KO_KR, PT_BR.
constexpr Locales per(std::string_view en, std::string_view es, std::string_view jp,
                      std::string_view ko, std::string_view pt) {
  return {en, es, jp, ko, pt};
}

constexpr std::string_view kNone = "null";

// Tab pages and the log list run inside a window the host sized for
// another page: they ask for no size of their own.
constexpr Value noWindow(std::string_view page) {
  return {page, "window size", Where::WindowSize, "", "", same(kNone)};
}
constexpr Value window(std::string_view page, Locales size) {
  return {page, "window size", Where::WindowSize, "", "", size};
}
constexpr Value columns(std::string_view page, std::string_view what, std::string_view global,
                        std::string_view widths) {
  return {page, what, Where::ScriptArray, global, "", same(widths)};
}

// The main window's tab classes, tab 0 to 4: what the script gives a tab's
// anchor when it is selected and when another is.
constexpr std::string_view kSelectedLatin =
    R"(["tab82 selected1", "tab82 selected1", "tab82 selected1", "selected2", "tab82 selected1"])";
constexpr std::string_view kSelectedEs =
    R"(["tab82 selected2", "selected1", "selected1", "selected3", "tab82 selected2"])";
constexpr std::string_view kSelectedPt =
    R"(["selected2", "selected1", "selected3", "selected3", "selected2"])";
constexpr std::string_view kSelectedCjk =
    R"(["tab96 selected1", "tab96 selected1", "selected2", "selected2", "selected2"])";
constexpr std::string_view kDeselectedLatin = R"(["tab82", "tab82", "tab82", "tab113", "tab82"])";
constexpr std::string_view kDeselectedCjk = R"(["tab96", "tab96", "", "", ""])";

// The security level page's allow box: its top margin at High, Medium and
// Low (set by the script), and before a level is applied (the markup).
constexpr std::string_view kAllowEn = R"(["57px", "26px", "42px"])";
constexpr std::string_view kAllowEs = R"(["57px", "11px", "42px"])";
constexpr std::string_view kAllowCjk = R"(["18px", "18px", "34px"])";

const Value kValues[] = {
    // Main window.
    window("MAIN.HTM", per("[504, 450]", "[504, 450]", "[504, 457]", "[504, 450]", "[504, 450]")),
    {"MAIN.HTM", "inner frame width", Where::Attribute, "frm_view", "width", same("432")},
    {"MAIN.HTM", "inner frame height", Where::Attribute, "frm_view", "height",
     per("280", "280", "295", "280", "280")},
    {"MAIN.HTM", "tab classes when selected", Where::ScriptArray, "g_menuon", "",
     per(kSelectedLatin, kSelectedEs, kSelectedCjk, kSelectedCjk, kSelectedPt)},
    {"MAIN.HTM", "tab classes when not selected", Where::ScriptArray, "g_menuoff", "",
     per(kDeselectedLatin, kDeselectedLatin, kDeselectedCjk, kDeselectedCjk, kDeselectedLatin)},

    // Program rules and their dialogs.
    noWindow("APPVIEW.HTM"),
    columns("APPVIEW.HTM", "program list column widths", "g_applist_widths", "[230, 200]"),
    window("APPADD.HTM", per("[420, 325]", "[420, 325]", "[420, 324]", "[420, 325]", "[420, 325]")),
    columns("APPADD.HTM", "installed program list column widths", "g_appaddlist_widths", "[338]"),
    window("APPEDIT.HTM", same("[420, 276]")),

    // Network rules and their dialogs.
    noWindow("NETVIEW.HTM"),
    columns("NETVIEW.HTM", "port list column widths", "g_portlist_widths", "[115, 115, 120]"),
    columns("NETVIEW.HTM", "IP list column widths", "g_iplist_widths", "[230, 200]"),
    window("NETADDPORT.HTM", same("[325, 174]")),
    window("NETADDIP.HTM", same("[325, 225]")),

    // Sharing rules and their dialog.
    noWindow("SHAVIEW.HTM"),
    columns("SHAVIEW.HTM", "sharing rule list column widths", "g_sharelist_widths", "[160, 270]"),
    columns("SHAVIEW.HTM", "shared folder list column widths", "g_folderlist_widths", "[160, 270]"),
    window("SHAADD.HTM", same("[325, 146]")),

    // Intrusion prevention.
    noWindow("IPSVIEW.HTM"),
    columns("IPSVIEW.HTM", "intrusion prevention list column widths", "g_ipslist_widths",
            "[70, 80, 80, 200]"),

    // Security level.
    noWindow("SECVIEW.HTM"),
    {"SECVIEW.HTM", "allow box top margin at High, Medium, Low", Where::ScriptArray,
     "g_allow_margin", "", per(kAllowEn, kAllowEs, kAllowCjk, kAllowCjk, kAllowEn)},
    {"SECVIEW.HTM", "allow box top margin before a level is applied", Where::Style, "div_allow",
     "margin-top", per(R"("42px")", R"("32px")", R"("0px")", R"("0px")", R"("32px")")},

    // Logs.
    noWindow("LOGVIEW.HTM"),
    columns("LOGVIEW.HTM", "log list column widths", "g_loglist_widths",
            "[70, 100, 90, 100, 100, 50, 50]"),
    window("LOGDETAIL.HTM", same("[420, 374]")),
    window("LOGCONFIG.HTM", same("[325, 186]")),
};

// The literals of the table hold no blank outside their strings but the one
// after each comma; JSON needs none.
std::string compact(std::string_view literal) {
  std::string out;
  bool inString = false;
  for (std::size_t i = 0; i < literal.size(); ++i) {
    const char c = literal[i];
    if (inString) {
      out += c;
      if (c == '\\' && i + 1 < literal.size())
        out += literal[++i];
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') inString = true;
    if (c != ' ') out += c;
  }
  return out;
}

}  // namespace

std::span<const Value> values() {
  return kValues;
}

std::string_view whereName(Where w) {
  switch (w) {
    case Where::WindowSize:
      return "SetWindowSize";
    case Where::ScriptArray:
      return "array";
    case Where::Attribute:
      return "attribute";
    case Where::Style:
      return "style";
  }
  return "";
}

std::string literal(long long number) {
  return std::to_string(number);
}

std::string literal(std::string_view text) {
  return json::quote(text);
}

std::string toJson() {
  // The table's values are literals JSON reads as they stand.
  json::Writer w;
  w.beginArray();
  for (const Value& v : kValues) {
    w.beginObject()
        .key("page")
        .string(v.page)
        .key("what")
        .string(v.what)
        .key("where")
        .string(whereName(v.where))
        .key("name")
        .string(v.name)
        .key("attribute")
        .string(v.attribute)
        .key("values")
        .beginObject();
    for (std::size_t li = 0; li < inventory::kLocaleCount; ++li)
      w.key(inventory::kLocales[li]).raw(compact(v.wanted[li]));
    w.endObject().endObject();
  }
  return w.endArray().take();
}

}  // namespace skin::layout
