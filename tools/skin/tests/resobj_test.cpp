// The resource object `skin res` writes: read back through a module whose
// .rsrc section is the object's, with its relocations applied as a linker
// applies them; equal contents stored once, everything else as the resource
// script gives it.
#include "skin/resobj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "findings.h"
#include "module_builder.h"
#include "run_skin.h"
#include "skin/sizes.h"
#include "skin/verify.h"
#include "temp_dir.h"

namespace {

using skin::Bytes;
using skin::ObjResource;
using skin::test::bytesOf;
using skin::test::get16;
using skin::test::get32;
using skin::test::named;

// What a linker does with the object's one section placed at `rva`: its raw
// data, each ADDR32NB relocation (the only kind the object holds) adding the
// section's RVA to the 32 bits it names.
Bytes linkedSection(const Bytes& obj, std::uint32_t rva) {
  // The object's COFF file header is checked first: machine 0x8664 (x64) and exactly one section.
  // An object has no optional header, so the section table starts right after the 20-byte file
  // header.
  EXPECT_EQ(get16(obj, 0), 0x8664);
  EXPECT_EQ(get16(obj, 2), 1);
  const std::size_t sh = 20;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&obj[sh]), 5), ".rsrc");
  // These come from the section header: SizeOfRawData at +16, PointerToRawData at +20 and
  // PointerToRelocations at +24. The relocation count is at +32 and the characteristics at +36.
  const std::uint32_t size = get32(obj, sh + 16), raw = get32(obj, sh + 20),
                      relocs = get32(obj, sh + 24);
  std::uint32_t count = get16(obj, sh + 32);
  std::size_t first = 0;
  if (get32(obj, sh + 36) & 0x01000000) {  // more than 65534: the count is the first record's
    // With the overflow flag set, the first relocation record's address field holds the true
    // count, and that count includes the record itself. So one is taken off, and reading starts at
    // the second record.
    count = get32(obj, relocs) - 1;
    first = 1;
  }
  Bytes section(obj.begin() + raw, obj.begin() + raw + size);
  for (std::size_t i = first; i < first + count; ++i) {
    // Each COFF relocation record is 10 bytes: a 4-byte offset into the section, a 4-byte symbol
    // index and a 2-byte type.
    const std::size_t r = relocs + 10 * i;
    EXPECT_EQ(get16(obj, r + 8), 3) << "relocation type";
    EXPECT_EQ(get32(obj, r + 4), 0u) << "relocation symbol";
    // The 32 bits at `at` are read little-endian, the RVA is added, and the sum is written back
    // byte by byte. A stored offset of 0x40 with the section at 0x1000 becomes 0x1040.
    const std::uint32_t at = get32(obj, r), v = get32(section, at) + rva;
    for (int k = 0; k < 4; ++k) section[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  }
  return section;
}

skin::Module linked(const Bytes& obj) {
  skin::test::ModuleSpec spec;
  // The builder calls this with the RVA it chose for .rsrc, so the relocations are applied against
  // the real placement. `obj` is captured by value, so the lambda keeps its own copy of the bytes.
  spec.rawResources = [obj](std::uint32_t rva) { return linkedSection(obj, rva); };
  return skin::Module(skin::test::buildModule(spec));
}

ObjResource page(const char* name, const std::string& text) {
  ObjResource r;
  r.type = skin::test::id(skin::kRtHtml);
  r.name = named(name);
  r.bytes = bytesOf(text);
  return r;
}

ObjResource version() {
  ObjResource r;
  r.type = skin::test::id(skin::kRtVersion);
  r.name = skin::test::id(1);
  r.bytes = skin::test::versionRecord();
  return r;
}

// Given out of order: B and D hold A's bytes, C holds a prefix of them, E
// holds them with one byte more.
std::vector<ObjResource> sample() {
  // Five pages and the version record, in no sorted order. The order test compares this list with
  // its reverse.
  return {page("EN_US/D.HTM", "same bytes"), page("EN_US/A.HTM", "same bytes"),
          page("EN_US/C.HTM", "same"),       version(),
          page("EN_US/B.HTM", "same bytes"), page("EN_US/E.HTM", "same bytes!")};
}

