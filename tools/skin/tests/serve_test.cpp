// skin serve: the request-to-response mapping (no sockets), the bridge
// injection of the preview, and the server over a real loopback socket.

#include "skin/serve.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

#include "module_builder.h"
#include "skin/html.h"
#include "skin/inventory.h"
#include "skin/text.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using skin::serve::Handler;
using skin::serve::injectBridge;
using skin::serve::kBridgeTag;
using skin::serve::Options;
using skin::serve::Request;
using skin::serve::Response;

namespace {

using skin::test::TempDir;

// A page with a doctype first and its charset declared by an http-equiv meta, with CR LF line
// ends: the bridge tag is expected right after the doctype, and the declaration must stay within
// the browser's prescan window.
const std::string kMainPage =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n"
    "<html>\r\n<head>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-kr\">\r\n"
    "<title>Kestrix</title>\r\n"
    "<link rel=\"stylesheet\" type=\"text/css\" href=\"style/style.css\">\r\n"
    "</head>\r\n<body>\r\n<script type=\"text/javascript\" src=\"js/common.js\"></script>\r\n"
    "</body>\r\n</html>\r\n";
// No doctype, so the bridge tag is expected at the very start of this page.
const std::string kDialogNoDoctype =
    "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
    "charset=euc-jp\">\r\n</head>\r\n<body></body>\r\n</html>\r\n";
const std::string kCommonJs = "function OnKeyDown() {\r\n}\r\n";
// The two locales' stylesheets differ, so serving one locale's file for the other's name shows up
// as a byte mismatch.
const std::string kEnStyle = ".tab01 { background: url(../img/tab01.gif); }\r\n";
const std::string kPtStyle = ".tab01 { background: url(../img/tab01.gif) no-repeat; }\r\n";

// The extra byte gives EN_US and PT_BR images different contents under the same name, so a
// wrong-folder lookup fails on bytes rather than passing on type.
skin::Bytes gifWithMark(std::uint8_t mark) {
  auto gif = skin::test::tinyGif();
  gif.push_back(mark);  // after the trailer: tells the two locales' images apart
  return gif;
}

// EN_US holds pages, script, style, image and a zero-byte EMPTY.JS; PT_BR holds only style and
// image; JP_JP holds only a dialog. Names are stored in upper case, which the case-insensitive
// lookups below rely on, and EMPTY.JS drives the Content-Length 0 and empty-range cases.
skin::Bytes fixtureModule() {
  skin::test::ModuleSpec spec;
  spec.html("EN_US/MAIN.HTM", kMainPage)
      .html("EN_US/JS/COMMON.JS", kCommonJs)
      .html("EN_US/STYLE/STYLE.CSS", kEnStyle)
      .html("EN_US/IMG/TAB01.GIF", gifWithMark(1))
      .html("EN_US/EMPTY.JS", skin::Bytes{})
      .html("PT_BR/STYLE/STYLE.CSS", kPtStyle)
      .html("PT_BR/IMG/TAB01.GIF", gifWithMark(2))
      .html("JP_JP/APPADD.HTM", kDialogNoDoctype);
  return skin::test::buildModule(spec);
}

// Built once on first use and shared by every test; handlers only read it.
const skin::Module& fixture() {
  static const skin::Module m(fixtureModule());
  return m;
}

// A missing resource gives a marker text instead of failing, so the comparison that uses it fails
// with a readable value.
std::string bytesOf(const skin::Module& m, const char* name) {
  auto r = m.find(name);
  if (!r) return "<missing " + std::string(name) + ">";
  return {reinterpret_cast<const char*>(r->bytes().data()), r->bytes().size()};
}

// Preview turns on the /_host simulator files, the "/" shell page and the bridge tag in pages, all
// taken from hostDir.
Options previewOptions(const fs::path& hostDir) {
  Options o;
  o.preview = true;
  o.hostDir = hostDir;
  return o;
}

}  // namespace

// ---------------------------------------------------------------------------
// Module resources, without preview: what is served, byte for byte.

TEST(ServeHandler, ServesModuleNamesAsTheLoaderFindsThem) {
  // Each target is sent with both GET and HEAD; the handler's HEAD answer is expected to carry the
  // same bytes, while the socket test checks that the body is dropped on the wire.
  struct Case {
    const char* target;
    const char* resource;  // whose bytes come back
    const char* type;
  };
  const Case cases[] = {
      {"/23/EN_US/MAIN.HTM", "EN_US/MAIN.HTM", "text/html"},
      // pages reference everything in lower case
      {"/23/en_us/main.htm", "EN_US/MAIN.HTM", "text/html"},
      {"/23/EN_US/js/common.js", "EN_US/JS/COMMON.JS", "text/javascript"},
      {"/23/En_Us/Style/Style.Css", "EN_US/STYLE/STYLE.CSS", "text/css"},
      // "../img/tab01.gif" in PT_BR/STYLE/STYLE.CSS, as the browser sends it
      {"/23/PT_BR/img/tab01.gif", "PT_BR/IMG/TAB01.GIF", "image/gif"},
      {"/23/EN_US/img/tab01.gif", "EN_US/IMG/TAB01.GIF", "image/gif"},
      // another locale's page, from its own folder
      {"/23/jp_jp/appadd.htm", "JP_JP/APPADD.HTM", "text/html"},
      // escapes decode into the name; the query is no part of it
      {"/23/EN_US/MAIN%2EHTM", "EN_US/MAIN.HTM", "text/html"},
      {"/23/EN_US%2FMAIN.HTM", "EN_US/MAIN.HTM", "text/html"},
      {"/23/EN_US/MAIN.HTM?tab=2", "EN_US/MAIN.HTM", "text/html"},
  };
  // Built without options, so no preview: only module resources can be found.
  Handler h(fixture());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    for (const char* method : {"GET", "HEAD"}) {
      auto r = h.handle(method, c.target);
      EXPECT_EQ(r.status, 200);
      EXPECT_EQ(r.text(), bytesOf(fixture(), c.resource));
      // exactly the type: no charset, the page's own declaration decides
      EXPECT_EQ(r.header("Content-Type"), c.type);
    }
  }
}

