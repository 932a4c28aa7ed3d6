// skin refs: every reference of every page, script and style sheet of a
// module, where it resolves and to what.
#include <cstdio>
#include <string>

#include "command.h"
#include "skin/json.h"
#include "skin/refgraph.h"
#include "skin/resources.h"

namespace {

namespace rg = skin::refgraph;

// Maps a referrer kind to its JSON "kind" string; a Sheet is reported as "style". The return after
// the switch covers a value outside the three enumerators.
std::string_view kindId(rg::Kind k) {
  switch (k) {
    case rg::Kind::Page:
      return "page";
    case rg::Kind::Script:
      return "script";
    case rg::Kind::Sheet:
      return "style";
  }
  return "";
}

}  // namespace

SKIN_COMMAND(
    refs, "MODULE [--json]", "list every reference of the pages, scripts and style sheets",
    "Follows every reference of every page, script and style sheet of the module\n"
    "as the console's browser resolves it: the src, href, background and\n"
    "setupImage of elements, the url()s of sheets and style attributes, and the\n"
    "file names among script strings (image swaps, tab pages, dialog pages). A\n"
    "page's and a sheet's references resolve against their own folder; a\n"
    "script's strings against the folder of each page that loads it (its locale\n"
    "folder when none does), so such a string is listed once per folder.\n\n"
    "Prints tab-separated lines after a header line:\n"
    "  referrer line how reference base resource status problem\n"
    "how is the attribute (src, href, setupImage...), url or script; base the\n"
    "folder the reference resolves against; resource the name the module holds\n"
    "(\"-\" when none); status one of resolved, frame-start, unclosed, joined,\n"
    "empty, backslash, absolute, climbs-out, unresolvable, missing; problem says\n"
    "why a reference names no resource. Control characters are shown as \\xHH.\n\n"
    "  --json   a JSON array of {\"referrer\",\"kind\",\"line\",\"how\",\"reference\",\n"
    "           \"base\",\"resource\",\"status\",\"problem\"}; resource is null when\n"
    "           none\n\n"
    "skin verify reports the references that do not resolve (rule references)\n"
    "and the files no reference reaches (rule reachable).\n\n"
    "exit: 0, 1 a file that cannot be read, 2 a file that is not a module or wrong usage") {
  std::string path;
  bool json = false;
  // MODULE and --json are the only arguments. A nonzero rc is a usage error returned as the exit
  // code.
  if (int rc = skin::cli::moduleArgs(skin_cmd_def_refs, args, path, {{"--json", &json}})) return rc;
  // Loaded without Reading::tolerant, unlike ls.
  const skin::Module m = skin::Module::load(path);
  // Each edge is one reference resolved against one base. A script string therefore yields one
  // edge per folder that loads the script.
  const rg::Graph graph = rg::build(m);
  std::string out;
  if (json) {
    skin::json::Writer w;
    w.beginArray(skin::json::Writer::Layout::Lines);
    // One object per edge, with keys in the same order as the help text.
    for (const rg::Edge& e : graph.edges) {
      w.beginObject()
          .key("referrer")
          .string(e.referrer)
          .key("kind")
          .string(kindId(e.referrerKind))
          .key("line")
          .number(e.ref.line)
          .key("how")
          .string(rg::how(e.ref))
          .key("reference")
          .string(e.ref.ref)
          .key("base")
          .string(e.base)
          .key("resource");
      // An empty target means no resource, written as JSON null.
      if (e.target.empty())
        w.null();
      else
        w.string(e.target);
      w.key("status").string(rg::statusId(e.status)).key("problem").string(rg::problem(e));
      w.endObject();
    }
    out += w.endArray().take() + "\n";
  } else {
    // The text form has no kind column; only the JSON carries it.
    out += "referrer\tline\thow\treference\tbase\tresource\tstatus\tproblem\n";
    for (const rg::Edge& e : graph.edges) {
      // Referrer, how, reference, base and target are escaped because they come from the module
      // and may hold control characters. Status and problem are emitted as they are.
      out += skin::escapeText(e.referrer) + '\t' + std::to_string(e.ref.line) + '\t' +
             skin::escapeText(rg::how(e.ref)) + '\t' + skin::escapeText(e.ref.ref) + '\t' +
             skin::escapeText(e.base) + '\t' +
             (e.target.empty() ? std::string("-") : skin::escapeText(e.target)) + '\t' +
             std::string(rg::statusId(e.status)) + '\t' + rg::problem(e) + '\n';
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Unresolved references do not change the exit code; skin verify is the command that reports
  // them.
  return 0;
}
