/*
 * Builds an x86-64 COFF object holding one .rsrc section, from the staged files as named resources
 * of type kRtHtml plus any resources read from a compiled .res file. readResFile parses a .res
 * stream into ObjResource records. makeResObject sorts them by type, name and language, stores
 * each distinct content once, and lays out the directory tables, data entries, name strings and
 * contents. It adds one relocation per data entry so the linker turns section offsets into RVAs.
 * writeResObject gathers the inputs, leaves an identical object unwritten but touches its time,
 * and can write a make-style dependency file of every file and folder read.
 */
#include "skin/resobj.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <unordered_map>

#include "skin/stage.h"

namespace fs = std::filesystem;

namespace skin {

namespace {

// COFF and resource directory constants.
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kRelAddr32Nb = 3;  // IMAGE_REL_AMD64_ADDR32NB: an RVA
constexpr std::uint32_t kScnInitializedData = 0x00000040;
constexpr std::uint32_t kScnAlign4 = 0x00300000;
constexpr std::uint32_t kScnRelocOverflow = 0x01000000;
constexpr std::uint32_t kScnRead = 0x40000000;
constexpr std::uint8_t kSymClassStatic = 3;
// In a directory entry this bit marks a name given by string offset (in the id word) or a
// subdirectory (in the target word), so every section offset must stay below it.
constexpr std::uint32_t kHigh = 0x80000000;
// Byte sizes of the COFF file header, section header, relocation record and symbol record; the
// layout below adds them up.
constexpr std::uint32_t kFileHeader = 20, kSectionHeader = 40, kRelocation = 10, kSymbol = 18;
// Contents start at multiples of 4, matching the section's alignment flag.
constexpr std::uint32_t kDataAlignment = 4;

// Rounds n up to a multiple of a, which must be non-zero: alignUp(13, 4) is 16, alignUp(16, 4)
// stays 16.
std::uint64_t alignUp(std::uint64_t n, std::uint64_t a) {
  return (n + a - 1) / a * a;
}

// Little-endian writes into a buffer already sized to hold them; there is no bounds check here.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Directory order: string names first, ascending by UTF-16 code units, then
// ids ascending (how the loader's binary search expects them).
bool before(const ResId& a, const ResId& b) {
  // Examples: any named id sorts before any number; u"AB" sorts before u"B" by code units; id 5
  // sorts before id 23.
  if (a.named != b.named) return a.named;
  return a.named ? a.name < b.name : a.id < b.id;
}
// Only the field that the kind uses is compared: the name of a numbered id and the number of a
// named one are ignored.
bool same(const ResId& a, const ResId& b) {
  return a.named == b.named && (a.named ? a.name == b.name : a.id == b.id);
}

// Text for error messages, built from ResId::display and the numeric language.
std::string shown(const ObjResource& r) {
  return "resource " + r.type.display() + "/" + r.name.display() + " language " +
         std::to_string(r.language);
}

// FNV-1a over a content, to find equal contents without comparing each pair.
std::uint64_t digest(const Bytes& b) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint8_t c : b) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  // Equal digests only nominate candidates; makeResObject still compares the bytes before sharing
  // a content.
  return h ^ b.size();
}

// The tree makeResObject builds: a type holds its names in sorted order, a name its languages. res
// points into the sorted resource vector, so it is valid only while that vector is not changed.
struct Lang {
  const ObjResource* res;
  std::size_t content;  // index of its distinct content
};
struct Name {
  ResId id;
  std::vector<Lang> langs;
};
struct Type {
  ResId id;
  std::vector<Name> names;
};

