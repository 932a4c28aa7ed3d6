// skin ls: every resource of a module with its type, name, language and size.
#include <algorithm>
#include <cstdio>
#include <string>

#include "command.h"
#include "json.h"
#include "skin/resources.h"

namespace {

std::string jsonId(const skin::ResId& id) {
  return id.named ? skin::cli::jsonString(id.str()) : std::to_string(id.id);
}

}  // namespace

SKIN_COMMAND(ls, "MODULE [--json]", "list the resources of a module",
             "Prints one line per resource in the order of the resource tree: type, name,\n"
             "language and size in bytes. Names that are numbers are shown as #N.\n\n"
             "  --json   a JSON array of {\"type\",\"name\",\"language\",\"size\",\"codepage\"};\n"
             "           type and name are numbers, or strings when named") {
  std::string path;
  bool json = false;
  if (int rc = skin::cli::moduleArgs(skin_cmd_def_ls, args, path, {{"--json", &json}})) return rc;
  const skin::Module m = skin::Module::load(path);
  const auto all = m.resources();
  std::string out;
  if (json) {
    out += "[";
    bool first = true;
    for (const auto& r : all) {
      out += first ? "\n" : ",\n";
      first = false;
      out += "  {\"type\":" + jsonId(*r.type) + ",\"name\":" + jsonId(*r.name) + ",\"language\":" +
             (r.lang->id.named ? skin::cli::jsonString(r.lang->id.str())
                               : std::to_string(r.lang->id.id)) +
             ",\"size\":" + std::to_string(r.lang->data.size) +
             ",\"codepage\":" + std::to_string(r.lang->data.codepage) + "}";
    }
    out += all.empty() ? "]\n" : "\n]\n";
  } else {
    auto show = [](const skin::ResId& id) { return id.named ? id.str() : "#" + id.str(); };
    int width = 4;
    for (const auto& r : all) width = std::max(width, static_cast<int>(show(*r.name).size()));
    char line[128];
    std::snprintf(line, sizeof line, "%-6s%-*s  %-8s  %s\n", "TYPE", width, "NAME", "LANGUAGE",
                  "SIZE");
    out += line;
    for (const auto& r : all) {
      const std::string type = r.type->str(), name = show(*r.name), lang = r.lang->id.str();
      out += type + std::string(type.size() < 6 ? 6 - type.size() : 1, ' ') + name;
      out += std::string(
          static_cast<std::size_t>(width) - std::min<std::size_t>(width, name.size()) + 2, ' ');
      std::snprintf(line, sizeof line, "%-8s  %u\n", lang.c_str(), r.lang->data.size);
      out += line;
    }
    out += std::to_string(all.size()) + " resources\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
