// Writes generated seeds for the fuzz targets:
//
//   fuzz_seedgen OUT [MODULE...]
//
// OUT/reader     small modules from the test builder, whole and broken
//                (cut short, a looping tree, counts past the section); no
//                whole built module: one input runs every rule, and a large
//                one would make each execution slow
// OUT/pe         small modules of every shape the builder makes (PE32 and
//                PE32+, exports, no imports...), and their headers cut short
// OUT/resources  .rsrc sections of builder modules, sound and broken, as
//                fuzz_resources places them
// OUT/version    version records: the builder's, broken ones, each MODULE's
// OUT/page, script, sheet, catalogue
//                the locale sources of the tree by kind (.HTM, .JS, .CSS,
//                the catalogues) in pieces of at most 512 bytes, and a few
//                hand-made corner cases
// OUT/resolve    referrer and reference pairs
// OUT/refgraph   small sets of pages, scripts and sheets that reference
//                each other (name LF bytes NUL ...)
// OUT/stage_text the locale sources of the tree (a selector byte, then the
//                file) and the module's text resources as they are carried
// OUT/serve      request lines
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "module_builder.h"
#include "skin/charset.h"
#include "skin/io.h"
#include "skin/resources.h"

namespace fs = std::filesystem;
using skin::Bytes;
using skin::test::ModuleLayout;
using skin::test::ModuleSpec;

namespace {

int written = 0;

void put(const fs::path& dir, const std::string& name, const void* data, std::size_t size) {
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  ++written;
}
void put(const fs::path& dir, const std::string& name, const Bytes& b) {
  put(dir, name, b.data(), b.size());
}
void put(const fs::path& dir, const std::string& name, std::string_view s) {
  put(dir, name, s.data(), s.size());
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Must match the table of fuzz_stage_text.cpp.
const std::vector<std::string_view> kNames = {
    "EN_US/MAIN.HTM", "EN_US/STYLE/STYLE.CSS", "EN_US/IMG/TAB01.GIF",    "ES_LA/JS/STRING.JS",
    "PT_BR/MAIN.HTM", "JP_JP/MAIN.HTM",        "JP_JP/JS/STRING_JIS.JS", "JP_JP/STYLE/STYLE.CSS",
    "KO_KR/MAIN.HTM", "KO_KR/STYLE/STYLE.CSS", "PT_BR/JS/STRING.JS",
};

// The selector whose name is carried like `name`.
std::optional<std::uint8_t> selectorFor(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<std::uint8_t>(i);
  skin::Charset cs;
  try {
    cs = skin::charsetFor(name);
  } catch (const skin::InputError&) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i].substr(0, 5) == name.substr(0, 5) && skin::charsetFor(kNames[i]) == cs)
      return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

std::string safeName(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c == '/') c = '_';
  return s;
}

