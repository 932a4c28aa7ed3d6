// verify_bench: how `skin verify` grows with its input. Prints, for each
// module, the wall time and the peak resident memory of one `skin verify`
// process (no assertions):
//   - the module given;
//   - the same module with every resource of type 23 a hundred times as
//     long (each page, script, sheet and image its own bytes 100 times
//     over): a module about 100 times the size, with 100 times the markup,
//     tokens and references;
//   - a page that loads one 1 MiB script from 100 tags, and from 1,000.
// Then the ratios of the 100x module to the module, which stay near 100 (or
// below) when verify is linear in its input.
//
//   verify_bench SKIN MODULE [KEEP]   (KEEP: a folder to leave the made modules in)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "module_builder.h"
#include "skin/io.h"
#include "skin/resources.h"

namespace fs = std::filesystem;

namespace {

struct Run {
  double seconds = 0;     // wall time
  double cpuSeconds = 0;  // user and system time: what the run cost, however busy the machine
  long peakMib = 0;
  int exit = -1;
};

// One `skin verify MODULE`, its output thrown away.
Run verifyOnce(const std::string& skin, const fs::path& module) {
  std::fflush(nullptr);  // or the child would write our buffered lines again
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
      ::_exit(127);
    ::execl(skin.c_str(), skin.c_str(), "verify", module.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  Run r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  r.peakMib = usage.ru_maxrss / 1024;
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The best of `n` runs (the least processor time; its wall time and peak).
Run verify(const std::string& skin, const fs::path& module, int n) {
  Run best;
  for (int k = 0; k < n; ++k) {
    const Run r = verifyOnce(skin, module);
    if (k == 0 || r.cpuSeconds < best.cpuSeconds) best = r;
  }
  return best;
}

void print(const char* label, const fs::path& module, const Run& r) {
  std::printf("skin verify, %s (%.1f MB): %.3f s processor, %.3f s wall, peak %ld MiB (exit %d)\n",
              label, static_cast<double>(fs::file_size(module)) / 1e6, r.cpuSeconds, r.seconds,
              r.peakMib, r.exit);
}

// Every resource of `m` again, those of type 23 `times` times as long.
skin::Bytes scaled(const skin::Module& m, int times) {
  skin::test::ModuleSpec spec;
  spec.version.reset();
  for (const skin::Resource& r : m.resources()) {
    skin::test::ResourceSpec s{*r.type, *r.name, r.lang->id.id, r.lang->data.codepage, {}};
    const auto b = r.bytes();
    const bool html = !r.type->named && r.type->id == skin::kRtHtml;
    for (int k = 0; k < (html ? times : 1); ++k) s.data.insert(s.data.end(), b.begin(), b.end());
    spec.add(std::move(s));
  }
  return skin::test::buildModule(spec);
}

skin::Bytes manyTags(int tags) {
  std::string js;
  for (int k = 0; js.size() < (std::size_t(1) << 20); ++k)
    js += "var g_value" + std::to_string(k) + " = [1, 2, \"three\", g_value];\r\n";
  std::string html =
      "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
      "charset=us-ascii\">\r\n";
  for (int k = 0; k < tags; ++k) html += "<script src=\"js/big.js\"></script>\r\n";
  html += "</head>\r\n<body></body>\r\n</html>\r\n";
  skin::test::ModuleSpec spec;
  spec.html("EN_US/MAIN.HTM", html).html("EN_US/JS/BIG.JS", js);
  return skin::test::buildModule(spec);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: verify_bench SKIN MODULE [KEEP]\n");
    return 2;
  }
  const std::string skin = argv[1];
  const fs::path module = argv[2];
  char tmpl[] = "/tmp/verify_bench_XXXXXX";
  const bool keep = argc == 4;
  if (!keep && !::mkdtemp(tmpl)) return 1;
  const fs::path dir = keep ? fs::path(argv[3]) : fs::path(tmpl);
  if (keep) fs::create_directories(dir);
  try {
    const fs::path big = dir / "x100.dll";
    {
      const skin::Module m = skin::Module::load(module);
      skin::writeFileAtomic(big, scaled(m, 100));
    }
    const Run one = verify(skin, module, 5);
    print("module", module, one);
    const Run hundred = verify(skin, big, 1);
    print("module with each resource 100x", big, hundred);
    std::printf(
        "  100x against the module: processor time %.1fx, peak memory %.1fx (size %.1fx)\n",
        hundred.cpuSeconds / one.cpuSeconds,
        static_cast<double>(hundred.peakMib) / static_cast<double>(one.peakMib),
        static_cast<double>(fs::file_size(big)) / static_cast<double>(fs::file_size(module)));
    for (int tags : {100, 1000}) {
      const fs::path p = dir / ("tags" + std::to_string(tags) + ".dll");
      skin::writeFileAtomic(p, manyTags(tags));
      const std::string label =
          "a page loading a 1 MiB script from " + std::to_string(tags) + " tags";
      print(label.c_str(), p, verify(skin, p, 3));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "verify_bench: %s\n", e.what());
    if (!keep) fs::remove_all(dir);
    return 1;
  }
  if (!keep) fs::remove_all(dir);
  return 0;
}
