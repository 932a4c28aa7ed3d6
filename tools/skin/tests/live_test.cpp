// The preview as a workbench: the page shown for a page the module lacks,
// the page at / without preview, the live state and its event stream,
// swapping the module served, watching folders, and reading a failed
// build's output.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "module_builder.h"
#include "run_skin.h"
#include "skin/inventory.h"
#include "skin/serve.h"
#include "skin/text.h"
#include "skin/watch.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
namespace inv = skin::inventory;
using skin::serve::Handler;
using skin::serve::LiveState;
using skin::serve::Options;
using skin::serve::Problem;

namespace {

using skin::test::TempDir;

std::shared_ptr<const skin::Module> moduleWith(std::string mainPage) {
  skin::test::ModuleSpec spec;
  spec.html("EN_US/MAIN.HTM", mainPage).html("EN_US/JS/COMMON.JS", "var a = 1;\r\n");
  return std::make_shared<const skin::Module>(skin::test::buildModule(spec));
}

Options preview() {
  Options o;
  o.preview = true;
  return o;
}

// A page of the inventory, in a folder that holds it: the first .HTM.
std::string someInventoryPage() {
  for (const auto& f : inv::files())
    if (f.path.ends_with(".HTM") && f.present(0) && f.path != "MAIN.HTM")
      return std::string(inv::kLocales[0]) + "/" + std::string(f.path);
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------
// What a person sees for a name outside the module.

TEST(LiveSourceFile, OwnFolderOrShared) {
  const inv::FileSpec* shared = nullptr;
  const inv::FileSpec* own = nullptr;
  const inv::FileSpec* partial = nullptr;
  for (const auto& f : inv::files()) {
    if (!shared && inv::isShared(f)) shared = &f;
    if (!own && !inv::isShared(f) && f.present(0)) own = &f;
    if (!partial && !f.present(0)) partial = &f;
  }
  ASSERT_TRUE(shared && own);
  for (std::size_t li = 0; li < inv::kLocaleCount; ++li) {
    if (!shared->present(li)) continue;
    auto name = std::string(inv::kLocales[li]) + "/" + std::string(shared->path);
    EXPECT_EQ(skin::inventory::sourceFileOf(name), "SHARED/" + std::string(shared->path)) << name;
  }
  auto ownName = "EN_US/" + std::string(own->path);
  EXPECT_EQ(skin::inventory::sourceFileOf(ownName), ownName);
  if (partial) {
    EXPECT_EQ(skin::inventory::sourceFileOf("EN_US/" + std::string(partial->path)), std::nullopt);
  }
  EXPECT_EQ(skin::inventory::sourceFileOf("EN_US/NO_SUCH.HTM"), std::nullopt);
  EXPECT_EQ(skin::inventory::sourceFileOf("XX_YY/MAIN.HTM"), std::nullopt);
  EXPECT_EQ(skin::inventory::sourceFileOf("MAIN.HTM"), std::nullopt);
}

TEST(LiveMissingPage, NamesTheResourceAndItsSourceInThePreviewOnly) {
  auto page = someInventoryPage();
  ASSERT_FALSE(page.empty());
  auto source = skin::inventory::sourceFileOf(page);
  ASSERT_TRUE(source);
  const std::string lower = skin::lowerAscii(page);

  Handler pv(moduleWith("<html></html>"), preview());
  Handler plain(moduleWith("<html></html>"));
  struct Case {
    std::string target;
    std::vector<std::string> says;  // in the page shown in preview
  };
  const Case cases[] = {
      {"/23/" + page, {page, *source, "not written yet"}},
      // asked for as a page's relative reference might spell it
      {"/23/" + lower, {page, *source}},
      {"/23/EN_US/NO_SUCH.HTM", {"EN_US/NO_SUCH.HTM", "no such file", "misspelt"}},
      {"/23/XX_YY/MAIN.HTM", {"XX_YY/MAIN.HTM", "locale folder"}},
      // the name is text in the page, never markup
      {"/23/EN_US/%3Cimg%20src=x%3E.HTM", {"&lt;IMG SRC=X&gt;.HTM"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = pv.handle("GET", c.target);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8");
    for (const auto& s : c.says) EXPECT_NE(r.text().find(s), std::string_view::npos) << s;
    EXPECT_EQ(r.text().find("<IMG"), std::string_view::npos);
    EXPECT_TRUE(r.header("Content-Security-Policy"));

    auto bare = plain.handle("GET", c.target);
    EXPECT_EQ(bare.status, 404);
    EXPECT_EQ(bare.header("Content-Type"), "text/plain");
    EXPECT_EQ(bare.text(), "not found\n");
  }
  // Scripts, styles and images stay bare 404s even in preview: no page
  // would show them.
  for (const char* t : {"/23/EN_US/JS/NO_SUCH.JS", "/23/EN_US/IMG/NO_SUCH.GIF"}) {
    SCOPED_TRACE(t);
    auto r = pv.handle("GET", t);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.text(), "not found\n");
  }
}

TEST(LiveAbout, RootWithoutPreviewSaysWhatServes) {
  Options o;
  o.moduleName = "build/<odd>.dll";
  Handler h(moduleWith("<html></html>"), o);
  auto r = h.handle("GET", "/");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8");
  for (const char* s : {"skin serve", "build/&lt;odd&gt;.dll", "href=\"/23/EN_US/MAIN.HTM\"",
                        "--preview", "make preview"})
    EXPECT_NE(r.text().find(s), std::string_view::npos) << s;
  EXPECT_EQ(r.text().find("<odd>"), std::string_view::npos);
  EXPECT_EQ(h.handle("HEAD", "/").status, 200);
  // Nothing of the preview answers without it.
  for (const char* t : {"/_host/status.json", "/_host/live", "/index.html"})
    EXPECT_EQ(h.handle("GET", t).status, 404) << t;
}

// ---------------------------------------------------------------------------
// The live state.

TEST(LiveState, StatusAsJsonThroughItsChanges) {
  auto live = std::make_shared<LiveState>();
  Options o = preview();
  o.live = live;
  Handler h(moduleWith("<html></html>"), o);
  auto status = [&h] { return std::string(h.handle("GET", "/_host/status.json").text()); };
  EXPECT_EQ(status(), R"({"generation":1,"ok":true,"problems":[]})");
  EXPECT_EQ(h.handle("GET", "/_host/status.json").header("Content-Type"),
            "application/json; charset=utf-8");

  auto rev = live->snapshot().revision;
  live->failed({{"EN_US/MAIN.HTM", 3, "bad \"quote\"\nand\ta \\ backslash"}, {"", 0, "x"}});
  EXPECT_EQ(status(), R"({"generation":1,"ok":false,"problems":[{"file":"EN_US/MAIN.HTM","line":3,)"
                      R"("message":"bad \"quote\"\nand\ta \\ backslash"},)"
                      R"({"file":"","line":0,"message":"x"}]})");
  EXPECT_GT(live->snapshot().revision, rev);
  // The same failure again is no change.
  rev = live->snapshot().revision;
  live->failed({{"EN_US/MAIN.HTM", 3, "bad \"quote\"\nand\ta \\ backslash"}, {"", 0, "x"}});
  EXPECT_EQ(live->snapshot().revision, rev);

  live->served();
  EXPECT_EQ(status(), R"({"generation":2,"ok":true,"problems":[]})");
  live->failed({{"SHARED/JS/X.JS", 0, "y"}});
  live->cleared();  // builds again, same module: no new generation
  EXPECT_EQ(status(), R"({"generation":2,"ok":true,"problems":[]})");
}

TEST(LiveModule, ASwappedModuleIsServedAndTheOldOneLivesWhileSent) {
  Handler h(moduleWith("<p>one</p>"));
  auto first = h.handle("GET", "/23/EN_US/MAIN.HTM");
  EXPECT_EQ(first.text(), "<p>one</p>");
  h.setModule(moduleWith("<p>two, longer</p>"));
  EXPECT_EQ(h.handle("GET", "/23/EN_US/MAIN.HTM").text(), "<p>two, longer</p>");
  // The first answer still points into the first module, which it keeps.
  EXPECT_EQ(first.text(), "<p>one</p>");
  // Copies of a handler serve the same module.
  Handler copy = h;
  h.setModule(moduleWith("<p>three</p>"));
  EXPECT_EQ(copy.handle("GET", "/23/EN_US/MAIN.HTM").text(), "<p>three</p>");
}

// ---------------------------------------------------------------------------
// The event stream over a socket.

namespace {

struct Stream {
  int fd = -1;
  std::string got;
  explicit Stream(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    std::string req = "GET /_host/live HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                      "\r\nAccept: text/event-stream\r\n\r\n";
    ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  }
  ~Stream() { ::close(fd); }
  // Reads until `text` has come (true) or the stream ends or stalls (false).
  bool until(std::string_view text) {
    char buf[4096];
    while (got.find(text) == std::string::npos) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  bool closed() {
    char buf[4096];
    while (true) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n == 0) return true;
      if (n < 0) return false;
    }
  }
};

}  // namespace