void readerSeeds(const fs::path& out) {
  ModuleSpec spec;
  spec.html("EN_US/MAIN.HTM", "<html>\r\n<script src=\"JS/COMMON.JS\"></script></html>\r\n")
      .html("EN_US/JS/COMMON.JS", "var g_x;\r\n")
      .html("EN_US/IMG/TAB01.GIF", skin::test::tinyGif())
      .html("KO_KR/MAIN.HTM", "<html>\xb0\xa1</html>\r\n");
  ModuleLayout layout;
  const Bytes good = skin::test::buildModule(spec, &layout);
  put(out, "small.dll", good);

  ModuleSpec bare;
  bare.version = std::nullopt;
  bare.relocations = false;
  put(out, "bare.dll", skin::test::buildModule(bare));

  ModuleSpec unsorted = spec;
  unsorted.sortTree = false;
  unsorted.html("EN_US/A.HTM", "a");
  put(out, "unsorted.dll", skin::test::buildModule(unsorted));

  // Cut short inside the headers, the section table and the resources.
  for (std::size_t n : {std::size_t(64), std::size_t(layout.sectionTableOffset + 8),
                        std::size_t(layout.rsrcOffset + 20), good.size() - 1}) {
    if (n >= good.size()) continue;
    put(out, "cut" + std::to_string(n) + ".dll", Bytes(good.begin(), good.begin() + n));
  }
  // A name directory whose first entry points back at the root: a loop.
  if (layout.directoryOffsets.size() > 1) {
    Bytes loop = good;
    put32(loop, layout.directoryOffsets[1] + 16 + 4, 0x80000000u);
    put(out, "loop.dll", loop);
  }
  // The root claims far more entries than the section holds.
  {
    Bytes many = good;
    many[layout.rsrcOffset + 12] = 0xFF;
    many[layout.rsrcOffset + 13] = 0x7F;
    put(out, "count.dll", many);
  }
  // The first data entry's size runs past the section.
  if (layout.firstDataEntryOffset) {
    Bytes big = good;
    put32(big, layout.firstDataEntryOffset + 4, 0xFFFFFFF0u);
    put(out, "datasize.dll", big);
  }
  // An overlay after the image.
  {
    Bytes over = good;
    over.insert(over.end(), 4096, 0xCC);
    put(out, "overlay.dll", over);
  }
}

// The builder's modules in the shape fuzz_resources builds around its
// input (no .reloc, so .rsrc is the last section at the same RVA): their
// resource sections, and broken copies of the first.
void resourceSeeds(const fs::path& out) {
  auto section = [](const ModuleSpec& spec, ModuleLayout* layout = nullptr) {
    ModuleLayout l;
    ModuleSpec s = spec;
    s.relocations = false;
    Bytes m = skin::test::buildModule(s, &l);
    if (layout) *layout = l;
    return Bytes(m.begin() + l.rsrcOffset, m.begin() + l.rsrcOffset + l.rsrcSize);
  };
  ModuleSpec spec;
  spec.html("EN_US/MAIN.HTM", "<html></html>\r\n")
      .html("EN_US/IMG/TAB01.GIF", skin::test::tinyGif())
      .html("KO_KR/MAIN.HTM", "<html>\xb0\xa1</html>\r\n");
  ModuleLayout layout;
  const Bytes good = section(spec, &layout);
  put(out, "small.rsrc", good);

  ModuleSpec bare;
  bare.version = std::nullopt;
  bare.html("A", "a");
  put(out, "one.rsrc", section(bare));

  ModuleSpec mixed = spec;
  mixed.add({skin::test::named("MYTYPE"), skin::test::id(7), 0x0409, 1252, {1, 2, 3}});
  mixed.add({skin::test::id(23), skin::test::named("EN_US/MAIN.HTM"), 0x0409, 0, {4}});
  mixed.add({skin::test::id(23), skin::test::id(300), skin::kLangKorean, 0, {5}});
  put(out, "mixed.rsrc", section(mixed));

  ModuleSpec unsorted = spec;
  unsorted.sortTree = false;
  unsorted.html("EN_US/A.HTM", "a");
  put(out, "unsorted.rsrc", section(unsorted));

  // Offsets inside the section, for the broken copies.
  auto at = [&](std::uint32_t fileOffset) { return fileOffset - layout.rsrcOffset; };
  if (layout.directoryOffsets.size() > 1) {
    Bytes loop = good;
    put32(loop, at(layout.directoryOffsets[1]) + 16 + 4, 0x80000000u);
    put(out, "loop.rsrc", loop);
  }
  {
    Bytes many = good;
    many[12] = 0xFF;
    many[13] = 0x7F;
    put(out, "count.rsrc", many);
  }
  if (layout.firstDataEntryOffset) {
    Bytes big = good;
    put32(big, at(layout.firstDataEntryOffset) + 4, 0xFFFFFFF0u);
    put(out, "datasize.rsrc", big);
  }
  put(out, "cut.rsrc", Bytes(good.begin(), good.begin() + good.size() / 2));
}