TEST(ServeHandler, RefusesEverythingOutsideTheModule) {
  // Every target must give 404 with a plain-text body, including traversals that would resolve
  // back to a real resource, since only the literal name after "/23/" is looked up.
  const char* targets[] = {
      // not in the module, or not in this locale
      "/23/EN_US/MISSING.HTM",
      "/23/EN_US/APPADD.HTM",
      "/23/EN_US/JS",
      "/23/EN_US/",
      "/23/",
      "/23",
      // traversal, plain and encoded; even one that would land inside
      "/23/../etc/passwd",
      "/23/EN_US/../../etc/passwd",
      "/23/EN_US/..%2f..%2fx",
      "/23/EN_US/%2e%2e/%2E%2E/etc/passwd",
      "/23/%2e%2e/23/EN_US/MAIN.HTM",
      "/23/EN_US/../EN_US/MAIN.HTM",
      "/23/./EN_US/MAIN.HTM",
      "/23/EN_US/./MAIN.HTM",
      "/23//EN_US/MAIN.HTM",
      "/23/EN_US\\MAIN.HTM",
      "/23/EN_US%5cMAIN.HTM",
      "/23/EN_US/..\\..\\x",
      // malformed escapes and NUL
      "/23/EN_US/MAIN.HTM%00.gif",
      "/23/EN_US/MAIN.HTM%",
      "/23/EN_US/MAIN.HTM%4",
      "/23/%zzEN_US/MAIN.HTM",
      // double encoding stays encoded
      "/23/EN_US/%252e%252e/MAIN.HTM",
      // other types and other prefixes
      "/24/EN_US/MAIN.HTM",
      "/023/EN_US/MAIN.HTM",
      "/HTML/EN_US/MAIN.HTM",
      "/EN_US/MAIN.HTM",
      "//23/EN_US/MAIN.HTM",
      "http://127.0.0.1/23/EN_US/MAIN.HTM",
      "",
      // the simulator exists only in preview
      "/_host/index.html",
      "/_host/bridge.js",
      "/etc/passwd",
  };
  Handler h(fixture());
  for (const char* t : targets) {
    SCOPED_TRACE(t);
    auto r = h.handle("GET", t);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.header("Content-Type"), "text/plain");
    // Checked apart from the status, so the content of a passwd file could never reach the client
    // even under a wrong status.
    EXPECT_EQ(r.text().find("root:"), std::string_view::npos);
  }
}

TEST(ServeHandler, OtherMethodsAre405WithAllow) {
  Handler h(fixture());
  // The lower-case "get" is among the refused methods: method names are expected to match
  // case-sensitively.
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE", "get"}) {
    SCOPED_TRACE(method);
    for (const char* target : {"/23/EN_US/MAIN.HTM", "/23/EN_US/MISSING.HTM"}) {
      auto r = h.handle(method, target);
      EXPECT_EQ(r.status, 405);
      EXPECT_EQ(r.header("Allow"), "GET, HEAD");
    }
  }
}

// ---------------------------------------------------------------------------
// The bridge tag.

TEST(ServeInject, PutsTheBridgeAfterTheDoctypeOrFirst) {
  // The tag goes right after a doctype that opens the document (after a BOM, blank space or
  // comments), and otherwise at the very start, after any BOM; a doctype with no closing '>'
  // counts as none.
  const std::string tag(kBridgeTag);
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    std::string page, expected;
  };
  const Case cases[] = {
      {"doctype stays first", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">\r\n<html>",
       "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">" + tag + "\r\n<html>"},
      {"lower-case doctype", "<!doctype html><p>", "<!doctype html>" + tag + "<p>"},
      {"no doctype", "<html><head>", tag + "<html><head>"},
      {"empty page", "", tag},
      {"BOM stays first", bom + "<!DOCTYPE html>\n<html>",
       bom + "<!DOCTYPE html>" + tag + "\n<html>"},
      {"BOM, no doctype", bom + "<html>", bom + tag + "<html>"},
      {"space and comment before the doctype", "\r\n<!-- x > y -->\r\n<!DOCTYPE html><html>",
       "\r\n<!-- x > y -->\r\n<!DOCTYPE html>" + tag + "<html>"},
      {"a doctype later is no doctype", "<html><!DOCTYPE html>", tag + "<html><!DOCTYPE html>"},
      {"unterminated doctype", "<!DOCTYPE html", tag + "<!DOCTYPE html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(injectBridge(c.page), c.expected);
  }
}

// Moving the tag in must move the charset declaration's end by exactly the tag's length and keep
// it within kCharsetPrescanBytes, for a page with a doctype and one without.
TEST(ServeInject, CharsetDeclarationStaysWithinTheFirst1024Bytes) {
  for (const std::string& page : {kMainPage, kDialogNoDoctype}) {
    auto before = skin::html::charsetDeclarationEnd(page);
    auto after = skin::html::charsetDeclarationEnd(injectBridge(page));
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*after, *before + kBridgeTag.size());
    EXPECT_LE(*after, skin::html::kCharsetPrescanBytes);
  }
  // A realistic page carries its declaration within the first few hundred
  // bytes: the tag must stay short enough for that to survive.
  EXPECT_LE(kBridgeTag.size(), 64u);
  // The meta tag is 22 bytes long, so the declaration's end is the offset just past its '>'.
  EXPECT_EQ(skin::html::charsetDeclarationEnd("<meta charset=\"utf-8\"><p>"), 22u);
  // A meta with no charset is no declaration.
  EXPECT_EQ(skin::html::charsetDeclarationEnd("<META NAME=x><p>"), std::nullopt);
}

// ---------------------------------------------------------------------------
// Preview: the simulator's files, confined to the host folder.

struct ServePreview : ::testing::Test {
  // Layout of the folder: host/ holds the simulator files plus a dot file and three symbolic
  // links; README.md and secret.txt lie outside it. escape.js points at secret.txt outside, up
  // points at the parent folder, and alias.js points at bridge.js inside.
  TempDir tmp{"skin-serve"};
  fs::path host;
  void SetUp() override {
    host = tmp.path / "host";
    tmp.write("host/index.html",
              "<!DOCTYPE html><title>shell</title><iframe name=\"view\" src=\"about:blank\">");
    tmp.write("host/bridge.js", "window.external = {};\n");
    tmp.write("host/lib/controls.js", "// controls\n");
    tmp.write("host/.hidden", "secret");
    tmp.write("README.md", "outside the host folder");
    tmp.write("secret.txt", "root:x:0:0");
    fs::create_symlink(tmp.path / "secret.txt", host / "escape.js");
    fs::create_symlink(tmp.path, host / "up");
    fs::create_symlink(host / "bridge.js", host / "alias.js");
  }
  // A fresh preview handler per call, over the shared module and this test's host folder.
  Handler handler() const { return Handler(fixture(), previewOptions(host)); }
};

