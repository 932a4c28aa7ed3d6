// skin serve: the request-to-response mapping (no sockets), the bridge
// injection of the preview, and the server over a real loopback socket.

#include "skin/serve.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "module_builder.h"
#include "skin/inventory.h"

namespace fs = std::filesystem;
using skin::serve::Handler;
using skin::serve::injectBridge;
using skin::serve::kBridgeTag;
using skin::serve::Options;

namespace {

const std::string kMainPage =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n"
    "<html>\r\n<head>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-kr\">\r\n"
    "<title>Kestrix</title>\r\n"
    "<link rel=\"stylesheet\" type=\"text/css\" href=\"style/style.css\">\r\n"
    "</head>\r\n<body>\r\n<script type=\"text/javascript\" src=\"js/common.js\"></script>\r\n"
    "</body>\r\n</html>\r\n";
const std::string kDialogNoDoctype =
    "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
    "charset=euc-jp\">\r\n</head>\r\n<body></body>\r\n</html>\r\n";
const std::string kCommonJs = "function OnKeyDown() {\r\n}\r\n";
const std::string kEnStyle = ".tab01 { background: url(../img/tab01.gif); }\r\n";
const std::string kPtStyle = ".tab01 { background: url(../img/tab01.gif) no-repeat; }\r\n";

skin::Bytes gifWithMark(std::uint8_t mark) {
  auto gif = skin::test::tinyGif();
  gif.push_back(mark);  // after the trailer: tells the two locales' images apart
  return gif;
}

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

const skin::Module& fixture() {
  static const skin::Module m(fixtureModule());
  return m;
}

std::string bytesOf(const skin::Module& m, const char* name) {
  auto r = m.find(name);
  if (!r) return "<missing " + std::string(name) + ">";
  return {reinterpret_cast<const char*>(r->bytes().data()), r->bytes().size()};
}

Options previewOptions(const fs::path& hostDir) {
  Options o;
  o.preview = true;
  o.hostDir = hostDir;
  return o;
}

// A scratch folder removed at the end of the test.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "skin-serve-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  void write(const fs::path& rel, const std::string& text) const {
    fs::create_directories((path / rel).parent_path());
    std::ofstream(path / rel, std::ios::binary) << text;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Module resources, without preview: what is served, byte for byte.

TEST(ServeHandler, ServesModuleNamesAsTheLoaderFindsThem) {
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
  const char* targets[] = {
      // not in the module, or not in this locale
      "/23/EN_US/MISSING.HTM",
      "/23/EN_US/APPADD.HTM",
      "/23/EN_US/JS",
      "/23/EN_US/",
      "/23/",
      "/23",
      "/",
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
    EXPECT_EQ(r.text().find("root:"), std::string_view::npos);
  }
}

TEST(ServeHandler, OtherMethodsAre405WithAllow) {
  Handler h(fixture());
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

TEST(ServeInject, CharsetDeclarationStaysWithinTheFirst1024Bytes) {
  for (const std::string& page : {kMainPage, kDialogNoDoctype}) {
    auto before = skin::serve::charsetDeclarationEnd(page);
    auto after = skin::serve::charsetDeclarationEnd(injectBridge(page));
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*after, *before + kBridgeTag.size());
    EXPECT_LE(*after, 1024u);
  }
  // A realistic page carries its declaration within the first few hundred
  // bytes: the tag must stay short enough for that to survive.
  EXPECT_LE(kBridgeTag.size(), 64u);
  EXPECT_EQ(skin::serve::charsetDeclarationEnd("<meta charset=\"utf-8\"><p>"), 22u);
  EXPECT_EQ(skin::serve::charsetDeclarationEnd("<META NAME=x><p>"), std::nullopt);
}

// ---------------------------------------------------------------------------
// Preview: the simulator's files, confined to the host folder.

struct ServePreview : ::testing::Test {
  TempDir tmp;
  fs::path host;
  void SetUp() override {
    host = tmp.path / "host";
    tmp.write("host/index.html", "<!DOCTYPE html><title>shell</title>");
    tmp.write("host/bridge.js", "window.external = {};\n");
    tmp.write("host/lib/controls.js", "// controls\n");
    tmp.write("host/.hidden", "secret");
    tmp.write("README.md", "outside the host folder");
    tmp.write("secret.txt", "root:x:0:0");
    fs::create_symlink(tmp.path / "secret.txt", host / "escape.js");
    fs::create_symlink(tmp.path, host / "up");
    fs::create_symlink(host / "bridge.js", host / "alias.js");
  }
  Handler handler() const { return Handler(fixture(), previewOptions(host)); }
};

TEST_F(ServePreview, ServesTheShellAndTheSimulator) {
  struct Case {
    const char* target;
    const char* file;  // below the host folder
    const char* type;
  };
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

TEST_F(ServePreview, AnswersTheInventoryForTheSimulator) {
  auto r = handler().handle("GET", "/_host/inventory.json");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(r.text(), skin::inventory::toJson());
  // only the preview serves it
  EXPECT_EQ(Handler(fixture(), {}).handle("GET", "/_host/inventory.json").status, 404);
}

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
  auto page = h.handle("GET", "/23/EN_US/MAIN.HTM");
  EXPECT_TRUE(page.text().starts_with("<!DOCTYPE HTML PUBLIC"));
  EXPECT_NE(
      page.text().find(std::string("Transitional//EN\">") + std::string(kBridgeTag) + "\r\n<html>"),
      std::string_view::npos);
}

TEST(ServeHandler, PreviewWithoutAHostFolderServesOnlyTheModule) {
  Handler h(fixture(), previewOptions("/nonexistent/host"));
  EXPECT_EQ(h.handle("GET", "/").status, 404);
  EXPECT_EQ(h.handle("GET", "/_host/bridge.js").status, 404);
  EXPECT_EQ(h.handle("GET", "/23/EN_US/MAIN.HTM").status, 200);
}

// ---------------------------------------------------------------------------
// Over a real socket on 127.0.0.1.

namespace {
struct RunningServer {
  skin::serve::Server server;
  int port;
  std::thread thread;
  explicit RunningServer(Options o = {}) : server(fixture(), std::move(o)), port(server.bind(0)) {
    thread = std::thread([this] { server.run(); });
  }
  ~RunningServer() {
    server.stop();
    thread.join();
  }
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(5, 0);
    c.set_connection_timeout(5, 0);
    c.set_url_encode(false);
    return c;
  }
};
}  // namespace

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
  EXPECT_FALSE(get->has_header("Content-Encoding"));

  auto head = c.Head("/23/EN_US/MAIN.HTM");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(main.size()));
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