TEST(ResObject, EqualContentsShareOneCopyAndEveryResourceReadsBackWhole) {
  skin::ResObjStats st;
  const Bytes obj = skin::makeResObject(sample(), &st);
  // There are six resources but only four contents, because sharing needs equal bytes. C's "same"
  // is a prefix of A's and still gets a copy of its own.
  EXPECT_EQ(st.resources, 6u);
  EXPECT_EQ(st.contents, 4u);  // "same bytes", "same", "same bytes!", the version record
  // `bytes` is what the resources hold in total, so the ten bytes of A, B and D count three times.
  // `stored` counts them once, so the two figures differ by 20.
  EXPECT_EQ(st.bytes, 10u * 3 + 4 + 11 + skin::test::versionRecord().size());
  EXPECT_EQ(st.stored, 10u + 4 + 11 + skin::test::versionRecord().size());

  const skin::Module m = linked(obj);
  auto a = m.find("EN_US/A.HTM"), b = m.find("EN_US/B.HTM"), c = m.find("EN_US/C.HTM"),
       d = m.find("EN_US/D.HTM"), e = m.find("EN_US/E.HTM");
  ASSERT_TRUE(a && b && c && d && e);
  const auto text = [](const skin::Resource& r) {
    return std::string(r.bytes().begin(), r.bytes().end());
  };
  for (const auto* r : {&*a, &*b, &*d}) EXPECT_EQ(text(*r), "same bytes");
  EXPECT_EQ(text(*c), "same");
  EXPECT_EQ(text(*e), "same bytes!");
  // One copy for A, B and D; the prefix and the longer one have their own.
  EXPECT_EQ(a->lang->data.rva, b->lang->data.rva);
  EXPECT_EQ(a->lang->data.rva, d->lang->data.rva);
  EXPECT_NE(c->lang->data.rva, a->lang->data.rva);
  EXPECT_NE(e->lang->data.rva, a->lang->data.rva);
  for (const skin::Resource& r : m.resources()) {
    // Every data start is aligned to four bytes, and every data entry's code page is zero.
    EXPECT_EQ(r.lang->data.rva % 4, 0u);
    EXPECT_EQ(r.lang->data.codepage, 0u);
  }
  auto v = m.findId(1, skin::kRtVersion);
  ASSERT_TRUE(v);
  EXPECT_EQ(Bytes(v->bytes().begin(), v->bytes().end()), skin::test::versionRecord());

  // The tree in the loader's order, every name under language 1042.
  std::vector<std::string> order;
  // Types, names and languages come out in the loader's order: id 16 before id 23, then names
  // ascending. Each name sits under 1042, since page() and version() set no language.
  for (const skin::Resource& r : m.resources())
    order.push_back(r.type->str() + "/" + r.name->str() + "/" + r.lang->id.str());
  EXPECT_EQ(order, (std::vector<std::string>{"16/1/1042", "23/EN_US/A.HTM/1042",
                                             "23/EN_US/B.HTM/1042", "23/EN_US/C.HTM/1042",
                                             "23/EN_US/D.HTM/1042", "23/EN_US/E.HTM/1042"}));

  // The placement rule and the tree rules accept the shared copy.
  EXPECT_EQ(skin::test::findingLines(skin::verify(m, {"tree_data", "tree_order", "tree_languages",
                                                      "tree_codepage", "version_layout"})),
            "");
  // The size budget counts the shared content once.
  const skin::SizeBudget budget = skin::sizeBudget(m);
  // The data budget is 10 + 4 + 11 = 25, the three distinct page contents, so the copy shared by
  // A, B and D counts once.
  EXPECT_EQ(budget.least("resource data"), 10u + 4 + 11);
  EXPECT_EQ(budget.sharing.reusing, 2u);
  // Two of A, B and D reuse the third's copy, each saving ten bytes: 2 × 10 = 20, the same gap as
  // between `bytes` and `stored`.
  EXPECT_EQ(budget.sharing.saved, 20u);
}