TEST_F(ServePreview, ServesTheShellAndTheSimulator) {
  struct Case {
    const char* target;
    const char* file;  // below the host folder
    const char* type;
  };
  // The shell page and simulator files are typed with a utf-8 charset, unlike module resources,
  // which carry no charset; the query on "/" plays no part in which file is served.
  const Case cases[] = {
      {"/", "index.html", "text/html; charset=utf-8"},
      {"/?locale=JP_JP", "index.html", "text/html; charset=utf-8"},
      {"/_host/index.html", "index.html", "text/html; charset=utf-8"},
      {"/_host/bridge.js", "bridge.js", "text/javascript; charset=utf-8"},
      {"/_host/lib/controls.js", "lib/controls.js", "text/javascript; charset=utf-8"},
      {"/_host/alias.js", "bridge.js", "text/javascript; charset=utf-8"},  // link inside
  };
  auto h = handler();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = h.handle("GET", c.target);
    ASSERT_EQ(r.status, 200);
    std::ifstream in(host / c.file, std::ios::binary);
    std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(r.text(), want);  // the shell page gets no bridge tag
    EXPECT_EQ(r.header("Content-Type"), c.type);
  }
}

// The inventory is served as JSON only in preview; a handler without preview answers 404 for the
// same target.
TEST_F(ServePreview, TheInventoryAsJson) {
  auto r = handler().handle("GET", "/_host/inventory.json");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  EXPECT_EQ(r.text(), skin::inventory::toJson());
  EXPECT_TRUE(r.text().starts_with("{\"locales\":[")) << r.text().substr(0, 40);
  EXPECT_EQ(Handler(fixture()).handle("GET", "/_host/inventory.json").status, 404);
}

// Each target must be refused: escapes out of the folder written plainly, encoded or with
// backslashes, links that resolve outside it, dot files, folder listings, empty names and doubled
// slashes, and host files asked for outside the /_host/ prefix.
TEST_F(ServePreview, NothingOutsideTheHostFolder) {
  const char* targets[] = {
      "/_host/../README.md",
      "/_host/../secret.txt",
      "/_host/%2e%2e/secret.txt",
      "/_host/lib/..%2f..%2fsecret.txt",
      "/_host/..\\secret.txt",
      "/_host/escape.js",      // symbolic link out of the folder
      "/_host/up/secret.txt",  // through a linked folder
      "/_host/.hidden",
      "/_host/lib",  // folders are not listed
      "/_host/lib/",
      "/_host/",
      "/_host",
      "/_host//bridge.js",
      "/_host/missing.js",
      "/index.html",
      "/README.md",
  };
  auto h = handler();
  for (const char* t : targets) {
    SCOPED_TRACE(t);
    auto r = h.handle("GET", t);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.text().find("root:"), std::string_view::npos);
  }
}

// Only HTML pages receive the tag, in preview; scripts, styles and images are served as stored,
// and none carries a charset in its type.
TEST_F(ServePreview, InjectsIntoPagesOnly) {
  auto h = handler();
  struct Case {
    const char* target;
    const char* resource;
    bool injected;
  };
  const Case cases[] = {
      {"/23/en_us/main.htm", "EN_US/MAIN.HTM", true},
      {"/23/JP_JP/APPADD.HTM", "JP_JP/APPADD.HTM", true},
      {"/23/EN_US/js/common.js", "EN_US/JS/COMMON.JS", false},
      {"/23/EN_US/style/style.css", "EN_US/STYLE/STYLE.CSS", false},
      {"/23/EN_US/img/tab01.gif", "EN_US/IMG/TAB01.GIF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = h.handle("GET", c.target);
    ASSERT_EQ(r.status, 200);
    auto original = bytesOf(fixture(), c.resource);
    EXPECT_EQ(r.text(), c.injected ? injectBridge(original) : original);
    EXPECT_EQ(r.header("Content-Type")->find("charset"), std::string::npos);
  }
  // The upper-case and lower-case spellings of the page name are expected to give the same
  // injected page.
  auto page = h.handle("GET", "/23/EN_US/MAIN.HTM");
  EXPECT_TRUE(page.text().starts_with("<!DOCTYPE HTML PUBLIC"));
  // The tag must sit between the doctype's '>' and the CR LF that followed it, leaving the rest of
  // the page untouched.
  EXPECT_NE(
      page.text().find(std::string("Transitional//EN\">") + std::string(kBridgeTag) + "\r\n<html>"),
      std::string_view::npos);
}

// A host folder that does not exist turns off the shell and the simulator files, but module
// resources are still served.
TEST(ServeHandler, PreviewWithoutAHostFolderServesOnlyTheModule) {
  Handler h(fixture(), previewOptions("/nonexistent/host"));
  EXPECT_EQ(h.handle("GET", "/").status, 404);
  EXPECT_EQ(h.handle("GET", "/_host/bridge.js").status, 404);
  EXPECT_EQ(h.handle("GET", "/23/EN_US/MAIN.HTM").status, 200);
}

// ---------------------------------------------------------------------------
// Over a real socket on 127.0.0.1.

namespace {
// Member order matters: port is declared after server, so bind(0) runs on a constructed server and
// picks a free port before run() starts on the thread.
struct RunningServer {
  skin::serve::Server server;
  int port;
  std::thread thread;
  explicit RunningServer(Options o = {}) : server(fixture(), std::move(o)), port(server.bind(0)) {
    thread = std::thread([this] { server.run(); });
  }
  // stop() must come before join(): run() only returns once stopped, so joining first would wait
  // forever.
  ~RunningServer() {
    server.stop();
    thread.join();
  }
  // set_url_encode(false) sends targets as written, so encoded sequences such as %2f reach the
  // server undecoded.
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(5, 0);
    c.set_connection_timeout(5, 0);
    c.set_url_encode(false);
    return c;
  }
};
}  // namespace

