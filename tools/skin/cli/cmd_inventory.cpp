/*
 * Implements the inventory command, which prints what skin::inventory knows about the locale
 * folders in one of three forms: a table for people, one JSON line from inv::toJson, or the bare
 * locale names. The command body checks its arguments first and rejects an unknown argument, or
 * --json together with --locales, with a usage error. printTable builds the table in two passes.
 * The first walks kLocales for each folder's file count and charset. The second walks inv::files()
 * for one row per file, and cell fills each locale column of that row.
 */
#include <cstdio>
#include <string>

#include "command.h"
#include "skin/inventory.h"

namespace inv = skin::inventory;

namespace {

// Renders one locale column of a file row. It gives "-" when the file is absent from locale li,
// "WxH" from size[li] for an image (an image of 640 by 480 prints "640x480"), and otherwise the
// charset id of the encoding that encodingOf picks for that locale and path.
std::string cell(const inv::FileSpec& f, std::size_t li) {
  if (!f.present(li)) return "-";
  if (f.isImage())
    return std::to_string(f.size[li].width) + "x" + std::to_string(f.size[li].height);
  return std::string(inv::charsetId(inv::encodingOf(li, f.path).charset));
}

void printTable() {
  std::printf("%-7s %-13s %s\n", "locale", "charset", "files");
  std::size_t total = 0;
  // First section: one row per locale with its resource-name count and folder charset, while total
  // sums the counts for the closing "all" row. localeIndex is dereferenced without a check, so
  // every entry of kLocales must map to an index.
  for (std::string_view loc : inv::kLocales) {
    std::string l(loc);
    std::size_t n = inv::resourceNames(l).size();
    total += n;
    std::printf("%-7s %-13s %zu\n", l.c_str(),
                std::string(inv::charsetId(inv::folderCharset(*inv::localeIndex(l)))).c_str(), n);
  }
  std::printf("%-7s %-13s %zu\n\n", "all", "", total);
  std::printf("shared files are kept once in %s/\n\n", std::string(inv::kSharedSource).c_str());

  std::printf("%-22s %-9s %-7s %-9s", "file", "kind", "sharing", "kept in");
  for (std::string_view loc : inv::kLocales) std::printf(" %-12s", std::string(loc).c_str());
  std::printf("\n");
  // Second section: the columns follow the header's kLocales order, and cell is indexed 0 to
  // kLocaleCount-1 in the same order.
  for (const inv::FileSpec& f : inv::files()) {
    std::string kind(inv::kindName(f));
    // A catalogue path is reported as "catalogue" whatever kindName says.
    if (inv::isCatalogue(f.path)) kind = "catalogue";
    std::printf("%-22s %-9s %-7s %-9s", std::string(f.path).c_str(), kind.c_str(),
                std::string(f.sharing).c_str(),
                inv::isShared(f) ? std::string(inv::kSharedSource).c_str() : "locale");
    // One padded cell per locale, after the four fixed columns.
    for (std::size_t li = 0; li < inv::kLocaleCount; ++li)
      std::printf(" %-12s", cell(f, li).c_str());
    std::printf("\n");
  }
}

}  // namespace

SKIN_COMMAND(
    inventory, "[--json | --locales]", "print the inventory of the locale folders",
    "Prints every file the module carries: which locale folders hold it, the\n"
    "character set staging writes it in, the size of each image, and whether the\n"
    "sources keep it once for all folders (in SHARED/) or once per folder.\n\n"
    "  (no option)  a table for people\n"
    "  --json       the same as one line of JSON, for scripts and tests:\n"
    "               {\"locales\":[{\"name\",\"charset\",\"count\"}...],\"sharedSource\",\n"
    "                \"files\":[{\"path\",\"kind\",\"sharing\",\"shared\",\"catalogue\",\n"
    "                  \"in\":{LOCALE:{\"charset\",\"named\"[,\"width\",\"height\"]}}}...]}\n"
    "               named: false for a file that nothing in that folder names\n"
    "  --locales    the locale folder names, one a line\n\n"
    "sharing has one character per locale folder (EN_US ES_LA JP_JP KO_KR PT_BR):\n"
    "'-' not held, '*' a version of the folder's own, and the same letter in\n"
    "folders that hold the same bytes.\n\n"
    "exit: 0, 2 wrong usage") {
  bool json = false, locales = false;
  for (const auto& a : args) {
    if (a == "--json")
      json = true;
    else if (a == "--locales")
      locales = true;
    else
      return skin::cli::usageError(skin_cmd_def_inventory, "unknown argument " + a);
  }
  // Checked after the loop, so either order of the two flags gives the same error.
  if (json && locales)
    return skin::cli::usageError(skin_cmd_def_inventory, "--json or --locales, not both");
  if (json) {
    std::printf("%s\n", inv::toJson().c_str());
  } else if (locales) {
    for (std::string_view loc : inv::kLocales) std::printf("%s\n", std::string(loc).c_str());
  } else {
    printTable();
  }
  // The exit code is 0 whenever the arguments are accepted.
  return 0;
}