TEST(LiveStream, EveryChangeIsAnEventAndQuietIsKeptAlive) {
  auto live = std::make_shared<LiveState>();
  Options o = preview();
  o.live = live;
  skin::serve::Server server(moduleWith("<html></html>"), o);
  int port = server.bind(0);
  std::thread t([&] { server.run(); });

  Stream s(port);
  ASSERT_TRUE(s.until("\r\n\r\n"));
  auto head = s.got.substr(0, s.got.find("\r\n\r\n"));
  EXPECT_NE(head.find("HTTP/1.1 200 OK"), std::string::npos);
  EXPECT_NE(head.find("Content-Type: text/event-stream"), std::string::npos);
  EXPECT_NE(head.find("Cache-Control: no-store"), std::string::npos);
  EXPECT_NE(head.find("X-Content-Type-Options: nosniff"), std::string::npos);
  EXPECT_EQ(head.find("Content-Length"), std::string::npos);
  EXPECT_TRUE(s.until("data: {\"generation\":1,\"ok\":true,\"problems\":[]}\n\n"));
  EXPECT_NE(s.got.find("retry: "), std::string::npos);

  live->failed({{"EN_US/MAIN.HTM", 7, "broken"}});
  EXPECT_TRUE(s.until(R"("ok":false,"problems":[{"file":"EN_US/MAIN.HTM","line":7)"));
  live->served();
  EXPECT_TRUE(s.until("data: {\"generation\":2,\"ok\":true,\"problems\":[]}\n\n"));
  // A quiet stream carries a comment line every two seconds.
  EXPECT_TRUE(s.until("\n:\n\n"));

  // Another request on the server still goes through while streams are open.
  auto status = server.handler().handle("GET", "/_host/status.json");
  EXPECT_EQ(status.text(), R"({"generation":2,"ok":true,"problems":[]})");

  server.stop();
  EXPECT_TRUE(s.closed());
  t.join();
}

