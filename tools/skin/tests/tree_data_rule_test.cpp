// The tree_data rule: data entries may point at the same bytes (one copy
// of a content that several resources hold), but never at bytes that overlap
// without being the same range, and never outside the resource section.
#include <gtest/gtest.h>

#include <string>

#include "findings.h"
#include "module_builder.h"
#include "skin/verify.h"

namespace {

using skin::Bytes;
using skin::test::put32;

// The file offset of the data entry that holds (rva, size).
std::size_t entryAt(const Bytes& b, const skin::Resource& r) {
  for (std::size_t i = 0; i + 16 <= b.size(); i += 4) {
    const auto u32 = [&](std::size_t at) { return skin::test::get32(b, at); };
    if (u32(i) == r.lang->data.rva && u32(i + 4) == r.lang->data.size && u32(i + 8) == 0) return i;
  }
  ADD_FAILURE() << "no data entry for " << r.name->str();
  return 0;
}

TEST(TreeDataRule, SharedBytesPassAndOverlapsOrStrayDataFail) {
  skin::test::ModuleSpec spec;
  spec.html("EN_US/A.HTM", "abcdefgh").html("EN_US/B.HTM", "abcdefgh").html("EN_US/C.HTM", "xy");
  const Bytes base = skin::test::buildModule(spec);
  const skin::Module plain(base);
  const auto a = *plain.find("EN_US/A.HTM");
  const std::uint32_t aRva = a.lang->data.rva;
  const std::size_t bEntry = entryAt(base, *plain.find("EN_US/B.HTM"));
  std::uint32_t rdata = 0;
  for (const skin::Section& s : plain.pe().info().sections)
    if (s.name == ".rdata") rdata = s.virtualAddress;
  ASSERT_NE(rdata, 0u);

  const struct {
    const char* what;
    std::uint32_t rva, size;
    const char* finding;  // "" for none
  } cases[] = {
      {"as built: each its own copy", 0, 0, ""},
      {"B points at A's copy, the same bytes", aRva, 8, ""},
      {"B is A's first four bytes", aRva, 4, "without being the same bytes"},
      {"B starts inside A", aRva + 2, 4, "overlaps that of EN_US/A.HTM"},
      {"B runs from inside A past its end", aRva + 4, 8, "without being the same bytes"},
      {"B lies in .rdata", rdata, 4, "lies outside section '.rsrc'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = base;
    if (c.size) {
      put32(b, bEntry, c.rva);
      put32(b, bEntry + 4, c.size);
    }
    const skin::Module m(b);
    const std::string found = skin::test::findingLines(skin::verify(m, {"tree_data"}));
    if (*c.finding)
      EXPECT_NE(found.find(c.finding), std::string::npos) << found;
    else
      EXPECT_EQ(found, "");
  }
}

TEST(TreeDataRule, EveryOverlapIsReportedOnTheResourceThatStartsLater) {
  // C inside A and D inside A too: two findings, each naming A.
  skin::test::ModuleSpec spec;
  spec.html("EN_US/A.HTM", "abcdefgh").html("EN_US/C.HTM", "cd").html("EN_US/D.HTM", "ef");
  const Bytes base = skin::test::buildModule(spec);
  const skin::Module plain(base);
  const std::uint32_t aRva = plain.find("EN_US/A.HTM")->lang->data.rva;
  Bytes b = base;
  put32(b, entryAt(base, *plain.find("EN_US/C.HTM")), aRva + 2);
  put32(b, entryAt(base, *plain.find("EN_US/D.HTM")), aRva + 4);
  const skin::Module m(b);
  const std::string found = skin::test::findingLines(skin::verify(m, {"tree_data"}));
  EXPECT_NE(found.find("EN_US/C.HTM: data at RVA"), std::string::npos) << found;
  EXPECT_NE(found.find("EN_US/D.HTM: data at RVA"), std::string::npos) << found;
  EXPECT_EQ(found.find("EN_US/A.HTM: data"), std::string::npos) << found;
}

}  // namespace