TEST(ResObject, TheSameResourcesInAnyOrderGiveTheSameBytes) {
  std::vector<ObjResource> reversed = sample();
  std::reverse(reversed.begin(), reversed.end());
  // Equal output for reversed input shows that makeResObject orders the resources itself. The
  // whole object is compared byte for byte.
  EXPECT_EQ(skin::makeResObject(sample()), skin::makeResObject(reversed));
}

TEST(ResObject, NamesAndIdsFollowTheLoadersOrder) {
  // String types before numbered ones; names by UTF-16 code units
  // ("_" 0x5F after "Z" 0x5A); a second language of one name after the first.
  std::vector<ObjResource> rs = {page("EN_US/_X.HTM", "1"), page("EN_US/ZZ.HTM", "2"), version()};
  ObjResource t = page("EN_US/A.HTM", "3");
  // A page under the named type "MYTYPE", which must come before both numbered types.
  t.type = named("MYTYPE");
  rs.push_back(t);
  ObjResource l = page("EN_US/ZZ.HTM", "4");
  // 0x0409 is 1033, which sorts before 1042, so this second language of ZZ.HTM comes before the
  // one added first.
  l.language = 0x0409;
  rs.push_back(l);
  const skin::Module m = linked(skin::makeResObject(rs));
  std::vector<std::string> order;
  for (const skin::Resource& r : m.resources())
    order.push_back(r.type->str() + "/" + r.name->str() + "/" + r.lang->id.str());
  // "ZZ.HTM" precedes "_X.HTM" because 'Z' is 0x5A and '_' is 0x5F. An order that lower-cased
  // names first would put "_x" before "zz".
  EXPECT_EQ(order, (std::vector<std::string>{"MYTYPE/EN_US/A.HTM/1042", "16/1/1042",
                                             "23/EN_US/ZZ.HTM/1033", "23/EN_US/ZZ.HTM/1042",
                                             "23/EN_US/_X.HTM/1042"}));
  // The root directory holds exactly one named entry, MYTYPE.
  EXPECT_EQ(m.tree().namedCount, 1u);
  EXPECT_EQ(skin::test::findingLines(skin::verify(m, {"tree_order", "tree_data"})), "");
}

TEST(ResObject, AResourceGivenTwiceIsRefused) {
  std::vector<ObjResource> rs = sample();
  // C.HTM appears again with other content but the same type, name and language as the sample's C.
  // The object is refused with an InputError that names the resource.
  rs.push_back(page("EN_US/C.HTM", "other"));
  try {
    skin::makeResObject(rs);
    FAIL() << "no error";
  } catch (const skin::InputError& e) {
    EXPECT_NE(std::string(e.what()).find("EN_US/C.HTM"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("twice"), std::string::npos) << e.what();
  }
}

TEST(ResObject, MoreThan65534RelocationsUseTheOverflowRecord) {
  std::vector<ObjResource> rs;
  // Two types of 35000 names each (a directory holds at most 65535 entries).
  for (int i = 0; i < 70000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "EN_US/P%05d.HTM", i);
    rs.push_back(page(name, i % 2 ? "odd" : "even"));
    // From P35000 on, the pages go under type id 24, splitting the names 35000 and 35000.
    if (i >= 35000) rs.back().type = skin::test::id(24);
  }
  skin::ResObjStats st;
  const Bytes obj = skin::makeResObject(rs, &st);
  // Alternating "even" and "odd" bodies leave two distinct contents, however many pages share
  // them.
  EXPECT_EQ(st.contents, 2u);
  // The section header's NumberOfRelocations field, at 20 + 32, reads 0xFFFF once the real count
  // lives in the first record.
  EXPECT_EQ(get16(obj, 20 + 32), 0xFFFF);
  // Every data entry was relocated, the last (just before the strings) too.
  const skin::Module m = linked(obj);
  ASSERT_EQ(m.resources().size(), 70000u);
  auto first = m.find("EN_US/P00000.HTM");
  ASSERT_TRUE(first);
  EXPECT_EQ(std::string(first->bytes().begin(), first->bytes().end()), "even");
  // The last resource in tree order is the last name of type 24, P69999, odd-numbered and so
  // "odd". Reading its bytes correctly shows its data entry was relocated too.
  const skin::Resource last = m.resources().back();
  EXPECT_EQ(last.name->str(), "EN_US/P69999.HTM");
  EXPECT_EQ(std::string(last.bytes().begin(), last.bytes().end()), "odd");
}

