// verify reads each text resource once per run, however many rules read it
// and however many times pages refer to it: a page that loads one big
// script from many tags costs memory in proportion to the module, not to
// the tags times the script.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "module_builder.h"
#include "skin/layout.h"
#include "skin/verify.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A value of /proc/self/status in KiB ("VmHWM", "VmRSS"), or -1.
long statusKib(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return -1;
}

// How far the resident memory of a child that runs `work` rises above what
// it held when it started, in MiB; -1 when the child did not finish (it ran
// out of memory or died) or `work` returned false.
long peakRiseMib(const std::function<bool()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // Start the peak (VmHWM) afresh at what the child holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKib("VmRSS");
    if (!work()) ::_exit(3);
    const long rise = (statusKib("VmHWM") - before) / 1024;
    const std::string text = std::to_string(rise);
    if (::write(fds[1], text.data(), text.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(fds[1]);
  char buf[32] = {};
  const ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::stol(buf);
}

// A script of about 1 MiB, many tokens a line.
std::string bigScript() {
  std::string js;
  for (int k = 0; js.size() < (std::size_t(1) << 20); ++k)
    js += "var g_value" + std::to_string(k) + " = [1, 2, \"three\", g_value];\r\n";
  return js;
}

TEST(VerifyScale, APageLoadingOneBigScriptFromManyTagsStaysInProportion) {
  const std::string script = bigScript();
  // A page the layout table reads, so layout_values reads its scripts.
  const std::string page = "EN_US/" + std::string(skin::layout::values().front().page);
  // The module is about 1 MiB; ASan keeps freed memory in quarantine (256
  // MiB by default) and pads every block, so it is given that much more.
  const long boundMib = 100 + (kAddressSanitizer ? 300 : 0);
  for (int tags : {100, 1000}) {
    std::string html =
        "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
        "charset=us-ascii\">\r\n";
    for (int k = 0; k < tags; ++k) html += "<script src=\"js/big.js\"></script>\r\n";
    html += "</head>\r\n<body></body>\r\n</html>\r\n";
    skin::test::ModuleSpec spec;
    spec.html(page, html).html("EN_US/JS/BIG.JS", script);
    const skin::Module m(skin::test::buildModule(spec));

    // What layout_values says of the page names the script once, not once
    // per tag.
    std::string said;
    const long rise = peakRiseMib([&] {
      for (const auto& f : skin::verify(m))
        if (f.rule == "layout_values") said += f.message + "\n";
      return said.find("js/big.js, js/big.js") == std::string::npos;
    });
    EXPECT_GE(rise, 0) << tags << " tags: verify did not finish, or named the script per tag";
    EXPECT_LT(rise, boundMib) << tags << " tags: verify's memory rose by " << rise << " MiB";
  }
}

}  // namespace