// ---------------------------------------------------------------------------
// Watching folders.

namespace {

struct Calls {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::vector<fs::path>> calls;
  void add(const std::vector<fs::path>& c) {
    std::lock_guard lock(m);
    calls.push_back(c);
    cv.notify_all();
  }
  // Waits up to `wait` for the n-th call; the calls so far.
  std::vector<std::vector<fs::path>> waitFor(std::size_t n, std::chrono::milliseconds wait) {
    std::unique_lock lock(m);
    cv.wait_for(lock, wait, [&] { return calls.size() >= n; });
    return calls;
  }
  // Waits up to `wait` for a call that names `p`; the calls so far.
  std::vector<std::vector<fs::path>> waitForPath(const fs::path& p,
                                                 std::chrono::milliseconds wait) {
    std::unique_lock lock(m);
    cv.wait_for(lock, wait, [&] {
      for (const auto& c : calls)
        if (std::find(c.begin(), c.end(), p) != c.end()) return true;
      return false;
    });
    return calls;
  }
};

bool names(const std::vector<fs::path>& list, const fs::path& p) {
  return std::find(list.begin(), list.end(), p) != list.end();
}

bool anyNames(const std::vector<std::vector<fs::path>>& calls, const fs::path& p) {
  return std::any_of(calls.begin(), calls.end(), [&](const auto& c) { return names(c, p); });
}

}  // namespace