TEST(ServeSocket, APortInUseIsAnError) {
  RunningServer s;
  skin::serve::Server second(fixture());
  EXPECT_THROW(second.bind(s.port), skin::InputError);
}

TEST(ServeSocket, StopBeforeRunReturnsAtOnce) {
  skin::serve::Server s(fixture());
  s.bind(0);
  s.stop();
  EXPECT_TRUE(s.run());
}

// The command as a test harness starts it: it prints the address, serves,
// and ends cleanly on SIGTERM.
TEST(ServeCommand, PrintsTheAddressAndStopsOnSigterm) {
  TempDir tmp;
  auto modulePath = tmp.path / "VDSkin.dll";
  auto bytes = fixtureModule();
  skin::writeFileAtomic(modulePath, bytes);

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(SKIN_BINARY, SKIN_BINARY, "serve", modulePath.c_str(), "--port", "0",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  FILE* f = ::fdopen(out[0], "r");
  char line[512] = {};
  bool got = std::fgets(line, sizeof line, f) != nullptr;
  std::string text = line;
  int port = 0;
  char open[256] = {};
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
  for (int i = 0; i < 100 && !exited; ++i) {  // up to 5 s, then it is a failure
    exited = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!exited) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(exited) << "still running 5 s after SIGTERM";
  std::fclose(f);
  EXPECT_TRUE(matched) << "first line: " << text;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
