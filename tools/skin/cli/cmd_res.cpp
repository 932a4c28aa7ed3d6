/*
 * Implements the res command. It parses one positional STAGE, a required -o, and optional
 * --version-res and --depfile into a ResObjInput and an optional depfile path, then calls
 * skin::writeResObject. That call returns whether the object was written and fills a ResObjStats.
 * The stats line follows, with example numbers: "12 resources, 9 distinct contents, 30000 of 36000
 * bytes stored" means several resources share contents and only the distinct bytes are stored.
 */
#include <cstdio>
#include <optional>

#include "command.h"
#include "skin/resobj.h"

SKIN_COMMAND(res, "STAGE -o FILE.obj [--version-res FILE.res] [--depfile FILE.d]",
             "write the module's resources as a COFF object, each content stored once",
             "Every file under STAGE's locale folders becomes a resource of type 23 named by its\n"
             "path (\"EN_US/JS/COMMON.JS\"), language 0x0412, as with `skin rc`; with\n"
             "--version-res the resources of a compiled resource file (the version record,\n"
             "compiled by windres -O res or llvm-rc) are added. FILE.obj is an x86-64 COFF\n"
             "object with one .rsrc section, which GNU ld and lld-link take as they take a\n"
             "resource compiler's: the resource directory, then each distinct content once,\n"
             "every resource that holds it pointing at that copy. Written atomically, and\n"
             "only when its bytes change. --depfile writes a make-style dependency file\n"
             "naming every file read.\n\n"
             "exit: 0 written or unchanged, 1 a name the module cannot carry or a resource\n"
             "given twice, 2 a malformed resource file or wrong usage") {
  const auto& self = skin_cmd_def_res;
  std::optional<std::string> stage, out, version, depfile;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--version-res" || a == "--depfile") {
      // An option given as the last argument, with no value, is a usage error.
      if (i + 1 >= args.size()) return skin::cli::usageError(self, a + " needs a value");
      (a == "-o" ? out : a == "--depfile" ? depfile : version) = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      return skin::cli::usageError(self, "unknown option " + a);
    } else if (!stage) {
      stage = a;
    } else {
      return skin::cli::usageError(self, "unexpected argument " + a);
    }
  }
  if (!stage) return skin::cli::usageError(self, "expects STAGE");
  if (!out) return skin::cli::usageError(self, "expects -o FILE.obj");
  // stageDir is always set; versionRes only when --version-res was given.
  skin::ResObjInput input;
  input.stageDir = *stage;
  if (version) input.versionRes = *version;
  std::optional<std::filesystem::path> d;
  if (depfile) d = *depfile;
  // writeResObject fills st through the pointer, and it is printed whether the object was written
  // or unchanged.
  skin::ResObjStats st;
  const bool wrote = skin::writeResObject(input, *out, d, &st);
  std::printf("%s %s: %zu resources, %zu distinct contents, %llu of %llu bytes stored\n",
              out->c_str(), wrote ? "written" : "unchanged", st.resources, st.contents,
              static_cast<unsigned long long>(st.stored),
              static_cast<unsigned long long>(st.bytes));
  // The exit code is 0 whenever writeResObject returns.
  return 0;
}
