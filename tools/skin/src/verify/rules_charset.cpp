// Rules on character sets: every text resource decodes in its locale's set
// (text_charset), and every page declares that set (page_charset).
//
// The character set every page declares. The engine reads a page, and every
// script and sheet it loads without naming a set, in the set the page
// declares; so each page of a folder must declare the name the inventory
// gives that folder (inventory::declaredCharset), once, in a meta element of
// its head that states the content type, within the first 1024 bytes (the
// part of the page in which the engine looks for it before reading on).
#include <string>
#include <string_view>
#include <vector>

#include "rules_util.h"
#include "skin/charset.h"
#include "skin/html.h"
#include "skin/inventory.h"
#include "skin/text.h"
#include "skin/verify.h"

namespace skin {

namespace {

constexpr std::size_t kPrescan = html::kCharsetPrescanBytes;

std::string lowered(std::string_view s) {
  return lowerAscii(std::string(s));
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Elements that may stand in a head; anything else ends it.
bool headElement(std::string_view tag) {
  for (std::string_view t : {"html", "head", "meta", "title", "link", "base", "style", "script"})
    if (tag == t) return true;
  return false;
}

}  // namespace

SKIN_RULE(page_charset,
          "every page declares its folder's character set once, in its head's content type") {
  for (const Resource& r : ctx.module.resources()) {
    if (!ruleutil::isHtml(r) || !r.name->named) continue;
    const std::string name = r.name->str();
    if (ruleutil::extension(name) != ".HTM") continue;
    const auto split = inventory::splitName(name);
    if (!split) continue;  // outside the locale folders: name_form reports it
    const std::string_view want = inventory::declaredCharset(split->locale);
    const std::string wantContent = "text/html; charset=" + std::string(want);
    const std::string folder(inventory::kLocales[split->locale]);

    // Names and attribute values up to the declaration are ASCII in every
    // set, so the bytes are read as they are and offsets are byte offsets.
    auto bytes = r.bytes();
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const html::Page page = html::parsePage(raw);

    std::vector<const html::Element*> found;
    bool inHead = true;
    std::vector<bool> outside;
    for (const html::Element& e : page.elements) {
      if (!headElement(e.tag)) inHead = false;
      if (!html::declaresCharset(e)) continue;
      found.push_back(&e);
      outside.push_back(!inHead);
    }

    const std::string form = "<meta http-equiv=\"Content-Type\" content=\"" + wantContent + "\">";
    if (found.empty()) {
      ctx.report(name, "declares no character set: its head needs " + form);
      continue;
    }
    if (found.size() > 1) {
      std::string lines;
      for (const html::Element* e : found)
        lines += (lines.empty() ? "" : ", ") + std::to_string(e->line);
      ctx.report(name, "declares its character set more than once (lines " + lines +
                           "): once only, as " + form);
    }
    for (std::size_t k = 0; k < found.size(); ++k) {
      const html::Element& e = *found[k];
      const std::string at = "line " + std::to_string(e.line) + ": ";
      if (const html::Attribute* cs = e.attribute("charset")) {
        ctx.report(name, at + "names the set in a charset attribute (\"" + displayText(cs->value) +
                             "\"); the pages state it in the content type: " + form);
        continue;
      }
      const html::Attribute* content = e.attribute("content");
      const std::string value = content ? content->value : "";
      // "text/html; charset=NAME": the type and the name are read without
      // regard to case, as the engine reads them.
      const std::string lower = lowered(value);
      const std::size_t semi = lower.find(';');
      const std::string_view type = trimmed(std::string_view(lower).substr(0, semi));
      std::string_view rest = semi == std::string::npos
                                  ? std::string_view{}
                                  : trimmed(std::string_view(lower).substr(semi + 1));
      const bool named = rest.starts_with("charset=");
      const std::string_view declared = named ? trimmed(rest.substr(8)) : std::string_view{};
      if (type != "text/html" || !named || declared.empty()) {
        ctx.report(name,
                   at + "content \"" + displayText(value) + "\" is not \"" + wantContent + "\"");
      } else if (declared != want) {
        ctx.report(name, at + "declares " + std::string(declared) + ", but " + folder +
                             " pages declare " + std::string(want) + " (\"" + wantContent + "\")");
      }
      if (outside[k]) ctx.report(name, at + "the declaration stands outside the page's head");
      if (e.end > kPrescan)
        ctx.report(name, at + "the declaration ends at byte " + std::to_string(e.end) +
                             ", past the first " + std::to_string(kPrescan) +
                             " bytes in which the engine looks for it");
    }
  }
}

SKIN_RULE(text_charset, "every text resource decodes in its locale's character set") {
  for (const Resource& r : ctx.module.resources()) {
    if (!ruleutil::isHtml(r) || !r.name->named) continue;
    const std::string name = r.name->str();
    if (!ruleutil::isText(name)) continue;
    const ModuleTexts::Decoded& d = ctx.texts().decoded(r);
    if (!d.inFolders) continue;  // outside the locale folders: name_form reports it
    const std::optional<std::string>& text = d.text;
    if (!text) {
      const CharsetProblem& problem = d.problem;
      ctx.report(name, std::string("not ") + charsetName(charsetFor(name)) + " at line " +
                           std::to_string(problem.line) + ", column " +
                           std::to_string(problem.column) + ": " + problem.message);
      continue;
    }
    // A set that can carry U+FFFD (UTF-8) decodes it without complaint, but
    // in these files it only ever stands where a conversion lost a character.
    if (const auto at = text->find("\xEF\xBF\xBD"); at != std::string::npos) {
      std::size_t line = 1;
      for (std::size_t k = 0; k < at; ++k) line += (*text)[k] == '\n';
      ctx.report(name, "holds U+FFFD, the replacement character, at line " + std::to_string(line) +
                           ": a character was lost in a conversion");
    }
  }
}

}  // namespace skin