// Each request here goes through the real transport and checks what only the wire shows: headers
// such as Content-Length and Allow, and the empty body of HEAD.
TEST(ServeSocket, AnswersOnLoopback) {
  RunningServer s;
  auto c = s.client();
  const std::string main = bytesOf(fixture(), "EN_US/MAIN.HTM");

  // A browser's request: compression offered, bytes still go out as stored.
  auto get = c.Get("/23/en_us/main.htm", {{"Accept-Encoding", "gzip, deflate, br"}});
  ASSERT_TRUE(get) << httplib::to_string(get.error());
  EXPECT_EQ(get->status, 200);
  EXPECT_EQ(get->body, main);
  EXPECT_EQ(get->get_header_value("Content-Type"), "text/html");
  EXPECT_EQ(get->get_header_value("Content-Length"), std::to_string(main.size()));
  // Even with compression offered, the answer carries no Content-Encoding and the body equals the
  // stored bytes.
  EXPECT_FALSE(get->has_header("Content-Encoding"));

  auto head = c.Head("/23/EN_US/MAIN.HTM");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(main.size()));
  // HEAD gives the full entity's Content-Length with no body.
  EXPECT_TRUE(head->body.empty());

  auto empty = c.Get("/23/EN_US/EMPTY.JS");
  ASSERT_TRUE(empty) << httplib::to_string(empty.error());
  EXPECT_EQ(empty->status, 200);
  EXPECT_EQ(empty->get_header_value("Content-Length"), "0");

  auto post = c.Post("/23/EN_US/MAIN.HTM", "x=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  EXPECT_EQ(post->get_header_value("Allow"), "GET, HEAD");

  for (const char* t : {"/23/EN_US/..%2f..%2fetc/passwd", "/23/../etc/passwd", "/etc/passwd"}) {
    auto r = c.Get(t);
    ASSERT_TRUE(r) << t;
    EXPECT_EQ(r->status, 404) << t;
  }
}

// A second server binding a port already bound by the first is expected to throw InputError.
TEST(ServeSocket, APortInUseIsAnError) {
  RunningServer s;
  skin::serve::Server second(fixture());
  EXPECT_THROW(second.bind(s.port), skin::InputError);
}

// A stop that arrives before run() makes run() return at once, and return true.
TEST(ServeSocket, StopBeforeRunReturnsAtOnce) {
  skin::serve::Server s(fixture());
  s.bind(0);
  s.stop();
  EXPECT_TRUE(s.run());
}