void peSeeds(const fs::path& out) {
  std::vector<std::pair<std::string, ModuleSpec>> specs;
  ModuleSpec plain;
  plain.version = std::nullopt;
  specs.emplace_back("plus", plain);
  ModuleSpec pe32 = plain;
  pe32.pe32 = true;
  pe32.machine = 0x014C;
  specs.emplace_back("pe32", pe32);
  ModuleSpec exports = plain;
  exports.exports = {"Run", "Stop"};
  exports.imports = {"KERNEL32.dll", "USER32.dll"};
  specs.emplace_back("exports", exports);
  ModuleSpec none = plain;
  none.imports.clear();
  none.relocations = false;
  specs.emplace_back("noimports", none);
  for (const auto& [name, spec] : specs) {
    ModuleLayout layout;
    Bytes m = skin::test::buildModule(spec, &layout);
    put(out, name + ".dll", m);
    // The headers alone: every section then lies past the file's end.
    put(out, name + "-headers.dll", Bytes(m.begin(), m.begin() + layout.rsrcOffset / 2));
  }
}

// A source file of the tree as seeds of at most `max` bytes each, cut at
// line ends: the fuzzer's speed falls with the size of its inputs, and the
// pieces carry every construct the whole file does.
void sourceFile(const fs::path& out, const fs::path& path, const std::string& name,
                std::size_t max = 512) {
  const Bytes b = skin::readFile(path);
  std::size_t start = 0;
  for (int part = 0; start < b.size(); ++part) {
    std::size_t end = std::min(b.size(), start + max);
    if (end < b.size()) {
      // Back to just after the last line end, unless the piece has none.
      std::size_t lf = end;
      while (lf > start && b[lf - 1] != '\n') --lf;
      if (lf > start) end = lf;
    }
    put(out, safeName(name) + "." + std::to_string(part), b.data() + start, end - start);
    start = end;
  }
}