// No fixed sleeps here: each step writes a file and waits for the call that
// names it, and what must not have been reported is checked in the calls
// that came up to it (the watcher reports changes in the order they came).
TEST(LiveWatcher, ABurstOfEditsIsOneChange) {
  TempDir d{"skin-live"};
  d.write("EN_US/MAIN.HTM", "a");
  d.write("EN_US/JS/COMMON.JS", "a");
  d.write("SHARED/JS/X.JS", "a");
  Calls calls;
  // A quiet time far beyond the gaps between the saves below, even on a
  // machine under load.
  const auto quiet = std::chrono::milliseconds(1000);
  skin::serve::Watcher w({d.path / "EN_US", d.path / "SHARED"}, quiet,
                         [&calls](const std::vector<fs::path>& c) { calls.add(c); });

  // Six saves, each well within the quiet time of the one before.
  for (int i = 0; i < 6; ++i) {
    d.write(i % 2 ? "EN_US/JS/COMMON.JS" : "EN_US/MAIN.HTM", "edit " + std::to_string(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  auto got = calls.waitFor(1, std::chrono::seconds(10));
  ASSERT_EQ(got.size(), 1u);
  std::vector<fs::path> expected = {d.path / "EN_US/JS/COMMON.JS", d.path / "EN_US/MAIN.HTM"};
  EXPECT_EQ(got[0], expected);

  // A save after the burst was reported: the next call names it alone. A
  // burst reported in two parts would show here as a second call (or part
  // of this one) naming the burst's files.
  d.write("SHARED/JS/X.JS", "after");
  got = calls.waitFor(2, std::chrono::seconds(10));
  ASSERT_EQ(got.size(), 2u) << "a burst must give one change";
  EXPECT_EQ(got[1], std::vector<fs::path>{d.path / "SHARED/JS/X.JS"})
      << "a burst must give one change";
}

TEST(LiveWatcher, LeftoversAreNoChangesNewFoldersAndRenamesAre) {
  TempDir d{"skin-live"};
  d.write("EN_US/MAIN.HTM", "a");
  d.write("SHARED/JS/X.JS", "a");
  Calls calls;
  skin::serve::Watcher w({d.path / "EN_US", d.path / "SHARED"}, std::chrono::milliseconds(100),
                         [&calls](const std::vector<fs::path>& c) { calls.add(c); });

  // Editors' leftovers are not changes: the save after them is reported,
  // they never are.
  d.write("EN_US/.MAIN.HTM.swp", "x");
  d.write("EN_US/MAIN.HTM~", "x");
  d.write("EN_US/MAIN.HTM", "b");
  auto got = calls.waitForPath(d.path / "EN_US/MAIN.HTM", std::chrono::seconds(10));
  ASSERT_TRUE(anyNames(got, d.path / "EN_US/MAIN.HTM"));
  for (const auto& c : got) {
    EXPECT_FALSE(c.empty()) << "a call names what changed";
    EXPECT_FALSE(names(c, d.path / "EN_US/.MAIN.HTM.swp"));
    EXPECT_FALSE(names(c, d.path / "EN_US/MAIN.HTM~"));
  }

  // A folder made later is watched, with what it held when it came; renames
  // are changes.
  const fs::path added[] = {d.path / "SHARED/IMG/NEW.GIF", d.path / "SHARED/IMG/LATER.GIF"};
  d.write("SHARED/IMG/NEW.GIF", "x");
  EXPECT_TRUE(anyNames(calls.waitForPath(added[0], std::chrono::seconds(10)), added[0]));
  d.write("SHARED/IMG/LATER.GIF", "x");
  EXPECT_TRUE(anyNames(calls.waitForPath(added[1], std::chrono::seconds(10)), added[1]));
  fs::rename(d.path / "SHARED/JS/X.JS", d.path / "SHARED/JS/Y.JS");
  const fs::path renamed = d.path / "SHARED/JS/Y.JS";
  EXPECT_TRUE(anyNames(calls.waitForPath(renamed, std::chrono::seconds(10)), renamed));
}

TEST(LiveWatcher, AFolderThatCannotBeWatchedIsAnError) {
  TempDir d{"skin-live"};
  EXPECT_THROW(skin::serve::Watcher({d.path / "NOPE"}, std::chrono::milliseconds(100),
                                    [](const std::vector<fs::path>&) {}),
               skin::InputError);
}

// ---------------------------------------------------------------------------
// Running the build and reading what it printed.

TEST(LiveBuild, RunsAProgramAndCapturesBothOutputs) {
  auto run = skin::serve::runProgram({"/bin/sh", "-c", "echo out; echo err >&2; read x; exit 3"});
  EXPECT_EQ(run.exitCode, 3);  // standard input is empty: read ends at once
  EXPECT_NE(run.output.find("out\n"), std::string::npos);
  EXPECT_NE(run.output.find("err\n"), std::string::npos);
  EXPECT_TRUE(skin::serve::runProgram({"/bin/true"}).ok());
  auto missing = skin::serve::runProgram({"/nonexistent/program"});
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.output.find("/nonexistent/program"), std::string::npos);
}

TEST(LiveBuild, ProblemsFromWhatTheBuildPrinted) {
  const inv::FileSpec* shared = nullptr;
  for (const auto& f : inv::files())
    if (!shared && inv::isShared(f) && f.path.starts_with("JS/")) shared = &f;
  ASSERT_TRUE(shared);
  std::size_t sharedLocale = 0;
  while (!shared->present(sharedLocale)) ++sharedLocale;
  const std::string sharedResource =
      std::string(inv::kLocales[sharedLocale]) + "/" + std::string(shared->path);

  struct Case {
    std::string output;
    std::vector<Problem> problems;
  };
  const Case cases[] = {
      {"skin stage: 2 problems in the locale sources, nothing staged:\n"
       "  /src/tree/EN_US/MAIN.HTM:12:5: U+00E9 is not in ascii\n"
       "  /src/tree/SHARED/JS/X.JS: not in the inventory\n",
       {{"EN_US/MAIN.HTM", 12, "U+00E9 is not in ascii"},
        {"SHARED/JS/X.JS", 0, "not in the inventory"}}},
      // as the tool prints a message of several lines
      {"skin stage: 1 problem in the locale sources, nothing staged:\\x0a  "
       "/src/tree/JP_JP/MAIN.HTM:3:1: U+00E9 cannot be written\n",
       {{"JP_JP/MAIN.HTM", 3, "U+00E9 cannot be written"}}},
      // a page script's copy whose logic departs from the others': quotes
      // and ": " in the message
      {"skin stage: 1 problem in the locale sources, nothing staged:\\x0a  "
       "/src/tree/KO_KR/JS/MAIN.JS:88:30: the logic differs from the copies in EN_US, which "
       "read here \"a = b[no];\"; (layout.cpp): make the change\n",
       {{"KO_KR/JS/MAIN.JS", 88,
         "the logic differs from the copies in EN_US, which read here \"a = b[no];\"; "
         "(layout.cpp): make the change"}}},
      {"built /b/VDSkin.dll (1 bytes)\n"
       "text_charset: EN_US/MAIN.HTM: not ascii at line 7, column 3\n"
       "html_refs: " +
           sharedResource +
           ": refers to a missing file\n"
           "html_refs: " +
           sharedResource +
           ": refers to a missing file\n"
           "2 findings\n"
           "build-module: /b/VDSkin.dll breaks the module's rules (see above)\n",
       {{"EN_US/MAIN.HTM", 7, "text_charset: not ascii at line 7, column 3"},
        {"SHARED/" + std::string(shared->path), 0, "html_refs: refers to a missing file"}}},
      {"ninja: error: something\nFAILED: x\n", {{"", 0, "ninja: error: something\nFAILED: x"}}},
      {"", {{"", 0, "the build failed without saying why"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    auto got = skin::serve::parseBuildOutput(c.output, "/src/tree/");
    ASSERT_EQ(got.size(), c.problems.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].file, c.problems[i].file);
      EXPECT_EQ(got[i].line, c.problems[i].line);
      EXPECT_EQ(got[i].message, c.problems[i].message);
    }
  }
}

TEST(LiveCommand, WatchNeedsThePreviewAndTheBuildsModule) {
  TempDir d{"skin-live"};
  d.write("other.dll", "x");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"serve", (d.path / "other.dll").string(), "--watch"}, "--watch goes with --preview"},
      {{"serve", (d.path / "other.dll").string(), "--preview", "--watch"}, "BUILD/VDSkin.dll"},
      {{"serve", (d.path / "other.dll").string(), "--preview", "--src", "x"},
       "--src goes with --watch"},
      {{"serve", (d.path / "other.dll").string(), "--preview", "--watch-dir"},
       "--watch-dir needs a folder"},
      {{"serve", (d.path / "other.dll").string(), "--preview", "--watch-quiet", "50"},
       "--watch-quiet goes with --watch"},
      {{"serve", (d.path / "other.dll").string(), "--preview", "--watch", "--watch-quiet", "0"},
       "bad --watch-quiet '0'"},
      {{"serve", (d.path / "other.dll").string(), "--preview", "--watch", "--watch-quiet=1e3"},
       "bad --watch-quiet '1e3'"},
  };
  for (const auto& c : cases) {
    auto r = skin::test::runSkin(c.args);
    EXPECT_EQ(r.code, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}