// The command as a test harness starts it: it prints the address, serves,
// and ends cleanly on SIGTERM.
TEST(ServeCommand, PrintsTheAddressAndStopsOnSigterm) {
  // The module file written to disk is what the child process loads.
  TempDir tmp{"skin-serve"};
  auto modulePath = tmp.path / "VDSkin.dll";
  auto bytes = fixtureModule();
  skin::writeFileAtomic(modulePath, bytes);

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // In the child, standard output goes to the pipe; if exec fails, _exit(127) ends the child at
  // once without running the test framework's exit handlers.
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(SKIN_BINARY, SKIN_BINARY, "serve", modulePath.c_str(), "--port", "0",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // Wrapped as a FILE so fgets can read the first line; the write end was closed above, so fgets
  // sees end of file if the child dies without printing.
  FILE* f = ::fdopen(out[0], "r");
  char line[512] = {};
  bool got = std::fgets(line, sizeof line, f) != nullptr;
  std::string text = line;
  int port = 0;
  char open[256] = {};
  // %*s skips the module path; %255s is bounded to leave room for the terminating NUL in the
  // 256-byte buffer; both the port and the URL must be read for a match.
  bool matched = got && std::sscanf(line, "serving %*s at http://127.0.0.1:%d/ - open %255s", &port,
                                    open) == 2;
  if (matched) {
    EXPECT_EQ(std::string(open), "http://127.0.0.1:" + std::to_string(port) + "/23/EN_US/MAIN.HTM");
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(5, 0);
    auto r = c.Get("/23/EN_US/js/common.js");
    EXPECT_TRUE(r && r->status == 200 && r->body == kCommonJs);
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  bool exited = false;
  // 100 polls of 50 ms give the 5 s the child has to exit after SIGTERM.
  for (int i = 0; i < 100 && !exited; ++i) {  // up to 5 s, then it is a failure
    exited = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A child still alive is killed and reaped so no process outlives the test.
  if (!exited) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(exited) << "still running 5 s after SIGTERM";
  std::fclose(f);
  EXPECT_TRUE(matched) << "first line: " << text;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// ---------------------------------------------------------------------------
// Whole requests: ranges, the Host check, the headers every answer carries.

namespace {

// The handlers below are built with this port, and every Host header that get() sends names it, so
// the Host check passes.
constexpr int kPort = 8023;

// Host always comes first; extra headers are appended after it, so a second Host in `extra` gives
// a request with two.
Request get(std::string target, std::vector<std::pair<std::string, std::string>> extra = {},
            std::string method = "GET") {
  Request r{std::move(method), std::move(target), {{"Host", "127.0.0.1:8023"}}};
  for (auto& h : extra) r.headers.push_back(std::move(h));
  return r;
}

Options withPort(Options o) {
  o.port = kPort;
  return o;
}

// A multipart/byteranges body as (Content-Range, bytes) per part; fails the
// test when it is not well formed.
std::vector<std::pair<std::string, std::string>> parts(const Response& r) {
  // Read order: the delimiter, then either "--" CR LF, which must end the body, or a part head
  // ending in a blank line, then the part's bytes, then CR LF before the next delimiter.
  std::vector<std::pair<std::string, std::string>> out;
  auto type = r.header("Content-Type").value_or("");
  const std::string prefix = "multipart/byteranges; boundary=";
  EXPECT_TRUE(type.starts_with(prefix)) << type;
  if (!type.starts_with(prefix)) return out;
  // Each part starts with "--" followed by the boundary from the Content-Type.
  const std::string delimiter = "--" + type.substr(prefix.size());
  std::string body(r.text());
  std::size_t at = 0;
  while (true) {
    EXPECT_EQ(body.compare(at, delimiter.size(), delimiter), 0) << "at " << at;
    at += delimiter.size();
    if (body.compare(at, 4, "--\r\n") == 0) {
      EXPECT_EQ(at + 4, body.size());
      return out;
    }
    auto headEnd = body.find("\r\n\r\n", at);
    if (headEnd == std::string::npos) {
      ADD_FAILURE() << "part without a header end";
      return out;
    }
    auto head = body.substr(at, headEnd - at);
    auto cr = head.find("Content-Range: bytes ");
    if (cr == std::string::npos) {
      ADD_FAILURE() << "part without Content-Range";
      return out;
    }
    // 21 is the length of "Content-Range: bytes ", so range holds "first-last/total".
    auto range = head.substr(cr + 21, head.find("\r\n", cr) - cr - 21);
    std::size_t first = 0, last = 0;
    // Only first and last are read; the part's length is last - first + 1, e.g. 2 bytes for
    // "4-5/300".
    std::sscanf(range.c_str(), "%zu-%zu", &first, &last);
    auto data = body.substr(headEnd + 4, last - first + 1);
    out.emplace_back(range, data);
    at = headEnd + 4 + data.size();
    // The part's bytes are taken by length rather than by searching, so a body that itself holds a
    // delimiter cannot end a part early.
    EXPECT_EQ(body.compare(at, 2, "\r\n"), 0);
    at += 2;
  }
}

}  // namespace

// Each case runs over three entities: a module page as stored, the same
// page with the bridge tag put in (the range is over what is sent), and
// the preview's shell page.
TEST_F(ServePreview, RangesAsHttpSays) {
  struct Case {
    std::string range;
    int status;
    // 206: the ranges sent, as first-last with "L" for the entity's last
    // byte; 416/200: nothing.
    std::vector<std::string> ranges;
  };
  // Seventeen single bytes at 0, 2, 4 ... 32: each is one byte apart from the next, so none merge,
  // and the count alone must make the answer the whole entity.
  std::string seventeen = "bytes=0-0";
  for (int i = 1; i < 17; ++i)
    seventeen += "," + std::to_string(2 * i) + "-" + std::to_string(2 * i);
  // Ranges that overlap or touch are merged ("0-3,2-6" gives 0-6, "0-1,2-3" gives 0-3), parts come
  // out sorted by offset, a suffix larger than the entity covers it whole, an end past the entity
  // is cut to its last byte, and a range starting past the end is dropped while others remain.
  // Nothing left gives 416; a header that does not parse is ignored, giving 200.
  const Case cases[] = {
      {"bytes=0-0", 206, {"0-0"}},
      {"bytes=0-9", 206, {"0-9"}},
      {"BYTES=2-4", 206, {"2-4"}},
      {"bytes=10-", 206, {"10-L"}},
      {"bytes=-5", 206, {"-5"}},
      {"bytes=-100000", 206, {"0-L"}},
      {"bytes=0-100000", 206, {"0-L"}},
      {"bytes=0-99999999999999999999999", 206, {"0-L"}},
      {"bytes= 0-1 , ", 206, {"0-1"}},
      // the request of the report that read past a page: only the first
      // range can be had
      {"bytes=0-0,271432-439367", 206, {"0-0"}},
      {"bytes=0-3,2-6", 206, {"0-6"}},
      {"bytes=0-1,2-3", 206, {"0-3"}},
      {"bytes=4-5,0-1", 206, {"0-1", "4-5"}},
      {"bytes=0-1,4-5,-2", 206, {"0-1", "4-5", "-2"}},
      {"bytes=0-0,0-0,0-0", 206, {"0-0"}},
      // nothing that can be had
      {"bytes=100000-", 416, {}},
      {"bytes=99999999999999999999999-", 416, {}},
      {"bytes=-0", 416, {}},
      {"bytes=100000-100001,200000-", 416, {}},
      // malformed: the header is ignored
      {"bytes=5-2", 200, {}},
      {"bytes=abc", 200, {}},
      {"bytes=", 200, {}},
      {"bytes=,", 200, {}},
      {"bytes=-", 200, {}},
      {"bytes=0-1-2", 200, {}},
      {"bytes=0 -1", 200, {}},
      {"bytes=+1-2", 200, {}},
      {"bytes=0x10-", 200, {}},
      {"bytes 0-1", 200, {}},
      {"bytes =0-1", 200, {}},
      {"items=0-1", 200, {}},
      {"", 200, {}},
      // too many parts to be worth it: the whole entity
      {seventeen, 200, {}},
  };
  // The same cases run against a handler without preview and one with preview, both on kPort.
  Handler plain(fixture(), withPort({}));
  Handler preview(fixture(), withPort(previewOptions(host)));
  struct Entity {
    const Handler* handler;
    const char* target;
  };
  // The module page once as stored, once with the tag put in under a lower-case name, and the
  // preview shell page.
  for (const Entity& e : {Entity{&plain, "/23/EN_US/MAIN.HTM"},
                          Entity{&preview, "/23/en_us/main.htm"}, Entity{&preview, "/"}}) {
    // The entity is taken from a plain GET on the same handler, so for the preview page offsets
    // count over the bytes with the tag in, as they are sent.
    const std::string entity(e.handler->handle("GET", e.target).text());
    const std::string total = std::to_string(entity.size());
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(e.target) + " Range: " + c.range);
      auto r = e.handler->handle(get(e.target, {{"Range", c.range}}));
      EXPECT_EQ(r.status, c.status);
      // A wrong status has been reported; checking headers and body as well would only add
      // failures that follow from it.
      if (r.status != c.status) continue;
      if (c.status == 200) {
        EXPECT_EQ(r.text(), entity);
        EXPECT_EQ(r.header("Content-Range"), std::nullopt);
        continue;
      }
      if (c.status == 416) {
        EXPECT_EQ(r.header("Content-Range"), "bytes */" + total);
        // A 416 must not carry the entity; its first 16 bytes must be absent from the body.
        EXPECT_EQ(r.text().find(entity.substr(0, 16)), std::string_view::npos);
        continue;
      }
      // The expected (Content-Range, bytes) of every part.
      std::vector<std::pair<std::string, std::string>> want;
      for (const auto& spec : c.ranges) {
        std::size_t first, last;
        // "-N" means the last N bytes: for a 300-byte entity "-5" gives 295-299; otherwise "L" as
        // the end stands for the last byte, e.g. "10-L" gives 10-299.
        if (spec[0] == '-') {
          first = entity.size() - std::stoul(spec.substr(1));
          last = entity.size() - 1;
        } else {
          first = std::stoul(spec);
          auto tail = spec.substr(spec.find('-') + 1);
          last = tail == "L" ? entity.size() - 1 : std::stoul(tail);
        }
        want.emplace_back(std::to_string(first) + "-" + std::to_string(last) + "/" + total,
                          entity.substr(first, last - first + 1));
      }
      // One part goes out as a single 206 with Content-Range on the answer; several go out as
      // multipart, with Content-Range only on each part.
      if (want.size() == 1) {
        EXPECT_EQ(r.header("Content-Range"), "bytes " + want[0].first);
        EXPECT_EQ(r.text(), want[0].second);
      } else {
        EXPECT_EQ(r.header("Content-Range"), std::nullopt);
        EXPECT_EQ(parts(r), want);
      }
    }
  }
}

// In each of these the Range header must have no effect: HEAD, an If-Range that matches none of
// the server's validators, two Range headers (names compared without regard to case), an empty
// entity, and answers other than success.
TEST(ServeRequest, RangeOnlyWhereItApplies) {
  Handler h(fixture(), withPort({}));
  const std::string main = bytesOf(fixture(), "EN_US/MAIN.HTM");
  struct Case {
    const char* what;
    Request request;
    int status;
  };
  const Case cases[] = {
      {"HEAD has no ranges", get("/23/EN_US/MAIN.HTM", {{"Range", "bytes=0-0"}}, "HEAD"), 200},
      {"If-Range without our validators",
       get("/23/EN_US/MAIN.HTM", {{"Range", "bytes=0-0"}, {"If-Range", "\"x\""}}), 200},
      {"two Range headers",
       get("/23/EN_US/MAIN.HTM", {{"Range", "bytes=0-0"}, {"range", "bytes=1-1"}}), 200},
      {"an empty entity", get("/23/EN_US/EMPTY.JS", {{"Range", "bytes=0-0"}}), 200},
      {"not found stays not found", get("/23/EN_US/NONE.HTM", {{"Range", "bytes=0-0"}}), 404},
      {"other methods", get("/23/EN_US/MAIN.HTM", {{"Range", "bytes=0-0"}}, "POST"), 405},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = h.handle(c.request);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.header("Content-Range"), std::nullopt);
    // Only the successful MAIN.HTM cases are checked for the whole page as the body.
    if (c.status == 200 && c.request.target == "/23/EN_US/MAIN.HTM") {
      EXPECT_EQ(r.text(), main);
    }
  }
}

// The Host must match one of the accepted names on the server's port exactly; other names,
// trailing dots, other ports, zero-padded ports, IPv6 and numeric spellings of the address all get
// 421, while no Host or several get 400.
TEST_F(ServePreview, OnlyTheServersOwnHostIsAnswered) {
  struct Case {
    std::vector<std::string> hosts;  // the Host headers sent
    int status;
  };
  const Case cases[] = {
      {{"127.0.0.1:8023"}, 200},
      {{"localhost:8023"}, 200},
      {{"LocalHost:8023"}, 200},
      // a name rebound to 127.0.0.1 is another site
      {{"evil.example:8023"}, 421},
      {{"evil.example"}, 421},
      {{"127.0.0.1.evil.example:8023"}, 421},
      {{"localhost.:8023"}, 421},
      {{"127.0.0.1"}, 421},
      {{"127.0.0.1:8024"}, 421},
      {{"127.0.0.1:08023"}, 421},
      {{"127.0.0.1:8023.evil.example"}, 421},
      {{"[::1]:8023"}, 421},
      {{"2130706433:8023"}, 421},
      {{"127.1:8023"}, 421},
      {{""}, 421},
      // none, or more than one
      {{}, 400},
      {{"127.0.0.1:8023", "127.0.0.1:8023"}, 400},
      {{"127.0.0.1:8023", "evil.example:8023"}, 400},
  };
  Handler h(fixture(), withPort(previewOptions(host)));
  for (const auto& c : cases) {
    for (const char* target : {"/", "/_host/bridge.js", "/23/EN_US/MAIN.HTM"}) {
      for (const char* method : {"GET", "HEAD", "POST"}) {
        SCOPED_TRACE(std::string(method) + " " + target +
                     " Host: " + (c.hosts.empty() ? "(none)" : c.hosts.back()));
        Request r{method, target, {}};
        for (const auto& v : c.hosts) r.headers.emplace_back("Host", v);
        auto a = h.handle(r);
        // POST with a good Host gets 405, while with a bad or missing Host the expected status is
        // 421 or 400 for POST too: the Host check is expected to come before the method check.
        if (c.status == 200 && std::string_view(method) == "POST") {
          EXPECT_EQ(a.status, 405);
          continue;
        }
        EXPECT_EQ(a.status, c.status);
        if (c.status != 200) {
          EXPECT_EQ(a.header("Content-Type"), "text/plain");
          // A refusal must be short plain text, with no markup and no script a page could make use
          // of.
          EXPECT_EQ(a.text().find('<'), std::string_view::npos);
          EXPECT_EQ(a.text().find("window"), std::string_view::npos);
        }
      }
    }
  }
  // On port 80 a browser leaves the port out.
  Options o = previewOptions(host);
  o.port = 80;
  Handler on80(fixture(), o);
  for (const char* v : {"127.0.0.1", "localhost", "127.0.0.1:80"}) {
    Request r{"GET", "/", {{"Host", v}}};
    EXPECT_EQ(on80.handle(r).status, 200) << v;
  }
}

// The three fixed headers and frame-ancestors 'self' in the policy are expected on every answer:
// found, not found, refused method, range, unsatisfiable range, wrong Host and missing Host.
TEST_F(ServePreview, EveryAnswerRefusesSniffingAndFraming) {
  Handler plain(fixture(), withPort({}));
  Handler preview(fixture(), withPort(previewOptions(host)));
  const std::map<std::string, std::string> wanted = {
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "SAMEORIGIN"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
  };
  struct Case {
    const Handler* h;
    Request request;
  };
  const Case cases[] = {
      {&plain, get("/23/EN_US/MAIN.HTM")},
      {&plain, get("/23/EN_US/IMG/TAB01.GIF")},
      {&plain, get("/23/EN_US/NONE.HTM")},
      {&plain, get("/23/EN_US/MAIN.HTM", {}, "PUT")},
      {&plain, get("/23/EN_US/MAIN.HTM", {{"Range", "bytes=0-0"}})},
      {&plain, get("/23/EN_US/MAIN.HTM", {{"Range", "bytes=99999-"}})},
      {&plain, Request{"GET", "/23/EN_US/MAIN.HTM", {{"Host", "evil.example"}}}},
      {&preview, get("/")},
      {&preview, get("/23/EN_US/MAIN.HTM")},
      {&preview, get("/_host/bridge.js")},
      {&preview, get("/_host/missing.js")},
      {&preview, Request{"GET", "/", {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.method + " " + c.request.target);
    auto r = c.h->handle(c.request);
    for (const auto& [k, v] : wanted) EXPECT_EQ(r.header(k), v) << k;
    auto csp = r.header("Content-Security-Policy").value_or("");
    EXPECT_NE(csp.find("frame-ancestors 'self'"), std::string::npos) << csp;
    // In preview the policy must allow inline script but no other origin, no eval, no plugins and
    // no wildcard source.
    if (c.h == &preview) {
      // Inline scripts and handlers run (the pages are built on them);
      // nothing comes from another origin, no eval, no plugins.
      for (const char* d : {"default-src 'self'", "script-src 'self' 'unsafe-inline'",
                            "object-src 'none'", "base-uri 'self'", "frame-src 'self'"})
        EXPECT_NE(csp.find(d), std::string::npos) << d << " in " << csp;
      EXPECT_EQ(csp.find("unsafe-eval"), std::string::npos);
      EXPECT_EQ(csp.find('*'), std::string::npos);
    }
  }
}

// ---------------------------------------------------------------------------
// The transport, with raw sockets.

namespace {

// A client socket on 127.0.0.1:port that gives up reading after 5 s.
struct RawClient {
  int fd = -1;
  explicit RawClient(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // After 5 s with nothing to read, recv fails with a timeout rather than blocking; readAll then
    // ends and reports the connection as not closed.
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~RawClient() {
    if (fd >= 0) ::close(fd);
  }
  // A single send call: true only when the whole request went out at once; no retry on a partial
  // send.
  bool send(std::string_view bytes) const {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // Everything until the server closes; `closed` false when it had not
  // closed after 5 s.
  std::string readAll(bool* closed = nullptr) const {
    std::string out;
    char buf[65536];
    while (true) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n > 0) {
        out.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      // An orderly close and a reset both count as the server having closed; any other failure,
      // such as the read timing out, does not.
      if (closed) *closed = n == 0 || errno == ECONNRESET;
      return out;
    }
  }
};

struct Answer {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// Splits what a server sent into its answers (to requests other than HEAD).
std::vector<Answer> answers(std::string_view bytes) {
  std::vector<Answer> out;
  while (!bytes.empty()) {
    auto end = bytes.find("\r\n\r\n");
    if (!bytes.starts_with("HTTP/1.1 ") || end == std::string_view::npos) {
      ADD_FAILURE() << "not an answer: " << bytes.substr(0, 80);
      break;
    }
    Answer a;
    // The three characters after "HTTP/1.1 " are the status code.
    a.status = std::atoi(std::string(bytes.substr(9, 3)).c_str());
    std::string head(bytes.substr(0, end));
    // Starts after the status line; each CR LF found starts a header line that runs to the next CR
    // LF or the end of the head.
    for (std::size_t at = head.find("\r\n"); at != std::string::npos;) {
      auto next = head.find("\r\n", at + 2);
      auto line =
          head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
      auto colon = line.find(':');
      auto name = skin::lowerAscii(line.substr(0, colon));
      // The value is taken from two characters after the colon, so one space after the colon is
      // assumed.
      a.headers[name] = line.substr(colon + 2);
      at = next;
    }
    std::size_t length = std::stoul(a.headers["content-length"]);
    bytes.remove_prefix(end + 4);
    if (bytes.size() < length) {
      ADD_FAILURE() << "body cut short: " << bytes.size() << " of " << length;
      break;
    }
    a.body = bytes.substr(0, length);
    bytes.remove_prefix(length);
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace

// Each case writes its bytes in one send and expects the server to have closed the connection by
// the end: through Connection: close, HTTP/1.0 without keep-alive, or a refusal. The statuses list
// every answer in order, so pipelined requests and a POST whose body is skipped each give their
// own answer.
TEST(ServeSocket, RequestsAsSent) {
  RunningServer s;
  const std::string host = "Host: 127.0.0.1:" + std::to_string(s.port) + "\r\n";
  const std::string main = bytesOf(fixture(), "EN_US/MAIN.HTM");
  const std::string page = "GET /23/EN_US/MAIN.HTM HTTP/1.1\r\n";
  const std::string close = "Connection: close\r\n";
  struct Case {
    const char* what;
    std::string sent;
    std::vector<int> statuses;
  };
  const Case cases[] = {
      {"ranges", page + host + "Range: bytes=0-0,271432-439367\r\n" + close + "\r\n", {206}},
      {"unsatisfiable", page + host + "Range: bytes=100000-\r\n" + close + "\r\n", {416}},
      {"two requests in one write",
       page + host + "\r\n" + "GET /23/EN_US/js/common.js HTTP/1.1\r\n" + host + close + "\r\n",
       {200, 200}},
      {"a body is read past",
       "POST /23/EN_US/MAIN.HTM HTTP/1.1\r\n" + host + "Content-Length: 3\r\n\r\nx=1" + page +
           host + close + "\r\n",
       {405, 200}},
      {"an empty line before the request",
       "\r\n\r\nGET /23/EN_US/MAIN.HTM HTTP/1.1\r\n" + host + close + "\r\n",
       {200}},
      // Line ends are CR LF: a bare LF, which one reader may take for a line
      // end and another not, is refused.
      {"bare line ends", "\r\nGET /23/EN_US/MAIN.HTM HTTP/1.1\n" + host + close + "\n", {400}},
      {"HTTP/1.0 ends the connection",
       "GET /23/EN_US/MAIN.HTM HTTP/1.0\r\n" + host + "\r\n",
       {200}},
      {"no Host", page + close + "\r\n", {400}},
      {"HTTP/1.0 without Host", "GET /23/EN_US/MAIN.HTM HTTP/1.0\r\n\r\n", {400}},
      {"another Host",
       page + "Host: evil.example:" + std::to_string(s.port) + "\r\n" + close + "\r\n",
       {421}},
      {"not HTTP", "hello\r\n\r\n", {400}},
      {"HTTP/2.0", "GET / HTTP/2.0\r\n" + host + "\r\n", {505}},
      {"control character in the target", "GET /23/a\x01z HTTP/1.1\r\n" + host + "\r\n", {400}},
      {"space before the colon", page + "Host : 127.0.0.1\r\n\r\n", {400}},
      {"folded header", page + host + "X-A: 1\r\n  2\r\n\r\n", {400}},
      {"two lengths",
       "POST / HTTP/1.1\r\n" + host + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n",
       {400}},
      {"chunked body",
       "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       {501}},
      {"body too large",
       "POST / HTTP/1.1\r\n" + host + "Content-Length: 2000000000\r\n\r\n",
       {413}},
      {"header too large", page + host + "X-Pad: " + std::string(20000, 'a') + "\r\n\r\n", {431}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient client(s.port);
    ASSERT_GE(client.fd, 0);
    ASSERT_TRUE(client.send(c.sent));
    bool closed = false;
    auto got = answers(client.readAll(&closed));
    EXPECT_TRUE(closed) << "the connection stayed open";
    std::vector<int> statuses;
    for (const auto& a : got) statuses.push_back(a.status);
    EXPECT_EQ(statuses, c.statuses);
    for (const auto& a : got) {
      EXPECT_EQ(a.headers.at("x-content-type-options"), "nosniff");
      if (a.status == 206) {
        // Only the first byte is expected: the far range in the "ranges" case lies past the page.
        EXPECT_EQ(a.headers.at("content-range"), "bytes 0-0/" + std::to_string(main.size()));
        EXPECT_EQ(a.body, main.substr(0, 1));
      }
      if (a.status == 416) {
        EXPECT_EQ(a.headers.at("content-range"), "bytes */" + std::to_string(main.size()));
      }
    }
  }
}

// Forty clients that send half a request and wait hold a connection each,
// and nothing more: a normal request is answered meanwhile, well before
// the time the server gives them to finish.
TEST(ServeSocket, SlowClientsDoNotHoldOthers) {
  // Forty connections each send a request line and Host but no blank line, so each stays in the
  // middle of its header block.
  RunningServer s;
  const std::string half =
      "GET /23/EN_US/MAIN.HTM HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port) + "\r\n";
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 40; ++i) {
    slow.push_back(std::make_unique<RawClient>(s.port));
    ASSERT_GE(slow.back()->fd, 0);
    ASSERT_TRUE(slow.back()->send(half));
  }
  // Shorter timeouts than the default 5 s, so a normal request held behind the slow ones fails
  // rather than waiting.
  auto c = s.client();
  c.set_connection_timeout(4, 0);
  c.set_read_timeout(4, 0);
  auto r = c.Get("/23/EN_US/js/common.js");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, kCommonJs);
  // Each slow client can still finish its request.
  ASSERT_TRUE(slow.front()->send("Connection: close\r\n\r\n"));
  auto a = answers(slow.front()->readAll());
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].status, 200);
}

TEST(ServeSocket, TimeOutsAndTheConnectionLimit) {
  {
    // All three time limits are 200 ms, far below RawClient's 5 s read timeout, so a connection
    // still open after 5 s has not been closed on time.
    Options o;
    o.limits.idle = std::chrono::milliseconds(200);
    o.limits.head = std::chrono::milliseconds(200);
    o.limits.body = std::chrono::milliseconds(200);
    RunningServer s(o);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(s.port) + "\r\n";
    struct Case {
      const char* what;
      std::string sent;
      std::vector<int> statuses;
    };
    // Only a request cut short in its headers gets 408; an idle connection, one sending only blank
    // lines, and one whose body is cut short are closed with no answer.
    const Case cases[] = {
        {"idle: closed without a word", "", {}},
        {"half a request: 408", "GET /23/EN_US/MAIN.HTM HTTP/1.1\r\n" + host, {408}},
        {"a request dripping blank lines", "\r\n\r\n\r\n", {}},
        {"half a body", "POST / HTTP/1.1\r\n" + host + "Content-Length: 10\r\n\r\nabc", {}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      RawClient client(s.port);
      ASSERT_GE(client.fd, 0);
      if (!c.sent.empty()) {
        ASSERT_TRUE(client.send(c.sent));
      }
      bool closed = false;
      auto got = answers(client.readAll(&closed));
      EXPECT_TRUE(closed) << "still open after 5 s";
      std::vector<int> statuses;
      for (const auto& a : got) statuses.push_back(a.status);
      EXPECT_EQ(statuses, c.statuses);
    }
  }
  {
    Options o;
    // With two connections allowed, the third is answered 503 and closed without sending anything.
    o.limits.maxConnections = 2;
    RunningServer s(o);
    auto held = std::make_unique<RawClient>(s.port);
    RawClient alsoHeld(s.port);
    // Accepted in the order they connected: the third is one too many.
    RawClient third(s.port);
    ASSERT_GE(third.fd, 0);
    bool closed = false;
    auto got = answers(third.readAll(&closed));
    EXPECT_TRUE(closed);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].status, 503);
    // Once one of them is gone there is room again.
    held.reset();
    auto c = s.client();
    bool served = false;
    for (int i = 0; i < 50 && !served; ++i) {
      auto r = c.Get("/23/EN_US/js/common.js");
      served = r && r->status == 200;
      if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(served) << "no room after a held connection closed";
  }
}
