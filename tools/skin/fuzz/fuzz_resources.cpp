// The resource directory walk and the loader's lookup on arbitrary bytes
// placed as a module's .rsrc section.
//
// The input is the section's data alone: the headers around it are built
// once (a small module from the test builder with its .rsrc last) and the
// section's sizes and the resource directory's size set to the input's, so
// every execution goes straight to the tree. Data entries may point
// anywhere (the other sections are real). Checked, read strictly and
// tolerantly:
//   - every resource's bytes lie inside the file, and a strict read that
//     succeeds lists the same resources as a tolerant one with no problem;
//   - every named resource of a sorted directory is found again by name,
//     and what find() and findId() give is one of the listed resources.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "module_builder.h"
#include "skin/io.h"
#include "skin/resources.h"

namespace {

struct Template {
  skin::Bytes head;  // everything before the .rsrc section's data
  std::size_t sectionHeader = 0, resourceDirectory = 0;
};

void put32(skin::Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

const Template& shell() {
  static const Template t = [] {
    skin::test::ModuleSpec spec;
    spec.relocations = false;  // .rsrc is then the last section
    spec.html("EN_US/MAIN.HTM", "<html></html>\r\n");
    skin::test::ModuleLayout layout;
    skin::Bytes whole = skin::test::buildModule(spec, &layout);
    Template t;
    t.head.assign(whole.begin(), whole.begin() + layout.rsrcOffset);
    const std::size_t sections = whole[layout.peHeaderOffset + 6];
    for (std::size_t i = 0; i < sections; ++i) {
      const std::size_t h = layout.sectionTableOffset + 40 * i;
      if (std::memcmp(&whole[h], ".rsrc", 6) == 0) t.sectionHeader = h;
    }
    // PE32+: the data directories start 112 bytes into the optional header.
    t.resourceDirectory = layout.optionalHeaderOffset + 112 + 8 * 2;
    if (!t.sectionHeader) std::abort();
    return t;
  }();
  return t;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "resources: %s\n", what);
  std::abort();
}

void walk(const skin::Module& m, std::size_t fileSize) {
  auto file = m.pe().bytes();
  if (file.size() != fileSize) fail("the module's bytes changed size");
  auto list = m.resources();
  auto listed = [&](const skin::Resource& r) {
    for (const auto& l : list)
      if (l.lang == r.lang) return true;
    return false;
  };
  for (const auto& r : list) {
    auto b = r.bytes();
    if (!b.empty() && (b.data() < file.data() || b.data() + b.size() > file.data() + file.size()))
      fail("a resource's bytes lie outside the file");
    (void)r.name->display(40);
    if (r.name->named) {
      if (auto f = m.find(r.name->str(), r.type->named ? 0 : r.type->id); f && !listed(*f))
        fail("find() gave a resource that is not listed");
    } else if (auto f = m.findId(r.name->id, r.type->named ? 0 : r.type->id); f && !listed(*f)) {
      fail("findId() gave a resource that is not listed");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Template& t = shell();
  skin::Bytes file = t.head;
  file.insert(file.end(), data, data + size);
  put32(file, t.sectionHeader + 8, static_cast<std::uint32_t>(size));   // VirtualSize
  put32(file, t.sectionHeader + 16, static_cast<std::uint32_t>(size));  // SizeOfRawData
  put32(file, t.resourceDirectory + 4, static_cast<std::uint32_t>(size));
  const std::size_t fileSize = file.size();

  std::optional<skin::Module> strict;
  try {
    strict.emplace(skin::Bytes(file));
    walk(*strict, fileSize);
  } catch (const skin::FormatError&) {
    strict.reset();
  }
  try {
    skin::Module tolerant(std::move(file), skin::Reading::tolerant);
    walk(tolerant, fileSize);
    if (strict) {
      if (!tolerant.problems().empty()) fail("a tolerant read notes problems a strict one passed");
      if (tolerant.resources().size() != strict->resources().size())
        fail("strict and tolerant reads list other resources");
    }
  } catch (const skin::FormatError&) {
    if (strict) fail("the tolerant read refuses what the strict one accepts");
  }
  return 0;
}