void textSeeds(const fs::path& out, const fs::path& tree) {
  for (std::string_view loc : {"EN_US", "ES_LA", "JP_JP", "KO_KR", "PT_BR"}) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(tree / loc, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      auto name = fs::relative(it->path(), tree).generic_string();
      auto ext = skin::upperAscii(it->path().extension().string());
      if (ext == ".HTM") sourceFile(out / "page", it->path(), name);
      if (ext == ".CSS") sourceFile(out / "sheet", it->path(), name);
      if (ext == ".JS") {
        sourceFile(out / "script", it->path(), name);
        if (it->path().stem().string().starts_with("STRING"))
          sourceFile(out / "catalogue", it->path(), name);
      }
    }
  }
  put(out / "page", "corners",
      "<!DOCTYPE html><!-- <script> --><p a=1 b='2' c=\"&amp;&#39;&#x41;\" d>\n"
      "<script>var s = \"</scr\" + \"ipt>\"; x('IMG/A.GIF');</script>\n"
      "<style>body{background:url( 'IMG/B.GIF' )}</style><img src=\"#\" "
      "setupImage=\"a.gif;b.gif\"\nonclick=\"go('X.HTM')\" style=\"background:url(C.GIF)\">"
      "<a href=\"javascript:f('Y.HTM')\">");
  put(out / "script", "corners",
      "<!-- old\nvar a = /re[/]g/, b = a / 2 / 3; // 'no'\n/* \"no\" */ var c = 'a\\'b' + "
      "\"c.gif\";\nvar d = \"\\x41\\u0042\\\n\"; var e = 'open\nf(0x1F, 1.5e3, .5)");
  put(out / "sheet", "corners",
      "@import \"A.CSS\";\n@import url(B.CSS);\n/* url(no.gif) */ a { background: url( \"C.GIF\" ) "
      "}\nb { background: url(D.GIF) } c { background: url('E.GIF) }\n");
  put(out / "catalogue", "corners",
      "// c\nvar A = 0x1F;\nvar B = 010;\nvar C = 'x\\'y';\nvar D = [\"a\", 'b'];\n"
      "var E = new Array(\"c\", \"d\");\nvar F = \"line\\\ncontinued\";\nvar G = ;\n");

  // Referrer LF reference.
  const char* pairs[] = {
      "EN_US/STYLE/STYLE.CSS\n../IMG/TAB01.GIF",
      "EN_US/MAIN.HTM\nJS/MAIN.JS?x=1#top",
      "EN_US/MAIN.HTM\n../../x",
      "EN_US/MAIN.HTM\n./a/./b/../c.gif",
      "EN_US/MAIN.HTM\nhttp://example/",
      "EN_US/MAIN.HTM\n/abs",
      "EN_US/A/B/C.HTM\n..",
      "MAIN.HTM\n.",
      "EN_US/MAIN.HTM\n",
      "a//b/c\n..//x",
  };
  int i = 0;
  for (const char* p : pairs)
    put(out / "resolve", "pair" + std::to_string(i++), std::string_view(p));

  // Name LF bytes NUL, for each resource.
  auto set = [&](const std::string& name,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> files) {
    std::string s;
    for (const auto& [n, body] : files) {
      s.append(n).append("\n").append(body);
      s.push_back('\0');
    }
    put(out / "refgraph", name, s);
  };
  set("pages",
      {{"EN_US/MAIN.HTM",
        "<script src=\"JS/MAIN.JS\"></script><img src=\"IMG/A.GIF\">"
        "<link rel=stylesheet href=\"STYLE/S.CSS\"><a href=\"../KO_KR/MAIN.HTM\">"
        "<iframe src=\"about:blank\"></iframe><img src=\"img\\b.gif\">"},
       {"EN_US/JS/MAIN.JS", "var a = 'MISSING.HTM', b = 'IMG/' + 'A.GIF', c = \"main.htm\";"},
       {"EN_US/STYLE/S.CSS", "a { background: url(../IMG/A.GIF) } b { background: url(/x.gif) }"},
       {"EN_US/IMG/A.GIF", "GIF89a"},
       {"KO_KR/MAIN.HTM", "<a href=\"../EN_US/MAIN.HTM\">"}});
  set("root", {{"MAIN.HTM", "<a href=\"../X.HTM\"><a href=\"EN_US/MAIN.HTM\">"},
               {"EN_US/MAIN.HTM", "<script>f('../MAIN.HTM')</script>"}});
}
void versionSeeds(const fs::path& out) {
  put(out, "good.bin", skin::test::versionRecord());
  skin::test::VersionSpec v;
  v.omitKeyPadding = true;
  put(out, "unpadded.bin", skin::test::buildVersionRecord(v));
  v = {};
  v.varFileInfoFirst = true;
  v.includeFixed = false;
  put(out, "nofixed.bin", skin::test::buildVersionRecord(v));
  Bytes cut = skin::test::versionRecord();
  cut.resize(cut.size() / 2);
  put(out, "cut.bin", cut);
}

// A whole module (build/VDSkin.dll): its version record and text resources
// only. The module itself is no seed: every reader input runs all the
// rules, and a module of that size would make each run slow.
void moduleSeeds(const fs::path& out, const fs::path& path) {
  skin::Module m(skin::readFile(path));
  if (auto v = m.findId(1, skin::kRtVersion)) {
    auto b = v->bytes();
    put(out / "version", path.stem().string() + ".bin", b.data(), b.size());
  }
  // Some of its text resources, as the module carries them (CR LF dropped
  // so that both directions of the stage target see them).
  int n = 0;
  for (const auto& r : m.resources()) {
    if (!r.name->named || n >= 40) continue;
    auto name = r.name->str();
    auto sel = selectorFor(name);
    if (!sel || r.bytes().size() > 8192) continue;
    std::string s(1, static_cast<char>(*sel));
    for (auto c : r.bytes())
      if (c != '\r') s += static_cast<char>(c);
    put(out / "stage_text", "res_" + safeName(name), s);
    ++n;
  }
}

