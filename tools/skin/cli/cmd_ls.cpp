// skin ls: every resource of a module with its type, name, language and size.
#include <algorithm>
#include <cstdio>
#include <string>

#include "command.h"
#include "skin/json.h"
#include "skin/resources.h"
#include "skin/sizes.h"

namespace {

// Writes a resource id the way the --json help promises: a named id as its UTF-16 name string, a
// numeric one as a number.
void jsonId(skin::json::Writer& w, const skin::ResId& id) {
  if (id.named)
    w.string(std::u16string_view(id.name));
  else
    w.number(id.id);
}

// The module's size beside the least the format needs for the same content,
// part by part, and the bytes the module spends, so that the gap is explained.
std::string sizesText(const skin::SizeBudget& b) {
  // out collects the whole report, and line is one 256-byte buffer that row and the summary lines
  // reuse. snprintf truncates a row whose part name and note overflow it.
  std::string out;
  char line[256];
  // Each row puts the part name left-aligned in 30 columns and the bytes right-aligned in 10, then
  // the note after two spaces only when the note is not empty.
  auto row = [&](const skin::SizePart& p) {
    std::snprintf(line, sizeof line, "  %-30s %10llu%s%s\n", p.part.c_str(),
                  static_cast<unsigned long long>(p.bytes), p.note.empty() ? "" : "  ",
                  p.note.c_str());
    out += line;
  };
  out += "least for this content:\n";
  for (const auto& p : b.minimum) row(p);
  // The total is sizeBudget's minimumTotal, not a sum made here.
  row({"total", b.minimumTotal, ""});
  const skin::Sharing& sh = b.sharing;
  // reusing plus contents is the resource count, and bytes minus saved is what storing each
  // content once needs. For example, 10 resources of which 3 repeat earlier bytes print "3 of 10".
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
  // Percentage of fileSize above the minimum, or 0.0 when minimumTotal is zero, which avoids
  // dividing by zero. A fileSize of 12288 over a minimum of 10240 gives 2048 bytes and +20.00%.
  const double over =
      b.minimumTotal
          ? 100.0 * (static_cast<double>(b.fileSize) - static_cast<double>(b.minimumTotal)) /
                static_cast<double>(b.minimumTotal)
          : 0.0;
  // Signed arithmetic, so a module smaller than the computed minimum prints a negative difference.
  std::snprintf(line, sizeof line, "over the least: %lld bytes (%+.2f%%)\n",
                static_cast<long long>(b.fileSize) - static_cast<long long>(b.minimumTotal), over);
  out += line;
  return out;
}

// Emits the same budget as sizesText as one JSON object. list writes each SizePart as an object of
// part, bytes and note, one per line.
std::string sizesJson(const skin::SizeBudget& b) {
  using Layout = skin::json::Writer::Layout;
  skin::json::Writer w;
  auto list = [&w](const std::vector<skin::SizePart>& parts) {
    w.beginArray(Layout::Lines);
    for (const skin::SizePart& p : parts)
      w.beginObject()
          .key("part")
          .string(p.part)
          .key("bytes")
          .number(p.bytes)
          .key("note")
          .string(p.note)
          .endObject();
    w.endArray();
  };
  // The "least" key must be written before list opens the array that is its value.
  w.beginObject(Layout::Lines).key("least");
  list(b.minimum);
  w.key("leastTotal").number(b.minimumTotal);
  w.key("sharing")
      .beginObject()
      .key("contents")
      .number(b.sharing.contents)
      .key("reusing")
      .number(b.sharing.reusing)
      .key("bytes")
      .number(b.sharing.bytes)
      .key("saved")
      .number(b.sharing.saved)
      .endObject();
  w.key("module");
  list(b.module);
  w.key("size").number(b.fileSize).endObject();
  // The trailing newline ends the output with a full line.
  return w.take() + "\n";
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
  // moduleArgs fills path and the two flags. A nonzero result is its usage error code and becomes
  // the exit code.
  if (int rc = skin::cli::moduleArgs(skin_cmd_def_ls, args, path,
                                     {{"--json", &json}, {"--sizes", &sizes}}))
    return rc;
  // Tolerant reading loads a damaged module as far as it goes and keeps what failed in problems(),
  // which is reported after the output.
  const skin::Module m = skin::Module::load(path, skin::Reading::tolerant);
  const auto all = m.resources();
  std::string out;
  // --sizes replaces the listing entirely; --json then only chooses the budget's format.
  if (sizes) {
    const skin::SizeBudget b = skin::sizeBudget(m);
    out = json ? sizesJson(b) : sizesText(b);
  } else if (json) {
    skin::json::Writer w;
    w.beginArray(skin::json::Writer::Layout::Lines);
    for (const auto& r : all) {
      w.beginObject().key("type");
      jsonId(w, *r.type);
      w.key("name");
      jsonId(w, *r.name);
      w.key("language");
      jsonId(w, r.lang->id);
      // Size and codepage come from the data entry of the language leaf.
      w.key("size").number(r.lang->data.size).key("codepage").number(r.lang->data.codepage);
      w.endObject();
    }
    out += w.endArray().take() + "\n";
  } else {
    // Named ids are shown through display, numeric ones as "#N". The same lambda feeds both the
    // width and the printed name, so the two agree.
    auto show = [](const skin::ResId& id) { return id.named ? id.display() : "#" + id.str(); };
    // Columns line up for names of ordinary length; a longer one pushes its
    // own line only.
    constexpr std::size_t kMaxWidth = 40;
    // Starts at 4, the width of "NAME", and grows to the widest shown name capped at kMaxWidth.
    // Names of lengths 3 and 55 give 40.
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
      // The type column is 6 wide. A longer type gets a single space rather than no separator.
      out += type + std::string(type.size() < 6 ? 6 - type.size() : 1, ' ') + name;
      // Pads the name to width plus two spaces. A name longer than width gets exactly two spaces,
      // so only its own line shifts.
      out += std::string(
          static_cast<std::size_t>(width) - std::min<std::size_t>(width, name.size()) + 2, ' ');
      std::snprintf(line, sizeof line, "%-8s  %u\n", lang.c_str(), r.lang->data.size);
      out += line;
    }
    out += std::to_string(all.size()) + " resources\n";
  }
  // The whole listing goes out in one write before any problem lines.
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (m.problems().empty()) return 0;
  // Flushing first keeps the listing ahead of the stderr problem lines when both streams go to one
  // place.
  std::fflush(stdout);
  const std::string file = skin::escapeText(path);
  for (const std::string& p : m.problems())
    std::fprintf(stderr, "skin ls: %s: %s\n", file.c_str(), skin::escapeText(p).c_str());
  // Exit 2 whenever the module had problems, even though a listing was printed.
  return 2;
}