// A compiled resource file: an opening empty entry, then each resource.
struct ResEntry {
  // An empty string means the number beside it is written instead; the name works the same way.
  std::u16string type;  // empty: the id
  std::uint16_t typeId = 0;
  std::u16string name;
  std::uint16_t nameId = 0;
  std::uint16_t language = 0x0412;
  Bytes data;
};
// Each entry holds the data size, the header size, the type, the name, padding to four, then data
// version, memory flags, language, version, characteristics and the data padded to four. With ids
// the header is 8 + 4 + 4 + 16 = 32 bytes, so the empty opener is 32 bytes and the next entry
// starts at offset 32.
Bytes resFile(const std::vector<ResEntry>& entries, bool opener = true) {
  Bytes out;
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  };
  auto entry = [&](const ResEntry& e) {
    const std::size_t start = out.size();
    u32(static_cast<std::uint32_t>(e.data.size()));
    u32(0);  // header size, below
    // A string is written as UTF-16 code units with a zero terminator; an id is written as 0xFFFF
    // followed by the id.
    for (auto [s, id] : {std::pair{e.type, e.typeId}, std::pair{e.name, e.nameId}}) {
      if (s.empty()) {
        u16(0xFFFF);
        u16(id);
      } else {
        for (char16_t c : s) u16(c);
        u16(0);
      }
    }
    while ((out.size() - start) % 4) out.push_back(0);
    u32(0);
    u16(0x1030);
    u16(e.language);
    u32(0);
    u32(0);
    const std::uint32_t header = static_cast<std::uint32_t>(out.size() - start);
    // The header size, unknown until the fields are written, is patched little-endian over the
    // zero at start + 4.
    for (int k = 0; k < 4; ++k) out[start + 4 + k] = static_cast<std::uint8_t>(header >> (8 * k));
    out.insert(out.end(), e.data.begin(), e.data.end());
    while (out.size() % 4) out.push_back(0);
  };
  if (opener) entry({});
  for (const ResEntry& e : entries) entry(e);
  return out;
}

TEST(ResObject, AResourceFileIsReadEntryByEntry) {
  ResEntry v;
  v.typeId = skin::kRtVersion;
  v.nameId = 1;
  v.data = skin::test::versionRecord();
  ResEntry s;
  s.type = u"MYTYPE";
  s.name = u"ODD";
  s.language = 0x0409;
  // "abc" is followed by one pad byte in the file. Reading it back must give three bytes, so the
  // reader goes by the data size, not the padded length.
  s.data = bytesOf("abc");  // padded to 4 in the file
  const Bytes file = resFile({v, s});
  const auto rs = skin::readResFile(file, "v.res");
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_EQ(rs[0].type.id, skin::kRtVersion);
  EXPECT_FALSE(rs[0].type.named);
  EXPECT_EQ(rs[0].name.id, 1);
  // 0x0412 is the language every ResEntry carries unless set otherwise.
  EXPECT_EQ(rs[0].language, 0x0412);
  EXPECT_EQ(rs[0].bytes, skin::test::versionRecord());
  EXPECT_TRUE(rs[1].type.named);
  EXPECT_EQ(rs[1].type.name, u"MYTYPE");
  EXPECT_EQ(rs[1].name.name, u"ODD");
  EXPECT_EQ(rs[1].language, 0x0409);
  EXPECT_EQ(rs[1].bytes, bytesOf("abc"));
}

