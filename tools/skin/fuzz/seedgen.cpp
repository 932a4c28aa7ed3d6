// Writes generated seeds for the fuzz targets:
//
//   fuzz_seedgen OUT [MODULE...]
//
// OUT/reader     small modules from the test builder, whole and broken
//                (cut short, a looping tree, counts past the section), and
//                each MODULE given
// OUT/version    version records: the builder's, broken ones, each MODULE's
// OUT/stage_text the locale sources of the tree (a selector byte, then the
//                file) and the module's text resources as they are carried
// OUT/serve      request lines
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

void moduleSeeds(const fs::path& out, const fs::path& path) {
  Bytes bytes = skin::readFile(path);
  put(out / "reader", path.filename().string(), bytes);
  skin::Module m(std::move(bytes));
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
  const char* lines[] = {
      "\x00GET /23/EN_US/MAIN.HTM\r\nHost: 127.0.0.1\r\n",
      "\x01GET /23/EN_US/MAIN.HTM\r\nRange: bytes=0-0,5-9\r\n",
      "\x00HEAD /23/en_us/img/tab01.gif?x=1#y\r\n",
      "\x01GET /\r\n",
      "\x01GET /_host/bridge.js\r\n",
      "\x01GET /_host/../CMakeLists.txt\r\n",
      "\x00GET /23/EN_US/%2e%2e/EN_US/MAIN.HTM\r\n",
      "\x00GET /23/PT_BR/A%2520B.HTM\r\n",
      "\x00POST /23/EN_US/MAIN.HTM\r\n",
      "\x00GET /23/EN_US//MAIN.HTM\r\nRange: bytes=100000-\r\n",
      "\x01GET /23/KO_KR/MAIN.HTM\r\nHost: localhost:80\r\n",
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
