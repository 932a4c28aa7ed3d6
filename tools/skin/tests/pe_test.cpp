/*
 * Checks the PE reader against images from buildModule. The default PE32+ module, and a PE32 one
 * with extra imports and exports, pin the header fields, data directories and section list that
 * the reader reports. The other tests use the first section, .text, in three ways: they probe
 * offsetOf and atRva with ranges inside and outside its raw data, patch its virtual size to shrink
 * the readable size, and cut the file short to compare strict with tolerant reading.
 */
#include "skin/pe.h"

#include <gtest/gtest.h>

#include "module_builder.h"

namespace {

using skin::test::ModuleSpec;

TEST(PeReader, ReadsTheShapeOfAModule) {
  ModuleSpec spec;
  spec.html("EN_US/MAIN.HTM", "x");
  skin::PeFile pe(skin::test::buildModule(spec));
  const auto& i = pe.info();
  EXPECT_EQ(i.machine, 0x8664);
  // 0x20B is the PE32+ optional header magic, and 0x2000 is the DLL bit of the file
  // characteristics.
  EXPECT_EQ(i.optionalMagic, 0x20B);
  EXPECT_TRUE(i.characteristics & 0x2000);
  EXPECT_EQ(i.subsystem, 2);
  EXPECT_TRUE(i.dllCharacteristics & 0x40);
  EXPECT_EQ(i.imageBase, 0x180000000ull);
  EXPECT_EQ(i.entryPointRva, 0x1000u);
  ASSERT_EQ(i.directories.size(), 16u);
  EXPECT_NE(pe.directory(skin::kDirResource).rva, 0u);
  EXPECT_NE(pe.directory(skin::kDirBaseReloc).size, 0u);
  // The export entry stays empty because the default spec lists no exports.
  EXPECT_EQ(pe.directory(skin::kDirExport).rva, 0u);
  EXPECT_EQ(pe.directory(99).rva, 0u);  // beyond the declared directories
  EXPECT_EQ(i.importedDlls, std::vector<std::string>{"KERNEL32.dll"});
  EXPECT_EQ(i.exportedFunctions, 0u);
  std::vector<std::string> names;
  for (const auto& s : i.sections) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{".text", ".rdata", ".rsrc", ".reloc"}));
}

TEST(PeReader, ReadsPe32ImportsAndExports) {
  ModuleSpec spec;
  spec.pe32 = true;
  spec.machine = 0x14C;
  spec.imports = {"KERNEL32.dll", "msvcrt.dll", "USER32.dll"};
  spec.exports = {"DllGetVersion", "Hook"};
  skin::PeFile pe(skin::test::buildModule(spec));
  // 0x10B is the PE32 magic, and imports come back in the order the spec lists them.
  EXPECT_EQ(pe.info().optionalMagic, 0x10B);
  EXPECT_EQ(pe.info().machine, 0x14C);
  EXPECT_EQ(pe.info().imageBase, 0x10000000u);
  EXPECT_EQ(pe.info().importedDlls,
            (std::vector<std::string>{"KERNEL32.dll", "msvcrt.dll", "USER32.dll"}));
  EXPECT_EQ(pe.info().exportedFunctions, 2u);
  EXPECT_EQ(pe.info().exportedNames, 2u);
}

TEST(PeReader, RvaRangesMustLieInOneSectionsData) {
  ModuleSpec spec;
  skin::PeFile pe(skin::test::buildModule(spec));
  const auto& text = pe.info().sections.front();
  EXPECT_EQ(pe.offsetOf(text.virtualAddress, 6, "code"), text.rawOffset);
  EXPECT_EQ(pe.atRva(text.virtualAddress, 6, "code")[0], 0xB8);
  // Past the section's raw data, in the gap between sections, in the headers,
  // and a range whose end wraps around.
  EXPECT_THROW(pe.offsetOf(text.virtualAddress, text.rawSize + 1, "code"), skin::FormatError);
  EXPECT_THROW(pe.offsetOf(text.virtualAddress + 0x800, 4, "gap"), skin::FormatError);
  EXPECT_THROW(pe.offsetOf(0x10, 4, "header"), skin::FormatError);
  // 0xFFFFFFF0 + 0x20 overflows 32 bits to 0x10, so the range's end must not be taken as a small
  // address.
  EXPECT_THROW(pe.offsetOf(0xFFFFFFF0u, 0x20, "wrap"), skin::FormatError);
  // The error must name both the caller's label and the RVA in lowercase hex.
  try {
    pe.offsetOf(0x7FFF0000, 4, "the thing");
    FAIL();
  } catch (const skin::FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("the thing"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("0x7fff0000"), std::string::npos) << e.what();
  }
}

TEST(PeReader, ASectionReadsNoFurtherThanTheSmallerOfItsRawAndVirtualSize) {
  ModuleSpec spec;
  skin::test::ModuleLayout at;
  skin::Bytes b = skin::test::buildModule(spec, &at);
  const std::size_t text = at.sectionTableOffset;  // .text is the first section
  auto setVirtualSize = [&](std::uint32_t v) {
    // VirtualSize sits 8 bytes into a section header, after the name, and is written here
    // little-endian one byte at a time.
    for (int i = 0; i < 4; ++i) b[text + 8 + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  setVirtualSize(4);  // raw data is a whole 0x200 of file alignment
  {
    skin::PeFile pe(b);
    const auto& s = pe.info().sections.front();
    // The readable size is the smaller of the 4-byte virtual size and the 0x200 raw size, so
    // reading 4 bytes works and reading 5 throws.
    EXPECT_EQ(s.readableSize, 4u);
    EXPECT_NO_THROW(pe.atRva(s.virtualAddress, 4, "code"));
    EXPECT_THROW(pe.atRva(s.virtualAddress, 5, "code"), skin::FormatError);
  }
  setVirtualSize(0);  // the loader takes the raw size then
  {
    skin::PeFile pe(b);
    const auto& s = pe.info().sections.front();
    EXPECT_EQ(s.readableSize, s.rawSize);
    EXPECT_EQ(s.memorySize(), s.rawSize);
  }
}

TEST(PeReader, ATolerantReadNotesDamagePastTheHeaders) {
  ModuleSpec spec;
  skin::test::ModuleLayout at;
  skin::Bytes b = skin::test::buildModule(spec, &at);
  // This keeps 8 bytes of .rsrc and none of .reloc, while the headers and .rdata stay whole.
  b.resize(at.rsrcOffset + 8);  // .rsrc and .reloc cut short
  EXPECT_THROW(skin::PeFile(b, skin::Reading::strict), skin::FormatError);
  skin::PeFile pe(b, skin::Reading::tolerant);
  // Strict reading threw, while tolerant reading records two problems, the first about .rsrc. It
  // still reads the imports held in .rdata.
  ASSERT_EQ(pe.problems().list().size(), 2u);
  EXPECT_NE(pe.problems().list()[0].find("section '.rsrc' raw data"), std::string::npos);
  EXPECT_EQ(pe.info().sections[2].readableSize, 8u);
  EXPECT_EQ(pe.info().sections[3].readableSize, 0u);
  EXPECT_EQ(pe.info().importedDlls, std::vector<std::string>{"KERNEL32.dll"});
}

}  // namespace
