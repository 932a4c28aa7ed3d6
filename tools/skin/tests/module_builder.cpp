/*
 * Builds small PE modules in memory for the tests, laid out to the byte so that a test can later
 * corrupt chosen fields. buildModule places a .text section, an optional .rdata holding import and
 * export tables, a .rsrc section and an optional .reloc, then writes the DOS, COFF and optional
 * headers (PE32 or PE32+) and the section table in front of them. The .rsrc bytes come either from
 * buildResources, which turns the resource specs into a three-level type/name/language tree, or
 * from a caller-supplied function. buildResources reports section-relative directory offsets,
 * which buildModule turns into file offsets in ModuleLayout. buildVersionRecord nests versionBlock
 * calls into a version resource, and Writer does all the little-endian writing, growing its vector
 * as it goes.
 */
#include "module_builder.h"

#include <algorithm>
#include <cstring>

#include "skin/text.h"

namespace skin::test {

namespace {

// Writes at absolute offsets in any order; each write first grows the vector with zeros to cover
// its bytes, so unwritten gaps read as zero. The vector must outlive the Writer, which only holds
// a reference.
class Writer {
 public:
  explicit Writer(Bytes& b) : b_(b) {}
  void u8(std::size_t at, std::uint8_t v) {
    grow(at + 1);
    b_[at] = v;
  }
  void u16(std::size_t at, std::uint16_t v) {
    grow(at + 2);
    b_[at] = static_cast<std::uint8_t>(v);
    b_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void u32(std::size_t at, std::uint32_t v) {
    // Low half first, giving little-endian: 0x12345678 lands as 78 56 34 12.
    u16(at, static_cast<std::uint16_t>(v));
    u16(at + 2, static_cast<std::uint16_t>(v >> 16));
  }
  void u64(std::size_t at, std::uint64_t v) {
    u32(at, static_cast<std::uint32_t>(v));
    u32(at + 4, static_cast<std::uint32_t>(v >> 32));
  }
  void bytes(std::size_t at, const void* p, std::size_t n) {
    grow(at + n);
    // Skipping memcpy for n == 0 avoids passing the null pointer that data() may return for an
    // empty vector.
    if (n) std::memcpy(b_.data() + at, p, n);
  }
  void str(std::size_t at, std::string_view s) {  // with NUL
    bytes(at, s.data(), s.size());
    u8(at + s.size(), 0);
  }
  // Only ever enlarges; an existing byte is never dropped.
  void grow(std::size_t n) {
    if (b_.size() < n) b_.resize(n, 0);
  }

 private:
  Bytes& b_;
};

// Rounds v up to a multiple of a, which must be nonzero: align(13, 8) = 20 / 8 * 8 = 16, while
// align(16, 8) stays 16.
constexpr std::uint32_t align(std::uint32_t v, std::uint32_t a) {
  return (v + a - 1) / a * a;
}

bool sameId(const ResId& a, const ResId& b) {
  // The member that does not apply to the kind is ignored.
  return a.named == b.named && (a.named ? a.name == b.name : a.id == b.id);
}
// Named ids sort before numeric ones, the order in which a directory header counts them; names
// compare by UTF-16 code unit, ids numerically.
bool idLess(const ResId& a, const ResId& b) {
  if (a.named != b.named) return a.named;
  return a.named ? a.name < b.name : a.id < b.id;
}

// data points into the ResourceSpec or into buildResources' local versionSpec, so these nodes are
// valid only within that call.
struct LangNode {
  std::uint16_t lang;
  std::uint32_t codepage;
  const Bytes* data;
};
struct NameNode {
  ResId id;
  std::vector<LangNode> langs;
};
struct TypeNode {
  ResId id;
  std::vector<NameNode> names;
};

template <class T>
std::pair<std::uint16_t, std::uint16_t> counts(const std::vector<T>& v) {
  // The pair (named, ids) fills the two 16-bit count fields of a directory header; counts above
  // 65535 wrap.
  std::uint16_t named = 0, ids = 0;
  for (const auto& e : v) (e.id.named ? named : ids)++;
  return {named, ids};
}

// Builds the .rsrc section contents for a section placed at `rva`.
Bytes buildResources(const ModuleSpec& spec, const Bytes* version, std::uint32_t rva,
                     std::vector<std::uint32_t>* dirOffsets, std::uint32_t* firstDataEntry) {
  std::vector<const ResourceSpec*> all;
  ResourceSpec versionSpec;
  // The version resource goes in first, so without sorting its type comes first in the tree.
  if (version) {
    versionSpec.type = id(kRtVersion);
    versionSpec.name = id(1);
    versionSpec.data = *version;
    all.push_back(&versionSpec);
  }
  for (const auto& r : spec.resources) all.push_back(&r);

  std::vector<TypeNode> types;
  // Grouping keeps first-seen order of types and names; a repeated type and name adds one more
  // language entry rather than replacing the earlier one.
  for (const ResourceSpec* r : all) {
    auto t = std::find_if(types.begin(), types.end(),
                          [&](const TypeNode& n) { return sameId(n.id, r->type); });
    if (t == types.end()) t = types.insert(types.end(), TypeNode{r->type, {}});
    auto n = std::find_if(t->names.begin(), t->names.end(),
                          [&](const NameNode& x) { return sameId(x.id, r->name); });
    if (n == t->names.end()) n = t->names.insert(t->names.end(), NameNode{r->name, {}});
    n->langs.push_back({r->language, r->codepage, &r->data});
  }
  if (spec.sortTree) {
    auto byId = [](const auto& a, const auto& b) { return idLess(a.id, b.id); };
    // stable_sort keeps insertion order among equal ids and languages.
    std::stable_sort(types.begin(), types.end(), byId);
    for (auto& t : types) {
      std::stable_sort(t.names.begin(), t.names.end(), byId);
      for (auto& n : t.names)
        std::stable_sort(n.langs.begin(), n.langs.end(),
                         [](const LangNode& a, const LangNode& b) { return a.lang < b.lang; });
    }
  }

  // Sizes: directories, then data entries, then strings, then data.
  std::uint32_t dirBytes = 16 + 8 * static_cast<std::uint32_t>(types.size());
  std::uint32_t dataEntries = 0;
  std::uint32_t stringBytes = 0;
  for (const auto& t : types) {
    dirBytes += 16 + 8 * static_cast<std::uint32_t>(t.names.size());
    if (t.id.named) stringBytes += 2 + 2 * static_cast<std::uint32_t>(t.id.name.size());
    for (const auto& n : t.names) {
      dirBytes += 16 + 8 * static_cast<std::uint32_t>(n.langs.size());
      if (n.id.named) stringBytes += 2 + 2 * static_cast<std::uint32_t>(n.id.name.size());
      dataEntries += static_cast<std::uint32_t>(n.langs.size());
    }
  }
  // With one type holding three names of one language each, directories take 24 + 40 + 3 * 24 =
  // 136 bytes, so entries start at 136 and strings at 136 + 3 * 16 = 184; data then starts on the
  // next multiple of 8 after the strings.
  const std::uint32_t entryBase = dirBytes;
  const std::uint32_t stringBase = entryBase + 16 * dataEntries;
  const std::uint32_t dataBase = align(stringBase + stringBytes, 8);

  Bytes out;
  Writer w(out);
  std::uint32_t stringAt = stringBase;
  // Writes a length-prefixed UTF-16 string at the next free string slot and returns its offset
  // with the high bit set, the form a name field uses; strings land in the order the tree walk
  // below calls entryName.
  auto writeString = [&](const std::u16string& s) {
    std::uint32_t at = stringAt;
    w.u16(at, static_cast<std::uint16_t>(s.size()));
    for (std::size_t i = 0; i < s.size(); ++i) w.u16(at + 2 + 2 * i, s[i]);
    stringAt += 2 + 2 * static_cast<std::uint32_t>(s.size());
    return at | 0x80000000u;
  };
  // Characteristics, timestamp and both version words are written as zero; only the two counts
  // carry content.
  auto writeDirHeader = [&](std::uint32_t at, std::pair<std::uint16_t, std::uint16_t> c) {
    w.u32(at, 0);
    w.u32(at + 4, 0);
    w.u16(at + 8, 0);
    w.u16(at + 10, 0);
    w.u16(at + 12, c.first);
    w.u16(at + 14, c.second);
  };
  auto entryName = [&](const ResId& rid) -> std::uint32_t {
    return rid.named ? writeString(rid.name) : rid.id;
  };

  // Directory offsets: root, name directories, language directories.
  std::uint32_t at = 16 + 8 * static_cast<std::uint32_t>(types.size());
  // Offsets are handed out in the same order and sizes as dirBytes, so the last language directory
  // ends exactly at entryBase.
  std::vector<std::uint32_t> nameDirAt;
  for (const auto& t : types) {
    nameDirAt.push_back(at);
    at += 16 + 8 * static_cast<std::uint32_t>(t.names.size());
  }
  std::vector<std::vector<std::uint32_t>> langDirAt(types.size());
  for (std::size_t ti = 0; ti < types.size(); ++ti)
    for (const auto& n : types[ti].names) {
      langDirAt[ti].push_back(at);
      at += 16 + 8 * static_cast<std::uint32_t>(n.langs.size());
    }
  // The reported order is root (0), each type's name directory, then every language directory type
  // by type, which is the order tests index.
  if (dirOffsets) {
    dirOffsets->push_back(0);
    for (auto o : nameDirAt) dirOffsets->push_back(o);
    for (const auto& v : langDirAt)
      for (auto o : v) dirOffsets->push_back(o);
  }
  if (firstDataEntry) *firstDataEntry = entryBase;

  writeDirHeader(0, counts(types));
  std::uint32_t entryAt = entryBase;
  std::uint32_t dataAt = dataBase;
  for (std::size_t ti = 0; ti < types.size(); ++ti) {
    const TypeNode& t = types[ti];
    // Root entry ti holds the type's name or id, then its name directory's offset with the
    // subdirectory bit set.
    w.u32(16 + 8 * ti, entryName(t.id));
    w.u32(16 + 8 * ti + 4, nameDirAt[ti] | 0x80000000u);
    writeDirHeader(nameDirAt[ti], counts(t.names));
    for (std::size_t ni = 0; ni < t.names.size(); ++ni) {
      const NameNode& n = t.names[ni];
      std::uint32_t ld = langDirAt[ti][ni];
      w.u32(nameDirAt[ti] + 16 + 8 * ni, entryName(n.id));
      w.u32(nameDirAt[ti] + 16 + 8 * ni + 4, ld | 0x80000000u);
      // Language directories hold only numeric entries, so their named count is 0.
      writeDirHeader(ld, {0, static_cast<std::uint16_t>(n.langs.size())});
      for (std::size_t li = 0; li < n.langs.size(); ++li) {
        const LangNode& l = n.langs[li];
        w.u32(ld + 16 + 8 * li, l.lang);
        // No high bit on this offset, so it refers to a data entry rather than a subdirectory.
        w.u32(ld + 16 + 8 * li + 4, entryAt);
        // A data entry holds the data's RVA (section RVA plus offset), its size, its codepage and
        // a zero word; each item of data starts 8-aligned.
        w.u32(entryAt, rva + dataAt);
        w.u32(entryAt + 4, static_cast<std::uint32_t>(l.data->size()));
        w.u32(entryAt + 8, l.codepage);
        w.u32(entryAt + 12, 0);
        w.bytes(dataAt, l.data->data(), l.data->size());
        entryAt += 16;
        dataAt = align(dataAt + static_cast<std::uint32_t>(l.data->size()), 8);
      }
    }
  }
  // Extends the section to the aligned end of the data, so padding after the last item counts in
  // its size.
  w.grow(std::max<std::size_t>(dataAt, stringAt));
  return out;
}

struct SectionPlan {
  const char* name;
  std::uint32_t characteristics;
  Bytes data;
  // rva and raw stay 0 until the placement loop in buildModule fills them in.
  std::uint32_t rva = 0;
  std::uint32_t raw = 0;
};

}  // namespace

// Builds a numeric id and leaves the other fields at their defaults.
ResId id(std::uint16_t n) {
  ResId r;
  r.id = n;
  return r;
}
ResId named(std::string_view s) {
  // Converts the UTF-8 name to the UTF-16 form the resource tree stores.
  return named16(skin::utf8ToUtf16(s));
}
ResId named16(std::u16string name) {
  ResId r;
  r.named = true;
  r.name = std::move(name);
  return r;
}

Bytes bytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Returns a fresh copy of the fixed byte array on each call.
Bytes tinyGif() {
  static const std::uint8_t gif[] = {'G', 'I', 'F', '8', '9',  'a',  1,    0,    1,    0, 0x80, 0,
                                     0,   0,   0,   0,   0xFF, 0xFF, 0xFF, 0x2C, 0,    0, 0,    0,
                                     1,   0,   1,   0,   0,    2,    2,    0x44, 0x01, 0, 0x3B};
  return Bytes(std::begin(gif), std::end(gif));
}

ModuleSpec& ModuleSpec::html(std::string_view name, Bytes bytes) {
  // Each page gets type kRtHtml, language kLangKorean and codepage 0.
  return add({skin::test::id(kRtHtml), named(name), kLangKorean, 0, std::move(bytes)});
}
ModuleSpec& ModuleSpec::html(std::string_view name, std::string_view text) {
  return html(name, bytesOf(text));
}
ModuleSpec& ModuleSpec::add(ResourceSpec r) {
  // Returns *this so that calls chain, as in smallSpec.
  resources.push_back(std::move(r));
  return *this;
}

std::vector<std::pair<std::string, std::string>> VersionSpec::defaultStrings() {
  // The pairs are kept in this order.
  return {{"Comments", ""},
          {"CompanyName", "Kestrix Software"},
          {"FileDescription", "Kestrix"},
          {"FileVersion", "4, 0, 0, 7"},
          {"InternalName", "Kestrix"},
          {"LegalCopyright", "Copyright (C) Kestrix Software"},
          {"LegalTrademarks", ""},
          {"OriginalFilename", "VDSkin.dll"},
          {"PrivateBuild", ""},
          {"ProductName", "Kestrix"},
          {"ProductVersion", "4, 0, 0, 7"},
          {"SpecialBuild", ""}};
}

namespace {

// One block of the version record: header, key, padding, value, children
// (each child starting on a DWORD boundary). wLength excludes the padding
// after the last child.
Bytes versionBlock(std::string_view key, std::uint16_t type, const Bytes& value,
                   std::uint16_t valueLength, const std::vector<Bytes>& children, bool padKey) {
  // The key follows the 6-byte header as NUL-terminated UTF-16, and wLength at offset 0 is written
  // last, once the total is known.
  Bytes out;
  Writer w(out);
  std::u16string k = skin::utf8ToUtf16(key);
  w.u16(2, valueLength);
  w.u16(4, type);
  std::size_t at = 6;
  for (char16_t c : k) {
    w.u16(at, c);
    at += 2;
  }
  w.u16(at, 0);
  at += 2;
  // For "Translation": 6 + 22 + 2 = 30, aligned to 32, so the value starts at 32; padKey false
  // lets a test build records without this padding.
  if (padKey) at = align(static_cast<std::uint32_t>(at), 4);
  w.bytes(at, value.data(), value.size());
  at += value.size();
  for (const Bytes& c : children) {
    at = align(static_cast<std::uint32_t>(at), 4);
    w.bytes(at, c.data(), c.size());
    at += c.size();
  }
  w.grow(at);
  // Totals above 65535 are truncated by the cast.
  w.u16(0, static_cast<std::uint16_t>(at));
  return out;
}

}  // namespace

Bytes buildVersionRecord(const VersionSpec& s) {
  const bool pad = !s.omitKeyPadding;
  Bytes fixed;
  if (s.includeFixed) {
    Writer w(fixed);
    const std::uint32_t v[] = {s.signature,
                               s.structVersion,
                               s.fileVersionMS,
                               s.fileVersionLS,
                               s.productVersionMS,
                               s.productVersionLS,
                               s.flagsMask,
                               s.flags,
                               s.os,
                               s.type,
                               s.subtype,
                               s.dateMS,
                               s.dateLS};
    // Thirteen DWORDs, 52 bytes, written only when includeFixed is set; otherwise the root block's
    // value is empty.
    for (std::size_t i = 0; i < 13; ++i) w.u32(4 * i, v[i]);
  }
  std::vector<Bytes> tables;
  for (const auto& [key, strings] : s.tables) {
    std::vector<Bytes> entries;
    for (const auto& [k, v] : strings) {
      std::u16string v16 = skin::utf8ToUtf16(v);
      Bytes value;
      Writer w(value);
      for (std::size_t i = 0; i < v16.size(); ++i) w.u16(2 * i, v16[i]);
      w.u16(2 * v16.size(), 0);
      // String values record their length in UTF-16 units including the NUL (v16.size() + 1),
      // whereas Translation below records its length in bytes.
      entries.push_back(
          versionBlock(k, 1, value, static_cast<std::uint16_t>(v16.size() + 1), {}, pad));
    }
    tables.push_back(versionBlock(key, 1, {}, 0, entries, pad));
  }
  Bytes sfi = versionBlock("StringFileInfo", 1, {}, 0, tables, pad);
  Bytes trans;
  {
    Writer w(trans);
    // Each translation takes 4 bytes, two 16-bit words.
    for (std::size_t i = 0; i < s.translations.size(); ++i) {
      w.u16(4 * i, s.translations[i].first);
      w.u16(4 * i + 2, s.translations[i].second);
    }
  }
  Bytes var =
      versionBlock("Translation", 0, trans, static_cast<std::uint16_t>(trans.size()), {}, pad);
  Bytes vfi = versionBlock("VarFileInfo", 1, {}, 0, {var}, pad);
  std::vector<Bytes> children;
  // varFileInfoFirst swaps the usual order, and each include flag can drop its block.
  if (s.varFileInfoFirst) {
    if (s.includeVarFileInfo) children.push_back(vfi);
    if (s.includeStringFileInfo) children.push_back(sfi);
  } else {
    if (s.includeStringFileInfo) children.push_back(sfi);
    if (s.includeVarFileInfo) children.push_back(vfi);
  }
  // The root block's value is the fixed info and its children are the two file-info blocks.
  return versionBlock(s.rootKey, 0, fixed, static_cast<std::uint16_t>(fixed.size()), children, pad);
}

Bytes buildModule(const ModuleSpec& spec, ModuleLayout* layout) {
  constexpr std::uint32_t kSectionAlign = 0x1000, kFileAlign = 0x200, kHeaders = 0x400;
  const bool plus = !spec.pe32;
  // Pointer size in the import tables: 8 bytes for PE32+, 4 for PE32.
  const std::uint32_t ptr = plus ? 8 : 4;

  std::vector<SectionPlan> sections;
  // Entry point: mov eax, 1; ret.
  sections.push_back({".text", 0x60000020, Bytes{0xB8, 1, 0, 0, 0, 0xC3}});
  const std::uint32_t textRva = kSectionAlign;
  // nextRva predicts where each following section will go and must agree with the placement loop
  // below, since the resource and relocation RVAs are taken from it before sections are placed.
  std::uint32_t nextRva = textRva + kSectionAlign;

  // .rdata: imports, then exports.
  DataDirectory importDir, exportDir, resourceDir, relocDir;
  if (!spec.imports.empty() || !spec.exports.empty()) {
    const std::uint32_t base = nextRva;
    Bytes d;
    Writer w(d);
    std::uint32_t at = 0;
    if (!spec.imports.empty()) {
      const std::uint32_t n = static_cast<std::uint32_t>(spec.imports.size());
      // n descriptors of 20 bytes each plus a zeroed terminator.
      importDir = {base, (n + 1) * 20};
      at = (n + 1) * 20;
      for (std::uint32_t i = 0; i < n; ++i) {
        // Per import: a lookup table and an address table of two pointer slots each (the second
        // left zero as terminator), then the hint and function name, then the library name.
        std::uint32_t ilt = at, iat = at + 2 * ptr, hint = at + 4 * ptr;
        // sizeof counts the NUL, so 17 rounds up to 18 bytes after the 2-byte hint.
        std::uint32_t name = hint + 2 + align(sizeof("ImportedFunction"), 2);
        at = align(name + static_cast<std::uint32_t>(spec.imports[i].size()) + 1, 8);
        if (plus) {
          w.u64(ilt, base + hint);
          w.u64(iat, base + hint);
          w.u64(iat + ptr, 0);
        } else {
          w.u32(ilt, base + hint);
          w.u32(iat, base + hint);
          w.u32(iat + ptr, 0);
        }
        w.u16(hint, 0);
        w.str(hint + 2, "ImportedFunction");
        w.str(name, spec.imports[i]);
        w.u32(20 * i + 0, base + ilt);  // OriginalFirstThunk
        w.u32(20 * i + 12, base + name);
        w.u32(20 * i + 16, base + iat);  // FirstThunk
      }
      w.grow(at);
    }
    if (!spec.exports.empty()) {
      const std::uint32_t n = static_cast<std::uint32_t>(spec.exports.size());
      // A 40-byte export directory, then the address, name-pointer and ordinal arrays of n items
      // each, then the strings.
      std::uint32_t dir = align(at, 8);
      std::uint32_t funcs = dir + 40, names = funcs + 4 * n, ords = names + 4 * n;
      std::uint32_t strings = ords + 2 * n;
      w.str(strings, "VDSkin.dll");
      std::uint32_t dllName = strings;
      strings += sizeof("VDSkin.dll");
      for (std::uint32_t i = 0; i < n; ++i) {
        w.u32(funcs + 4 * i, textRva);
        w.u32(names + 4 * i, base + strings);
        // Ordinal i indexes function i; every function's address is textRva.
        w.u16(ords + 2 * i, static_cast<std::uint16_t>(i));
        w.str(strings, spec.exports[i]);
        strings += static_cast<std::uint32_t>(spec.exports[i].size()) + 1;
      }
      w.u32(dir + 12, base + dllName);
      w.u32(dir + 16, 1);  // ordinal base
      w.u32(dir + 20, n);
      w.u32(dir + 24, n);
      w.u32(dir + 28, base + funcs);
      w.u32(dir + 32, base + names);
      w.u32(dir + 36, base + ords);
      // The directory's size runs from the export directory to the end of the last string.
      exportDir = {base + dir, strings - dir};
      at = strings;
    }
    sections.push_back({".rdata", 0x40000040, std::move(d)});
    nextRva += align(static_cast<std::uint32_t>(sections.back().data.size()), kSectionAlign);
  }

  std::vector<std::uint32_t> dirOffsets;
  std::uint32_t firstEntry = 0;
  const std::uint32_t rsrcRva = nextRva;
  // rawResources receives the section's RVA and returns its bytes; dirOffsets and firstEntry then
  // stay empty and 0, so the layout reports no directories and the first data entry at the section
  // start.
  Bytes rsrc = spec.rawResources ? spec.rawResources(rsrcRva)
                                 : buildResources(spec, spec.version ? &*spec.version : nullptr,
                                                  rsrcRva, &dirOffsets, &firstEntry);
  resourceDir = {rsrcRva, static_cast<std::uint32_t>(rsrc.size())};
  const std::uint32_t rsrcSize = static_cast<std::uint32_t>(rsrc.size());
  sections.push_back({".rsrc", 0x40000040, std::move(rsrc)});
  // max with 1 still reserves a page for an empty .rsrc, matching the placement loop.
  nextRva += align(std::max<std::uint32_t>(rsrcSize, 1), kSectionAlign);

  if (spec.relocations) {
    // One block for the .text page holding two padding entries.
    Bytes r;
    Writer w(r);
    w.u32(0, textRva);
    // Block size 12: an 8-byte header plus two 2-byte zero entries.
    w.u32(4, 12);
    w.u16(8, 0);
    w.u16(10, 0);
    relocDir = {nextRva, 12};
    sections.push_back({".reloc", 0x42000040, std::move(r)});
    nextRva += kSectionAlign;
  }

  // Place sections.
  std::uint32_t rva = textRva, raw = kHeaders;
  // File data starts after the 0x400-byte header area; raw advances by file alignment and rva by
  // section alignment.
  for (auto& s : sections) {
    s.rva = rva;
    s.raw = raw;
    rva +=
        align(std::max<std::uint32_t>(static_cast<std::uint32_t>(s.data.size()), 1), kSectionAlign);
    raw += align(static_cast<std::uint32_t>(s.data.size()), kFileAlign);
  }
  const std::uint32_t sizeOfImage = rva;

  Bytes img;
  Writer w(img);
  // The file ends where the last section's file-aligned data ends.
  w.grow(raw);
  w.u16(0, 0x5A4D);  // MZ
  // The 32-bit field at 0x3C gives the PE header's offset, 0x80.
  w.u32(0x3C, 0x80);
  // The signature takes 4 bytes and the COFF header 20, so the optional header starts at 0x98; it
  // is 224 bytes for PE32 and 240 for PE32+.
  const std::uint32_t pe = 0x80, coff = pe + 4, opt = coff + 20;
  const std::uint16_t optSize = plus ? 240 : 224;
  const std::uint32_t secTable = opt + optSize;
  w.u32(pe, 0x00004550);
  w.u16(coff, spec.machine);
  w.u16(coff + 2, static_cast<std::uint16_t>(sections.size()));
  w.u16(coff + 16, optSize);
  w.u16(coff + 18, spec.characteristics);

  std::uint32_t sizeCode = 0, sizeData = 0;
  // Sections whose characteristics have bit 0x20 count toward the code size, all others toward the
  // data size.
  for (const auto& s : sections)
    (s.characteristics & 0x20 ? sizeCode : sizeData) +=
        align(static_cast<std::uint32_t>(s.data.size()), kFileAlign);
  w.u16(opt, plus ? 0x20B : 0x10B);
  w.u8(opt + 2, 2);  // linker version
  w.u32(opt + 4, sizeCode);
  w.u32(opt + 8, sizeData);
  w.u32(opt + 16, textRva);  // entry point
  w.u32(opt + 20, textRva);  // base of code
  std::uint32_t o;
  // PE32+ has an 8-byte image base and no base-of-data field; PE32 has base-of-data at 24 and a
  // 4-byte image base at 28, so both continue at opt + 32.
  if (plus) {
    w.u64(opt + 24, 0x180000000ull);
    o = opt + 32;
  } else {
    w.u32(opt + 24, sections.size() > 1 ? sections[1].rva : textRva);  // base of data
    w.u32(opt + 28, 0x10000000u);
    o = opt + 32;
  }
  w.u32(o, kSectionAlign);
  w.u32(o + 4, kFileAlign);
  w.u16(o + 8, 4);   // OS version
  w.u16(o + 16, 5);  // subsystem version 5.2
  w.u16(o + 18, 2);
  w.u32(o + 24, sizeOfImage);
  w.u32(o + 28, kHeaders);
  w.u16(o + 36, spec.subsystem);
  w.u16(o + 38, spec.dllCharacteristics);
  std::uint32_t dirs;
  // Stack and heap reserve and commit sizes are 8 bytes wide in PE32+ and 4 in PE32, which moves
  // the count of 16 data directories and the directory table itself.
  if (plus) {
    w.u64(o + 40, 0x200000);
    w.u64(o + 48, 0x1000);
    w.u64(o + 56, 0x100000);
    w.u64(o + 64, 0x1000);
    w.u32(o + 76, 16);
    dirs = o + 80;
  } else {
    w.u32(o + 40, 0x200000);
    w.u32(o + 44, 0x1000);
    w.u32(o + 48, 0x100000);
    w.u32(o + 52, 0x1000);
    w.u32(o + 60, 16);
    dirs = o + 64;
  }
  // Each data directory is an RVA and a size, 8 bytes.
  auto setDir = [&](unsigned i, DataDirectory d) {
    w.u32(dirs + 8 * i, d.rva);
    w.u32(dirs + 8 * i + 4, d.size);
  };
  setDir(kDirExport, exportDir);
  setDir(kDirImport, importDir);
  setDir(kDirResource, resourceDir);
  setDir(kDirBaseReloc, relocDir);

  for (std::size_t i = 0; i < sections.size(); ++i) {
    const auto& s = sections[i];
    // Each 40-byte header holds the name, virtual size, RVA, file-aligned raw size, raw offset (0
    // for an empty section) and characteristics at +36.
    std::uint32_t h = secTable + 40 * static_cast<std::uint32_t>(i);
    w.bytes(h, s.name, std::strlen(s.name));
    w.u32(h + 8, static_cast<std::uint32_t>(s.data.size()));
    w.u32(h + 12, s.rva);
    w.u32(h + 16, align(static_cast<std::uint32_t>(s.data.size()), kFileAlign));
    w.u32(h + 20, s.data.empty() ? 0 : s.raw);
    w.u32(h + 36, s.characteristics);
    w.bytes(s.raw, s.data.data(), s.data.size());
  }

  if (layout) {
    // .rsrc is pushed unconditionally, so find_if always finds it.
    const SectionPlan& r = *std::find_if(sections.begin(), sections.end(), [](const auto& s) {
      return std::strcmp(s.name, ".rsrc") == 0;
    });
    layout->peHeaderOffset = pe;
    layout->optionalHeaderOffset = opt;
    layout->sectionTableOffset = secTable;
    layout->rsrcOffset = r.raw;
    layout->rsrcRva = r.rva;
    layout->rsrcSize = rsrcSize;
    layout->directoryOffsets.clear();
    // Section-relative offsets from buildResources become file offsets by adding the section's raw
    // start.
    for (auto d : dirOffsets) layout->directoryOffsets.push_back(r.raw + d);
    layout->firstDataEntryOffset = r.raw + firstEntry;
  }
  return img;
}

ModuleSpec smallSpec() {
  ModuleSpec s;
  s.html("EN_US/MAIN.HTM", "<html>\r\n</html>\r\n")
      .html("EN_US/JS/COMMON.JS", "var g_x;\r\n")
      .html("EN_US/IMG/TAB01.GIF", tinyGif());
  return s;
}

std::uint16_t get16(const Bytes& b, std::size_t at) {
  // at() makes a read past the end throw std::out_of_range.
  return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

std::uint32_t get32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b.at(at)) | std::uint32_t(b.at(at + 1)) << 8 |
         std::uint32_t(b.at(at + 2)) << 16 | std::uint32_t(b.at(at + 3)) << 24;
}

void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  // at() makes a write past the end throw rather than grow the vector.
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace skin::test