// Bounded little-endian reads of a .res file.
struct ResReader {
  // Both members refer to caller-owned data; the reader must not outlive the bytes or the label.
  std::span<const std::uint8_t> b;
  const std::string& what;
  [[noreturn]] void fail(std::size_t at, const std::string& why) const {
    char off[32];
    std::snprintf(off, sizeof off, "0x%zx", at);
    throw FormatError(what + ": " + why + " at offset " + off);
  }
  void need(std::size_t at, std::size_t n, const char* item) const {
    // Written so that at + n is never computed: comparing n with b.size() - at cannot overflow,
    // even for an offset near the top of size_t.
    if (at > b.size() || n > b.size() - at) fail(at, std::string(item) + " runs past the end");
  }
  std::uint16_t u16(std::size_t at, const char* item) const {
    need(at, 2, item);
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
  }
  std::uint32_t u32(std::size_t at, const char* item) const {
    need(at, 4, item);
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
  }
  // A type or name: 0xFFFF and a number, or a string up to its NUL, within
  // the header that ends at `end`. Moves `at` past it.
  ResId id(std::size_t& at, std::size_t end, const char* item) const {
    ResId out;
    // Bounded by the header's end as well as, through u16, by the buffer, so an id cannot run into
    // the data that follows.
    if (at + 2 > end) fail(at, std::string(item) + " runs past its header");
    if (u16(at, item) == 0xFFFF) {
      if (at + 4 > end) fail(at, std::string(item) + " runs past its header");
      out.id = u16(at + 2, item);
      at += 4;
      return out;
    }
    out.named = true;
    // Each 16-bit unit is kept as it is; the terminating NUL is stepped over by the at += 2 after
    // the loop.
    for (;; at += 2) {
      if (at + 2 > end) fail(at, std::string(item) + " has no end within its header");
      const std::uint16_t c = u16(at, item);
      if (c == 0) break;
      out.name += static_cast<char16_t>(c);
    }
    at += 2;
    return out;
  }
};

// A staged name as a resource name: the rules of the resource script
// (upper-case ASCII, no blanks), so that both routes give the same names.
ResId stagedName(const std::string& name) {
  // Each character is widened to one UTF-16 unit as it stands; "main.htm" throws since lower case
  // is refused.
  ResId id;
  id.named = true;
  if (name.empty()) throw InputError("an empty resource name");
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
                    c == '/' || c == '-';
    if (!ok)
      throw InputError(name +
                       ": resource name holds a character that is not upper-case ASCII "
                       "(letters, digits, '_', '-', '.', '/')");
    id.name += static_cast<char16_t>(c);
  }
  return id;
}

// A path as a make-style dependency file writes it.
std::string depPath(const std::string& p) {
  std::string out;
  for (char c : p) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    if (c == '\n') throw InputError(p + ": a path with a line break cannot be listed");
    out += c;
  }
  return out;
}

}  // namespace

// Walks the records one after another: data size, header size, type, name, padding to 4, then 16
// bytes of fields of which the language lies 6 bytes in. The data follows the header, and the next
// record starts at the next multiple of 4. Example: a record at 0 with header size 32 and data
// size 5 has its data at 32 to 36 and the next record at 40.
std::vector<ObjResource> readResFile(std::span<const std::uint8_t> bytes, const std::string& what) {
  const ResReader r{bytes, what};
  std::vector<ObjResource> out;
  std::size_t at = 0;
  bool first = true;
  while (at < bytes.size()) {
    const std::uint32_t dataSize = r.u32(at, "resource header");
    const std::uint32_t headerSize = r.u32(at + 4, "resource header");
    // 8 bytes for the two sizes, at least 4 each for a numbered type and name, and 16 for the
    // fields after them: no header can be shorter than 32.
    if (headerSize < 8 + 4 + 4 + 16) r.fail(at, "a resource header shorter than its fields");
    r.need(at, headerSize, "resource header");
    const std::size_t end = at + headerSize;
    std::size_t p = at + 8;
    ObjResource res;
    res.type = r.id(p, end, "resource type");
    res.name = r.id(p, end, "resource name");
    // Padding is counted from the record's start, which is itself at a multiple of 4 for every
    // record this loop reaches.
    p = alignUp(p - at, 4) + at;
    if (p + 16 > end) r.fail(at, "a resource header shorter than its fields");
    res.language = r.u16(p + 6, "language");
    r.need(end, dataSize, "resource data");
    // The file opens with an empty entry (type 0, name 0) that marks it as
    // a 32-bit resource file; it is no resource.
    const bool opener = first && dataSize == 0 && !res.type.named && res.type.id == 0 &&
                        !res.name.named && res.name.id == 0;
    first = false;
    if (!opener) {
      res.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(end),
                       bytes.begin() + static_cast<std::ptrdiff_t>(end + dataSize));
      out.push_back(std::move(res));
    }
    // Computed in 64 bits so that end plus a large data size cannot wrap.
    at = alignUp(std::uint64_t(end) + dataSize, 4);
  }
  return out;
}

