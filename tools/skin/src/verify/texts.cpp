/*
 * Caches, for each resource language entry, the decoded text, a fallback text, the parsed page and
 * the script tokens, each built on first request. decoded() comes first; text() builds on it and
 * falls back to a second decode or the raw bytes; page() and tokens() build on text(). A failed
 * decode is cached like a successful one.
 */
#include "skin/texts.h"

#include "skin/inventory.h"
#include "skin/io.h"

namespace skin {

const ModuleTexts::Decoded& ModuleTexts::decoded(const Resource& r) {
  Entry& e = entries_[r.lang];
  if (!e.decoded) {
    Decoded d;
    const std::string name = r.name->str();
    // A name outside the locale folders has no set: told apart here rather
    // than by decodeFor's error, which would cost a throw per resource.
    if (!inventory::splitName(name)) {
      d.inFolders = false;
    } else {
      try {
        d.text = decodeFor(name, r.bytes(), &d.problem);
      } catch (const InputError&) {
        d.inFolders = false;
      }
    }
    e.decoded = std::move(d);
  }
  return *e.decoded;
}

const std::string& ModuleTexts::text(const Resource& r) {
  const Decoded& d = decoded(r);
  if (d.text) return *d.text;
  Entry& e = entries_[r.lang];
  // When decodeFor gave no text, names inside the locale folders are decoded again with
  // charsetFor's set and no problem report. Any other case keeps the bytes as they are.
  if (!e.fallback) {
    const auto bytes = r.bytes();
    std::optional<std::string> t;
    if (d.inFolders) t = decodeText(bytes, charsetFor(r.name->str()), nullptr);
    e.fallback =
        t ? std::move(*t) : std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return *e.fallback;
}

const html::Page& ModuleTexts::page(const Resource& r) {
  const std::string& t = text(r);
  Entry& e = entries_[r.lang];
  if (!e.page) e.page = html::parsePage(t);
  return *e.page;
}

const std::vector<html::ScriptToken>& ModuleTexts::tokens(const Resource& r) {
  const std::string& t = text(r);
  Entry& e = entries_[r.lang];
  if (!e.tokens) e.tokens = html::scriptTokens(t, 1);
  return *e.tokens;
}

}  // namespace skin
