// skin ls: every resource of a module with its type, name, language and size.
#include <algorithm>
#include <cstdio>
#include <string>

#include "command.h"
#include "json.h"
#include "skin/resources.h"
#include "skin/sizes.h"

namespace {

std::string jsonId(const skin::ResId& id) {
  return id.named ? skin::cli::jsonString(id.name) : std::to_string(id.id);
}

// The module's size beside the least the format needs for the same content,
// part by part, and the bytes the module spends, so that the gap is explained.
std::string sizesText(const skin::SizeBudget& b) {
  std::string out;
  char line[256];
  auto row = [&](const skin::SizePart& p) {
    std::snprintf(line, sizeof line, "  %-30s %10llu%s%s\n", p.part.c_str(),
                  static_cast<unsigned long long>(p.bytes), p.note.empty() ? "" : "  ",
                  p.note.c_str());
    out += line;
  };
  out += "least for this content:\n";
  for (const auto& p : b.minimum) row(p);
  row({"total", b.minimumTotal, ""});
  const skin::Sharing& sh = b.sharing;
  std::snprintf(
      line, sizeof line,
      "shared content: %zu of %zu resources hold bytes an earlier one holds; stored once, "
      "%llu of %llu bytes suffice (%llu saved)\n",
      sh.reusing, sh.reusing + sh.contents, static_cast<unsigned long long>(sh.bytes - sh.saved),
      static_cast<unsigned long long>(sh.bytes), static_cast<unsigned long long>(sh.saved));
  out += line;
  out += "this module:\n";
  for (const auto& p : b.module) row(p);
  row({"total", b.fileSize, ""});
  const double over =
      b.minimumTotal
          ? 100.0 * (static_cast<double>(b.fileSize) - static_cast<double>(b.minimumTotal)) /
                static_cast<double>(b.minimumTotal)
          : 0.0;
  std::snprintf(line, sizeof line, "over the least: %lld bytes (%+.2f%%)\n",
                static_cast<long long>(b.fileSize) - static_cast<long long>(b.minimumTotal), over);
  out += line;
  return out;
}

std::string sizesJson(const skin::SizeBudget& b) {
  auto list = [](const std::vector<skin::SizePart>& parts) {
    std::string out = "[";
    for (std::size_t i = 0; i < parts.size(); ++i)
      out += std::string(i ? ",\n    " : "\n    ") +
             "{\"part\":" + skin::cli::jsonString(parts[i].part) +
             ",\"bytes\":" + std::to_string(parts[i].bytes) +
             ",\"note\":" + skin::cli::jsonString(parts[i].note) + "}";
    return out + "\n  ]";
  };
  return "{\n  \"least\": " + list(b.minimum) +
         ",\n  \"leastTotal\": " + std::to_string(b.minimumTotal) +
         ",\n  \"sharing\": {\"contents\":" + std::to_string(b.sharing.contents) +
         ",\"reusing\":" + std::to_string(b.sharing.reusing) +
         ",\"bytes\":" + std::to_string(b.sharing.bytes) +
         ",\"saved\":" + std::to_string(b.sharing.saved) + "}" +
         ",\n  \"module\": " + list(b.module) + ",\n  \"size\": " + std::to_string(b.fileSize) +
         "\n}\n";
}

}  // namespace

SKIN_COMMAND(ls, "MODULE [--json] [--sizes]", "list the resources of a module",
             "Prints one line per resource in the order of the resource tree: type, name,\n"
             "language and size in bytes. Names that are numbers are shown as #N; control\n"
             "characters in names are escaped (\\x1b) and very long names shortened.\n\n"
             "A damaged module is listed as far as it can be read; what could not be\n"
             "read is reported on standard error and the exit code is 2.\n\n"
             "  --json   a JSON array of {\"type\",\"name\",\"language\",\"size\",\"codepage\"};\n"
             "           type and name are numbers, or strings when named\n"
             "  --sizes  in place of the list: the least bytes a PE file needs for this\n"
             "           content (headers, resource directory, names, data entries, data\n"
             "           and its alignment, version record, code, imports, file alignment),\n"
             "           part by part, each distinct content counted once (data entries may\n"
             "           share bytes), then how many resources hold bytes an earlier one\n"
             "           holds and the bytes that saves, beside the bytes the module spends;\n"
             "           with --json, {\"least\",\"leastTotal\",\"sharing\",\"module\",\"size\"},\n"
             "           sharing {\"contents\",\"reusing\",\"bytes\",\"saved\"}") {
  std::string path;
  bool json = false, sizes = false;
  if (int rc = skin::cli::moduleArgs(skin_cmd_def_ls, args, path,
                                     {{"--json", &json}, {"--sizes", &sizes}}))
    return rc;
  const skin::Module m = skin::Module::load(path, skin::Reading::tolerant);
  const auto all = m.resources();
  std::string out;
  if (sizes) {
    const skin::SizeBudget b = skin::sizeBudget(m);
    out = json ? sizesJson(b) : sizesText(b);
  } else if (json) {
    out += "[";
    bool first = true;
    for (const auto& r : all) {
      out += first ? "\n" : ",\n";
      first = false;
      out += "  {\"type\":" + jsonId(*r.type) + ",\"name\":" + jsonId(*r.name) +
             ",\"language\":" + jsonId(r.lang->id) +
             ",\"size\":" + std::to_string(r.lang->data.size) +
             ",\"codepage\":" + std::to_string(r.lang->data.codepage) + "}";
    }
    out += all.empty() ? "]\n" : "\n]\n";
  } else {
    auto show = [](const skin::ResId& id) { return id.named ? id.display() : "#" + id.str(); };
    // Columns line up for names of ordinary length; a longer one pushes its
    // own line only.
    constexpr std::size_t kMaxWidth = 40;
    int width = 4;
    for (const auto& r : all)
      width = std::max(width, static_cast<int>(std::min(kMaxWidth, show(*r.name).size())));
    char line[128];
    std::snprintf(line, sizeof line, "%-6s%-*s  %-8s  %s\n", "TYPE", width, "NAME", "LANGUAGE",
                  "SIZE");
    out += line;
    for (const auto& r : all) {
      const std::string type = r.type->named ? r.type->display(40) : r.type->str(),
                        name = show(*r.name),
                        lang = r.lang->id.named ? r.lang->id.display(40) : r.lang->id.str();
      out += type + std::string(type.size() < 6 ? 6 - type.size() : 1, ' ') + name;
      out += std::string(
          static_cast<std::size_t>(width) - std::min<std::size_t>(width, name.size()) + 2, ' ');
      std::snprintf(line, sizeof line, "%-8s  %u\n", lang.c_str(), r.lang->data.size);
      out += line;
    }
    out += std::to_string(all.size()) + " resources\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (m.problems().empty()) return 0;
  std::fflush(stdout);
  const std::string file = skin::escapeText(path);
  for (const std::string& p : m.problems())
    std::fprintf(stderr, "skin ls: %s: %s\n", file.c_str(), skin::escapeText(p).c_str());
  return 2;
}