// Takes the resources by value: it sorts its own copy, and the tree and contents hold pointers
// into that copy until it returns.
Bytes makeResObject(std::vector<ObjResource> resources, ResObjStats* stats) {
  // After sorting, any repeat of type, name and language sits next to its twin, which is what the
  // check in the loop relies on.
  std::stable_sort(resources.begin(), resources.end(),
                   [](const ObjResource& a, const ObjResource& b) {
                     if (!same(a.type, b.type)) return before(a.type, b.type);
                     if (!same(a.name, b.name)) return before(a.name, b.name);
                     return a.language < b.language;
                   });

  // The tree, and each distinct content once, in the order of its first
  // resource in the tree.
  std::vector<Type> types;
  std::vector<const Bytes*> contents;
  std::unordered_multimap<std::uint64_t, std::size_t> byDigest;
  ResObjStats st;
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const ObjResource& r = resources[i];
    if (i > 0) {
      const ObjResource& p = resources[i - 1];
      if (same(p.type, r.type) && same(p.name, r.name) && p.language == r.language)
        throw InputError(shown(r) + " appears twice");
    }
    // Because of the sort, a new type or name shows only as a difference from the last one pushed.
    if (types.empty() || !same(types.back().id, r.type)) types.push_back({r.type, {}});
    Type& t = types.back();
    if (t.names.empty() || !same(t.names.back().id, r.name)) t.names.push_back({r.name, {}});
    // Contents with the same digest are compared byte for byte; the first equal one is shared,
    // else the content gets the next index, contents.size().
    const std::uint64_t h = digest(r.bytes);
    std::size_t content = contents.size();
    auto [lo, hi] = byDigest.equal_range(h);
    for (auto it = lo; it != hi; ++it)
      if (*contents[it->second] == r.bytes) {
        content = it->second;
        break;
      }
    if (content == contents.size()) {
      contents.push_back(&r.bytes);
      byDigest.emplace(h, content);
      // stored counts each distinct content once, bytes every resource: two resources of the same
      // 100 bytes give bytes 200 and stored 100.
      st.stored += r.bytes.size();
    }
    t.names.back().langs.push_back({&r, content});
    st.bytes += r.bytes.size();
  }
  st.resources = resources.size();
  st.contents = contents.size();

  // Layout of the section: the directory tables breadth first (the root,
  // each type's, each name's), the data entries in tree order, the name
  // strings (each once), then the contents.
  std::uint64_t dirBytes = 16 + 8 * std::uint64_t(types.size());
  // Each table is a 16-byte header plus 8 bytes per entry, and each leaf needs a 16-byte data
  // entry. Example: one type with two names of one language each gives 24 + 32 + 24 + 24 = 104
  // directory bytes, then 32 bytes of data entries.
  std::size_t leaves = 0;
  for (const Type& t : types) {
    dirBytes += 16 + 8 * std::uint64_t(t.names.size());
    for (const Name& n : t.names) {
      dirBytes += 16 + 8 * std::uint64_t(n.langs.size());
      leaves += n.langs.size();
    }
  }
  const std::uint64_t entriesAt = dirBytes;
  // at now moves on through the strings and then the contents, taking each offset as it goes.
  std::uint64_t at = entriesAt + 16 * std::uint64_t(leaves);
  std::map<std::u16string, std::uint64_t> strings;
  std::vector<const std::u16string*> stringOrder;
  // Keyed by text, so a string used by several ids is stored once at its first offset, as a 16-bit
  // length and its units with no NUL.
  auto addString = [&](const ResId& id) {
    if (!id.named) return;
    // The stored length field is 16 bits wide.
    if (id.name.size() > 0xFFFF) throw InputError("resource name longer than 65535 characters");
    auto [it, fresh] = strings.emplace(id.name, at);
    if (!fresh) return;
    stringOrder.push_back(&it->first);
    at += 2 + 2 * std::uint64_t(id.name.size());
  };
  // Type strings first, then name strings; stringOrder keeps this order for the writing below.
  for (const Type& t : types) addString(t.id);
  for (const Type& t : types)
    for (const Name& n : t.names) addString(n.id);
  std::vector<std::uint64_t> contentAt(contents.size());
  for (std::size_t c = 0; c < contents.size(); ++c) {
    // Strings can end at any even offset, so each content is aligned to 4 again.
    at = alignUp(at, kDataAlignment);
    contentAt[c] = at;
    at += contents[c]->size();
  }
  const std::uint64_t sectionSize = alignUp(at, kDataAlignment);
  // Offsets must leave kHigh clear, since that bit flags names and subdirectories.
  if (sectionSize >= kHigh) throw InputError("the resources take 2 GiB or more");

  const std::uint64_t relocCount = leaves;
  // From 0xFFFF relocations on, the header count holds 0xFFFF, the overflow flag is set, and the
  // real total goes in the first record's address field, hence the extra record.
  const bool overflow = relocCount >= 0xFFFF;
  const std::uint64_t relocRecords = relocCount + (overflow ? 1 : 0);
  const std::uint32_t rawAt = kFileHeader + kSectionHeader;
  const std::uint64_t relocAt = rawAt + sectionSize;
  const std::uint64_t symbolsAt = relocAt + kRelocation * relocRecords;
  // After the relocations come two symbol records and a 4-byte string table that holds only its
  // own size.
  const std::uint64_t fileSize = symbolsAt + 2 * kSymbol + 4;
  if (fileSize > 0xFFFFFFFFull) throw InputError("the resource object would exceed 4 GiB");
  Bytes out(fileSize, 0);

  // File header and the one section's header.
  put16(out, 0, kMachineAmd64);
  put16(out, 2, 1);  // sections
  put32(out, 8, static_cast<std::uint32_t>(symbolsAt));
  put32(out, 12, 2);  // symbols: the section's and its auxiliary record
  // The section name fills the 8-byte name field; its other bytes stay zero because out starts
  // zeroed.
  std::memcpy(&out[kFileHeader], ".rsrc", 5);
  put32(out, kFileHeader + 16, static_cast<std::uint32_t>(sectionSize));
  put32(out, kFileHeader + 20, rawAt);
  put32(out, kFileHeader + 24, static_cast<std::uint32_t>(relocAt));
  put16(out, kFileHeader + 32, overflow ? 0xFFFF : static_cast<std::uint16_t>(relocCount));
  put32(out, kFileHeader + 36,
        kScnInitializedData | kScnAlign4 | kScnRead | (overflow ? kScnRelocOverflow : 0));

  // The directory.
  const std::size_t s = rawAt;
  // A directory header keeps the count of named entries at 12 and of numbered ones at 14; its
  // other fields stay zero.
  auto table = [&](std::uint64_t dir, std::size_t named, std::size_t ids) {
    put16(out, s + dir + 12, static_cast<std::uint16_t>(named));
    put16(out, s + dir + 14, static_cast<std::uint16_t>(ids));
  };
  auto entry = [&](std::uint64_t dir, std::size_t i, const ResId& id, std::uint32_t target) {
    const std::size_t e = s + dir + 16 + 8 * i;
    // A named entry points at its string's offset with the high bit set; a numbered one holds the
    // number.
    put32(out, e, id.named ? kHigh | static_cast<std::uint32_t>(strings.at(id.name)) : id.id);
    put32(out, e + 4, target);
  };
  // Gives the named and numbered counts of a list; since named entries are sorted first, these
  // counts match the entries' positions.
  auto counts = [](const auto& list) {
    std::size_t named = 0;
    for (const auto& x : list) named += x.id.named ? 1 : 0;
    if (list.size() > 0xFFFF) throw InputError("a resource directory of more than 65535 entries");
    return std::pair<std::size_t, std::size_t>{named, list.size() - named};
  };
  // Type tables follow the root in order; after this loop next points past the last type table,
  // where the first name's language table goes.
  std::uint64_t next = 16 + 8 * std::uint64_t(types.size());  // the first type's table
  std::vector<std::uint64_t> typeAt;
  for (const Type& t : types) {
    typeAt.push_back(next);
    next += 16 + 8 * std::uint64_t(t.names.size());
  }
  {
    std::vector<ResId> ids;
    for (const Type& t : types) ids.push_back(t.id);
    std::size_t named = 0;
    for (const ResId& id : ids) named += id.named ? 1 : 0;
    if (ids.size() > 0xFFFF) throw InputError("more than 65535 resource types");
    table(0, named, ids.size() - named);
    for (std::size_t i = 0; i < types.size(); ++i)
      entry(0, i, types[i].id, kHigh | static_cast<std::uint32_t>(typeAt[i]));
  }
  std::uint64_t leaf = entriesAt;
  // When the count overflows, record 0 holds the total, so the per-entry records start at index 1.
  std::size_t relocIndex = overflow ? 1 : 0;
  if (overflow) put32(out, relocAt, static_cast<std::uint32_t>(relocRecords));
  for (std::size_t ti = 0; ti < types.size(); ++ti) {
    const Type& t = types[ti];
    const auto [named, ids] = counts(t.names);
    table(typeAt[ti], named, ids);
    for (std::size_t ni = 0; ni < t.names.size(); ++ni) {
      const Name& n = t.names[ni];
      // next is this name's language table, placed right after the previous one.
      entry(typeAt[ti], ni, n.id, kHigh | static_cast<std::uint32_t>(next));
      if (n.langs.size() > 0xFFFF) throw InputError("more than 65535 languages of one name");
      table(next, 0, n.langs.size());
      for (std::size_t li = 0; li < n.langs.size(); ++li) {
        ResId lang;
        lang.id = n.langs[li].res->language;
        // Without the high bit the language entry points to a data entry, which makes it a leaf.
        entry(next, li, lang, static_cast<std::uint32_t>(leaf));
        // The data entry: the content's offset in the section, which the
        // relocation turns into its RVA; size; code page 0.
        put32(out, s + leaf, static_cast<std::uint32_t>(contentAt[n.langs[li].content]));
        put32(out, s + leaf + 4, static_cast<std::uint32_t>(n.langs[li].res->bytes.size()));
        const std::size_t rel = relocAt + kRelocation * relocIndex++;
        put32(out, rel, static_cast<std::uint32_t>(leaf));
        // ADDR32NB with symbol 0, the .rsrc section's symbol, has the linker add the section's RVA
        // to the offset stored in the data entry.
        put32(out, rel + 4, 0);  // symbol 0: the section
        put16(out, rel + 8, kRelAddr32Nb);
        leaf += 16;
      }
      // Moves next past this language table, so the next name's table follows it directly.
      next += 16 + 8 * std::uint64_t(n.langs.size());
    }
  }
  // Each string goes to the offset addString gave it when first seen.
  for (const std::u16string* str : stringOrder) {
    const std::uint64_t p = s + strings.at(*str);
    put16(out, p, static_cast<std::uint16_t>(str->size()));
    for (std::size_t i = 0; i < str->size(); ++i) put16(out, p + 2 + 2 * i, (*str)[i]);
  }
  // An empty content takes no bytes, so there is nothing to copy.
  for (std::size_t c = 0; c < contents.size(); ++c)
    if (!contents[c]->empty())
      std::memcpy(&out[s + contentAt[c]], contents[c]->data(), contents[c]->size());

  // The symbol table: the section's symbol with its auxiliary record, then
  // an empty string table.
  const std::size_t sym = symbolsAt;
  std::memcpy(&out[sym], ".rsrc", 5);
  // Section numbers start at 1; this object has a single section.
  put16(out, sym + 12, 1);  // section number
  out[sym + 16] = kSymClassStatic;
  out[sym + 17] = 1;  // one auxiliary record
  // The auxiliary record repeats the section length and the relocation count, with the same 0xFFFF
  // rule as the section header.
  put32(out, sym + kSymbol, static_cast<std::uint32_t>(sectionSize));
  put16(out, sym + kSymbol + 4, overflow ? 0xFFFF : static_cast<std::uint16_t>(relocCount));
  // A string table that holds only its own 4-byte size is empty.
  put32(out, sym + 2 * kSymbol, 4);

  // stats is set only at the end, so a throw leaves the caller's value untouched.
  if (stats) *stats = st;
  return out;
}

