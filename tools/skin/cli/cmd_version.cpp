// skin version: the version record of a module, fixed part and strings.
#include <cstdio>
#include <string>

#include "command.h"
#include "skin/json.h"
#include "skin/resources.h"
#include "skin/version.h"

namespace {

// The 16-byte buffer holds "0x", eight hex digits and the terminating NUL.
std::string hex8(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08x", v);
  return b;
}

std::string dotted(std::uint32_t ms, std::uint32_t ls) {
  return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." +
         std::to_string(ls >> 16) + "." + std::to_string(ls & 0xFFFF);
}

}  // namespace

SKIN_COMMAND(
    version, "MODULE [--json]", "show the version record of a module",
    "Prints the fixed part, the string tables and the translations of the\n"
    "version record (type 16, id 1).\n\n"
    "  --json   {\"fixed\":{...},\"strings\":{\"080004b0\":{...}},\"translation\":[[l,c]]}\n"
    "           numbers as JSON numbers; strings in record order") {
  std::string path;
  bool json = false;
  // moduleArgs returns 2 after printing the usage error, and 0 when the module path and flags are
  // read.
  if (int rc = skin::cli::moduleArgs(skin_cmd_def_version, args, path, {{"--json", &json}}))
    return rc;
  const skin::Module m = skin::Module::load(path);
  auto r = m.findId(1, skin::kRtVersion);
  // An InputError, which main reports with exit 1.
  if (!r) throw skin::InputError(path + ": no version record (type 16, id 1)");
  skin::VersionInfo v;
  try {
    v = skin::parseVersion(r->bytes());
  } catch (const skin::FormatError& e) {
    // The parse error is rethrown with the path and record named, so the message says where it
    // failed; main maps it to exit 2.
    throw skin::FormatError(path + ": version record: " + e.what());
  }
  std::string out;
  if (json) {
    skin::json::Writer w;
    w.beginObject().key("fixed");
    // With no fixed part the key still appears, with null, so the JSON keeps the same shape.
    if (v.fixed) {
      const auto& f = *v.fixed;
      const std::pair<const char*, std::uint32_t> fields[] = {
          {"signature", f.signature},
          {"structVersion", f.structVersion},
          {"fileVersionMS", f.fileVersionMS},
          {"fileVersionLS", f.fileVersionLS},
          {"productVersionMS", f.productVersionMS},
          {"productVersionLS", f.productVersionLS},
          {"flagsMask", f.flagsMask},
          {"flags", f.flags},
          {"os", f.os},
          {"type", f.type},
          {"subtype", f.subtype},
          {"dateMS", f.dateMS},
          {"dateLS", f.dateLS}};
      w.beginObject();
      // Fields are written in the table's order, each as a JSON number.
      for (const auto& [k, val] : fields) w.key(k).number(val);
      w.endObject();
    } else {
      w.null();
    }
    w.key("strings").beginObject();
    // One object per string table, under its key, with its strings in the container's order.
    for (const auto& [key, strings] : v.stringTables) {
      w.key(key).beginObject();
      for (const auto& [k, val] : strings) w.key(k).string(val);
      w.endObject();
    }
    w.endObject().key("translation").beginArray();
    // Each translation becomes a two-number array [language, code page].
    for (const auto& [lang, cp] : v.translations) w.beginArray().number(lang).number(cp).endArray();
    out += w.endArray().endObject().take() + "\n";
  } else {
    if (v.fixed) {
      const auto& f = *v.fixed;
      out += "Fixed part\n";
      out += "  signature          " + hex8(f.signature) + "\n";
      out += "  structure version  " + hex8(f.structVersion) + "\n";
      out += "  file version       " + dotted(f.fileVersionMS, f.fileVersionLS) + "\n";
      out += "  product version    " + dotted(f.productVersionMS, f.productVersionLS) + "\n";
      out += "  flags mask         " + hex8(f.flagsMask) + "\n";
      out += "  flags              " + hex8(f.flags) + "\n";
      out += "  operating system   " + hex8(f.os) + "\n";
      out += "  file type          " + std::to_string(f.type) + "\n";
      out += "  file subtype       " + std::to_string(f.subtype) + "\n";
      out += "  file date          " + hex8(f.dateMS) + " " + hex8(f.dateLS) + "\n";
    } else {
      out += "Fixed part: none\n";
    }
    for (const auto& [key, strings] : v.stringTables) {
      // The key is shown through displayText with a limit of 40.
      out += "String table " + skin::displayText(key, 40) + "\n";
      std::size_t width = 0;
      // The column width is the longest raw name, capped at 40.
      for (const auto& s : strings)
        width = std::max(width, std::min<std::size_t>(s.first.size(), 40));
      for (const auto& [k, val] : strings) {
        const std::string shown = skin::displayText(k, 40);
        // Values start two spaces past the width. min() guards against a shown name longer than
        // the width, which still gets its two spaces; a shown name of 8 with width 12 gets 6.
        out += "  " + shown + std::string(width - std::min(width, shown.size()) + 2, ' ') +
               skin::json::quote(val) + "\n";
      }
    }
    for (const auto& [lang, cp] : v.translations) {
      char b[64];
      // Language and code page are printed as at least four hex digits each.
      std::snprintf(b, sizeof b, "Translation 0x%04x, 0x%04x\n", lang, cp);
      out += b;
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
