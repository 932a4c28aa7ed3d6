// gifgen: draws every image of the five locale folders.
//
//   gifgen OUTROOT          writes every image: OUTROOT/SHARED/IMG/<NAME>.GIF for
//                           one the folders share, else OUTROOT/<LOCALE>/IMG/<NAME>.GIF
//   gifgen --check ROOT     draws in memory and compares with ROOT's images;
//                           exit 1 on a difference, 3 when a caption font is
//                           missing (everything else still compared)
//   gifgen --list           prints every image with its size and folders
//
// Names, sizes and the folders that share one image come from the skin
// inventory; the looks come from looks.cpp. An image that several folders
// share is drawn once: into SHARED when every folder that holds it shares
// it (staging copies it into each), else into each folder of its group.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "looks.h"
#include "skin/inventory.h"
#include "skin/io.h"

namespace fs = std::filesystem;
namespace inv = skin::inventory;
using namespace gifgen;

namespace {

struct Output {
  std::string resource;  // "EN_US/IMG/TAB01.GIF" or "SHARED/IMG/BLANK.GIF"
  std::vector<std::uint8_t> bytes;
};

struct Result {
  std::vector<Output> outputs;
  std::vector<std::string> missingFonts;  // images not drawn, with the reason
};

Result drawAll() {
  // The look table and the inventory must name the same images.
  std::set<std::string_view> looks;
  for (auto n : lookNames()) looks.insert(n);
  std::set<std::string_view> images;
  for (const auto& f : inv::files())
    if (f.isImage()) images.insert(f.path);
  for (auto n : images)
    if (!looks.count(n)) throw std::runtime_error("no look for " + std::string(n));
  for (auto n : looks)
    if (!images.count(n))
      throw std::runtime_error("a look for " + std::string(n) + ", which is not in the inventory");

  Result r;
  for (const auto& f : inv::files()) {
    if (!f.isImage()) continue;
    for (const auto& group : inv::drawGroups(f)) {
      const inv::Size size = f.size[group.front()];
      for (std::size_t li : group)
        if (!(f.size[li] == size))
          throw std::runtime_error(std::string(f.path) + ": folders that share it differ in size");
      std::vector<std::uint8_t> bytes;
      try {
        Drawn d = draw(Job{f.path, size.width, size.height, group.front()});
        bytes = d.canvas.encodeGif(d.matte);
      } catch (const MissingFont& e) {
        r.missingFonts.push_back(std::string(inv::kLocales[group.front()]) + "/" +
                                 std::string(f.path) + ": " + e.what());
        continue;
      }
      if (inv::isShared(f)) {
        r.outputs.push_back({std::string(inv::kSharedSource) + "/" + std::string(f.path), bytes});
        continue;
      }
      for (std::size_t li : group)
        r.outputs.push_back({std::string(inv::kLocales[li]) + "/" + std::string(f.path), bytes});
    }
  }
  return r;
}

std::vector<std::uint8_t> slurp(const fs::path& p, bool& ok) {
  std::ifstream in(p, std::ios::binary);
  ok = bool(in);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int write(const fs::path& root) {
  Result r = drawAll();
  if (!r.missingFonts.empty()) {
    for (const auto& m : r.missingFonts) std::cerr << "gifgen: " << m << "\n";
    std::cerr << "gifgen: nothing written\n";
    return 1;
  }
  for (const Output& o : r.outputs) {
    fs::path p = root / o.resource;
    fs::create_directories(p.parent_path());
    // A new temporary file of a unique name beside it, then renamed.
    skin::writeFileAtomic(p, o.bytes.data(), o.bytes.size());
  }
  std::cout << "gifgen: wrote " << r.outputs.size() << " images under " << root.string() << "\n";
  return 0;
}

int check(const fs::path& root) {
  Result r = drawAll();
  int differences = 0;
  std::set<std::string> expected;
  for (const Output& o : r.outputs) {
    expected.insert(o.resource);
    bool ok = false;
    auto have = slurp(root / o.resource, ok);
    if (!ok) {
      std::cerr << "missing: " << o.resource << "\n";
      ++differences;
    } else if (have != o.bytes) {
      std::cerr << "differs: " << o.resource << " (run gifgen " << root.string()
                << " and commit the images)\n";
      ++differences;
    }
  }
  // Anything else in the image folders is an image nobody draws, or one
  // kept in the wrong place (a shared one in a locale folder or the reverse).
  std::vector<std::string_view> folders(inv::kLocales.begin(), inv::kLocales.end());
  folders.push_back(inv::kSharedSource);
  for (std::string_view folder : folders) {
    fs::path dir = root / std::string(folder) / "IMG";
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::directory_iterator(dir)) {
      std::string name = std::string(folder) + "/IMG/" + e.path().filename().string();
      if (!expected.count(name)) {
        std::cerr << "extra: " << name << "\n";
        ++differences;
      }
    }
  }
  std::cout << "gifgen: compared " << r.outputs.size() << " images, " << differences
            << " differences\n";
  if (differences) return 1;
  if (!r.missingFonts.empty()) {
    for (const auto& m : r.missingFonts) std::cout << "not compared: " << m << "\n";
    return 3;
  }
  return 0;
}

int list() {
  for (const auto& f : inv::files()) {
    if (!f.isImage()) continue;
    for (const auto& group : inv::drawGroups(f)) {
      std::cout << f.path << " " << f.size[group.front()].width << "x"
                << f.size[group.front()].height;
      for (std::size_t li : group) std::cout << " " << inv::kLocales[li];
      std::cout << "\n";
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "usage: gifgen OUTROOT | gifgen --check ROOT | gifgen --list\n"
      "  OUTROOT           write <OUTROOT>/<LOCALE>/IMG/*.GIF and <OUTROOT>/SHARED/IMG/*.GIF\n"
      "  --check ROOT      compare freshly drawn images with those under ROOT\n"
      "  --list            print every image, its size and the folders that hold it\n";
  try {
    if (argc == 2 && !std::strcmp(argv[1], "--help")) {
      std::cout << usage;
      return 0;
    }
    if (argc == 2 && !std::strcmp(argv[1], "--list")) return list();
    if (argc == 3 && !std::strcmp(argv[1], "--check")) return check(argv[2]);
    if (argc == 2 && argv[1][0] != '-') return write(argv[1]);
    std::cerr << usage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "gifgen: " << e.what() << "\n";
    return 1;
  }
}