// Returns true when it wrote the object, false when identical bytes were already there.
bool writeResObject(const ResObjInput& input, const fs::path& out,
                    const std::optional<fs::path>& depfile, ResObjStats* stats) {
  std::vector<ObjResource> resources;
  std::vector<std::string> read;
  const std::vector<StagedEntry> staged = listStaged(input.stageDir);
  if (staged.empty()) throw InputError(input.stageDir.string() + ": no staged files");
  // The folders too: a staged file that comes or goes changes its folder
  // (staging replaces the tree whole whenever anything in it changed).
  std::set<std::string> folders;
  for (const StagedEntry& f : staged) {
    // Walks up one folder per '/' in the staged name: "A/B/C.HTM" adds the file's folder and the
    // one above it.
    fs::path d = f.path;
    for (char c : f.name)
      if (c == '/') folders.insert((d = d.parent_path()).string());
    ObjResource r;
    // Every staged file becomes a numbered-type, named resource; stagedName throws on a name the
    // resource script could not carry.
    r.type.id = kRtHtml;
    r.name = stagedName(f.name);
    r.bytes = readFile(f.path);
    resources.push_back(std::move(r));
    read.push_back(f.path.string());
  }
  // Resources from the .res file join the staged ones; a duplicate of type, name and language
  // throws in makeResObject.
  if (input.versionRes) {
    const Bytes res = readFile(*input.versionRes);
    for (ObjResource& r : readResFile(res, input.versionRes->string()))
      resources.push_back(std::move(r));
    read.push_back(input.versionRes->string());
  }
  const Bytes object = makeResObject(std::move(resources), stats);

  bool wrote = true;
  std::error_code ec;
  // The size is compared first, so a file of another size is never read.
  if (fs::is_regular_file(out, ec) && fs::file_size(out, ec) == object.size() &&
      readFile(out) == object) {
    // Unchanged: only its time, so that a build tool sees it made after
    // what it was made from.
    fs::last_write_time(out, fs::file_time_type::clock::now(), ec);
    wrote = false;
  } else {
    writeFileAtomic(out, object);
  }
  // The dependency file is written on every run, whether or not the object changed.
  if (depfile) {
    // Written as "OUT: DEP \" lines with continuations, each path escaped by depPath.
    std::string text = depPath(out.string()) + ":";
    for (const std::string& p : read) text += " \\\n  " + depPath(p);
    for (const std::string& p : folders) text += " \\\n  " + depPath(p);
    text += "\n";
    writeFileAtomic(*depfile, text.data(), text.size());
  }
  return wrote;
}

}  // namespace skin