void sourceSeeds(const fs::path& out, const fs::path& tree) {
  for (std::string_view loc : {"EN_US", "ES_LA", "JP_JP", "KO_KR", "PT_BR"}) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(tree / loc, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file() || it->file_size() > 8192) continue;
      auto name = fs::relative(it->path(), tree).generic_string();
      auto sel = selectorFor(name);
      if (!sel || skin::charsetFor(name) == skin::Charset::Binary) continue;
      Bytes b = skin::readFile(it->path());
      std::string s(1, static_cast<char>(*sel));
      s.append(b.begin(), b.end());
      put(out, "src_" + safeName(name), s);
    }
  }
  // A name read from the input (selector past the table).
  put(out, "named", std::string(1, static_cast<char>(kNames.size())) + "KO_KR/X.JS\nvar a;\n");
  put(out, "outside", std::string(1, static_cast<char>(kNames.size())) + "XX_YY/X.JS\nvar a;\n");
}

void serveSeeds(const fs::path& out) {
  // Flags byte: bit 0 preview, bit 1 the server's own Host added.
  const char* lines[] = {
      "\x02GET /23/EN_US/MAIN.HTM\r\n",
      "\x00GET /23/EN_US/MAIN.HTM\r\nHost: 127.0.0.1:8080\r\n",
      "\x03GET /23/EN_US/MAIN.HTM\r\nRange: bytes=0-0,5-9\r\n",
      "\x02GET /23/EN_US/MAIN.HTM\r\nRange: bytes=-5\r\n",
      "\x02GET /23/EN_US/MAIN.HTM\r\nRange: bytes=100000-\r\n",
      "\x02GET /23/EN_US/JS/COMMON.JS\r\nRange: bytes=0-1,1-2,8-\r\nIf-Range: x\r\n",
      "\x02HEAD /23/en_us/img/tab01.gif?x=1#y\r\n",
      "\x03GET /\r\n",
      "\x03GET /_host/bridge.js\r\nRange: bytes=0-10\r\n",
      "\x03GET /_host/../CMakeLists.txt\r\n",
      "\x02GET /23/EN_US/%2e%2e/EN_US/MAIN.HTM\r\n",
      "\x02GET /23/PT_BR/A%2520B.HTM\r\n",
      "\x02POST /23/EN_US/MAIN.HTM\r\n",
      "\x02GET /23/EN_US//MAIN.HTM\r\n",
      "\x01GET /23/KO_KR/MAIN.HTM\r\nHost: localhost:8080\r\n",
      "\x00GET /23/KO_KR/MAIN.HTM\r\nHost: 127.0.0.1:8080\r\nHost: evil.example\r\n",
      "\x02GET /23/ES_LA/X.Y/Z\r\nRange: bytes=0-2,20-30\r\n",
  };
  int i = 0;
  for (const char* l : lines) {
    std::string s(1, l[0]);
    s += (l + 1);
    put(out, "req" + std::to_string(i++), s);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_seedgen OUT [MODULE...]\n");
    return 2;
  }
  fs::path out = argv[1];
  try {
    readerSeeds(out / "reader");
    peSeeds(out / "pe");
    resourceSeeds(out / "resources");
    textSeeds(out, SKIN_SOURCE_DIR);
    versionSeeds(out / "version");
    sourceSeeds(out / "stage_text", SKIN_SOURCE_DIR);
    serveSeeds(out / "serve");
    for (int i = 2; i < argc; ++i) moduleSeeds(out, argv[i]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz_seedgen: %s\n", e.what());
    return 1;
  }
  std::printf("%d seeds in %s\n", written, out.c_str());
  return 0;
}