TEST(ResObject, AMalformedResourceFileIsAFormatError) {
  ResEntry v;
  v.typeId = skin::kRtVersion;
  v.nameId = 1;
  v.data = bytesOf("0123456789abcdef");
  // This file is 80 bytes: the 32-byte opener, a 32-byte header with ids, then 16 data bytes.
  const Bytes good = resFile({v});
  auto with32 = [&](std::size_t at, std::uint32_t value) {
    Bytes b = good;
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
    return b;
  };
  ResEntry unterminated;
  unterminated.type = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  Bytes noEnd = resFile({unterminated});
  // Its header size cut to end inside the type's string.
  for (int k = 0; k < 4; ++k) noEnd[32 + 4 + k] = static_cast<std::uint8_t>(40 >> (8 * k));
  const struct {
    const char* what;
    Bytes bytes;
    const char* says;
  } cases[] = {
      {"cut inside a header", Bytes(good.begin(), good.begin() + 40), "past the end"},
      {"cut inside the data", Bytes(good.begin(), good.end() - 8),
       "resource data runs past the end"},
      {"data size past the end", with32(32, 0x7FFFFFF0u), "resource data runs past the end"},
      {"header size past the end", with32(36, 0x7FFFFFF0u), "resource header runs past the end"},
      {"header shorter than its fields", with32(36, 12), "shorter than its fields"},
      {"a name without its end", noEnd, "no end within its header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      skin::readResFile(c.bytes, "v.res");
      ADD_FAILURE() << "no error";
    } catch (const skin::FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      // Every message starts with the file name given to readResFile, then ": ".
      EXPECT_EQ(std::string(e.what()).rfind("v.res: ", 0), 0u) << e.what();
    }
  }
}

TEST(ResObject, SkinResWritesTheObjectOnceAndItsDependencies) {
  skin::test::TempDir dir;
  // A.HTM and COMMON.JS hold equal bytes, so with KO_KR's "other" and the version record there are
  // four resources but three contents.
  dir.write("stage/EN_US/A.HTM", "same");
  dir.write("stage/EN_US/JS/COMMON.JS", "same");
  dir.write("stage/KO_KR/A.HTM", "other");
  ResEntry v;
  v.typeId = skin::kRtVersion;
  v.nameId = 1;
  v.data = skin::test::versionRecord();
  const Bytes res = resFile({v});
  skin::writeFileAtomic(dir.path / "version.res", res);
  const auto obj = dir.path / "out" / "r.obj";
  std::filesystem::create_directories(obj.parent_path());
  const std::vector<std::string> args = {"res",
                                         (dir.path / "stage").string(),
                                         "--version-res",
                                         (dir.path / "version.res").string(),
                                         "-o",
                                         obj.string(),
                                         "--depfile",
                                         obj.string() + ".d"};
  auto r = skin::test::runSkin(args);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("written: 4 resources, 3 distinct contents"), std::string::npos) << r.out;
  const skin::Module m = linked(skin::readFile(obj));
  auto a = m.find("EN_US/A.HTM"), js = m.find("EN_US/JS/COMMON.JS");
  ASSERT_TRUE(a && js && m.find("KO_KR/A.HTM") && m.findId(1, skin::kRtVersion));
  // Pages read from separate staged files share one data copy, just as in-memory resources do.
  EXPECT_EQ(a->lang->data.rva, js->lang->data.rva);

  const std::string dep = skin::test::slurp(obj.string() + ".d");
  EXPECT_EQ(dep.rfind(obj.string() + ":", 0), 0u) << dep;
  // The depfile starts with the object and a colon. Each input follows on its own line, indented
  // two spaces, with a trailing backslash except on the last. Stage subdirectories are listed as
  // well as files.
  for (const char* f : {"stage/EN_US/A.HTM", "stage/EN_US/JS/COMMON.JS", "stage/KO_KR/A.HTM",
                        "version.res", "stage/EN_US/JS", "stage/KO_KR"})
    EXPECT_TRUE(dep.find("  " + (dir.path / f).string() + " \\\n") != std::string::npos ||
                dep.find("  " + (dir.path / f).string() + "\n") != std::string::npos)
        << f << "\n"
        << dep;

  // Unchanged input: the same bytes, not written again.
  r = skin::test::runSkin(args);
  // A second run with unchanged inputs produces identical bytes and reports "unchanged".
  EXPECT_NE(r.out.find("unchanged"), std::string::npos) << r.out;
  // A lower-case name is refused as the resource script refuses it.
  dir.write("stage/EN_US/low.htm", "x");
  r = skin::test::runSkin(args);
  // The lower-case name makes the run exit with code 1, and stderr names the file.
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.err.find("EN_US/low.htm"), std::string::npos) << r.err;
}

}  // namespace
