/*
 * Estimates the least file size a PE module could have while keeping its resources, imports,
 * exports, relocations, code and data, part by part, and sets it beside how the module spends its
 * bytes now. The resource tree is walked once to count directory tables, entries, distinct name
 * strings and leaves, storing identical contents once (digest first, then a byte compare).
 * Sections are sorted into code, writable and read-only, except those holding the import, export,
 * relocation or resource tables, which are counted by those tables instead. These counts give a
 * layout of headers, one read-only section and optional code and writable sections, each padded to
 * the file alignment.
 */
#include "skin/sizes.h"

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <unordered_map>

#include "bounded.h"

namespace skin {

namespace {

// The standard PE section characteristic bits: executable memory, code content, writable memory.
constexpr std::uint32_t kScnExecute = 0x20000000, kScnCode = 0x20, kScnWrite = 0x80000000;
// Caps each DLL's lookup table so a table with no zero terminator throws FormatError instead of
// reading on.
constexpr std::size_t kMaxThunks = 65536;

// Rounds n up to a multiple of a (a must be nonzero): alignUp(13, 4) = 16/4*4 = 16, alignUp(12, 4)
// = 15/4*4 = 12.
std::uint64_t alignUp(std::uint64_t n, std::uint64_t a) {
  return (n + a - 1) / a * a;
}

// FNV-1a: finds equal contents without comparing every pair.
std::uint64_t contentDigest(std::span<const std::uint8_t> b) {
  // Equal digests are only candidates; the caller still compares the bytes.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint8_t c : b) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h ^ b.size();
}

// count(1, "entry", "entries") gives "1 entry"; 0 and 2 take the plural.
std::string count(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// True when the directory's RVA falls in [virtualAddress, virtualAddress + memorySize); an RVA of
// zero means no directory. The sum is taken in 64 bits so it cannot wrap.
bool holds(const Section& s, const DataDirectory& d) {
  return d.rva != 0 && d.rva >= s.virtualAddress &&
         std::uint64_t(d.rva) < std::uint64_t(s.virtualAddress) + s.memorySize();
}

// The least bytes of the import table for the DLLs and functions the module
// imports: the descriptors and their terminator (pointer aligned), a lookup
// and an address table per DLL (one pointer per function and a terminator),
// the hint/name entries (each even), and the DLL names.
struct Imports {
  // functions includes imports by ordinal, since they still take a pointer slot in both tables.
  std::uint64_t bytes = 0;
  std::size_t dlls = 0, functions = 0;
};

// Any read failure yields an empty Imports, so a damaged import table counts as zero bytes and
// zero DLLs. The loop runs once per entry of importedDlls, not until a zero descriptor.
Imports leastImports(const PeFile& pe) {
  Imports out;
  const DataDirectory dir = pe.directory(kDirImport);
  if (dir.rva == 0 || pe.info().importedDlls.empty()) return out;
  // Magic 0x20B marks PE32+, whose thunks are 8 bytes; PE32 uses 4.
  const std::uint32_t ptr = pe.info().optionalMagic == 0x20B ? 8 : 4;
  std::uint64_t tables = 0, strings = 0;
  try {
    for (std::size_t i = 0; i < pe.info().importedDlls.size(); ++i) {
      const Reader d(
          pe.atRva(dir.rva + static_cast<std::uint32_t>(20 * i), 20, "import descriptor"),
          "import descriptor");
      // Takes the lookup table (first field) and falls back to the address table (field at offset
      // 16) when the lookup RVA is zero.
      const std::uint32_t thunks = d.u32(0) ? d.u32(0) : d.u32(16);
      std::size_t n = 0;
      for (;; ++n) {
        if (n == kMaxThunks) throw FormatError("import lookup table without an end");
        const Reader t(pe.atRva(thunks + static_cast<std::uint32_t>(n * ptr), ptr, "import thunk"),
                       "import thunk");
        const std::uint64_t v = ptr == 8 ? t.u64(0) : t.u32(0);
        if (v == 0) break;
        // The top bit of a thunk marks an import by ordinal, which has no hint/name entry to
        // count.
        const bool byOrdinal = ptr == 8 ? (v >> 63) != 0 : (v >> 31) != 0;
        if (byOrdinal) continue;
        // Hint, name and its NUL, padded to an even length.
        const auto rest = pe.restOfSection(static_cast<std::uint32_t>(v));
        // The search starts past the 2-byte hint; for "Sleep" the NUL is at 7, so 8 bytes are
        // counted, and "ExitProcess" counts 2+11+1 = 14.
        const auto nul = rest.size() > 2 ? std::find(rest.begin() + 2, rest.end(), 0) : rest.end();
        if (nul == rest.end()) throw FormatError("import name without an end");
        strings += alignUp(static_cast<std::uint64_t>(nul - rest.begin()) + 1, 2);
      }
      out.functions += n;
      // A lookup and an address table, each n pointers plus a zero: n = 3 with 8-byte pointers
      // gives 2*4*8 = 64.
      tables += 2 * (n + 1) * ptr;
      strings += pe.info().importedDlls[i].size() + 1;
    }
  } catch (const FormatError&) {
    return {};
  }
  out.dlls = pe.info().importedDlls.size();
  // One 20-byte descriptor per DLL plus the terminator, aligned to the pointer size: 2 DLLs give
  // 60, rounded to 64.
  out.bytes = alignUp(20 * (out.dlls + 1), ptr) + tables + strings;
  return out;
}

}  // namespace

// Linear search by part name; a missing part reads as 0, the same as a part that really has 0
// bytes.
std::uint64_t SizeBudget::least(const std::string& part) const {
  for (const SizePart& p : minimum)
    if (p.part == part) return p.bytes;
  return 0;
}

SizeBudget sizeBudget(const Module& module) {
  const PeFile& pe = module.pe();
  const PeInfo& info = pe.info();
  const Reader file(pe.bytes(), "file");
  SizeBudget b;
  b.fileSize = pe.bytes().size();

  // --- The content: the resource tree ---
  std::size_t tables = 1, entries = 0, leaves = 0;
  // A set, so a name shared by several entries is stored and counted once.
  std::set<std::u16string> names;
  std::uint64_t html = 0, version = 0, padding = 0;
  std::size_t htmlCount = 0, htmlContents = 0;
  // Each distinct content seen so far, by a digest of its bytes. The data
  // spans point into the module (a tolerant read gives each whole or not at
  // all, so the size is the span's).
  std::unordered_multimap<std::uint64_t, std::span<const std::uint8_t>> contents;
  // tables starts at 1 for the root; each name entry adds its language table and each type adds
  // its name table (below). entries gets one per type, name and language.
  for (const TypeEntry& t : module.tree().types) {
    ++entries;
    if (t.id.named) names.insert(t.id.name);
    for (const NameEntry& n : t.names) {
      ++entries;
      ++tables;
      if (n.id.named) names.insert(n.id.name);
      for (const LangEntry& l : n.langs) {
        ++entries;
        ++leaves;
        if (l.id.named) names.insert(l.id.name);
        // Every resource except the version type is counted as HTML data.
        const bool isVersion = !t.id.named && t.id.id == kRtVersion;
        htmlCount += isVersion ? 0 : 1;
        // sharing.bytes sums every leaf's size before duplicates are removed.
        b.sharing.bytes += l.data.size;
        // A content that an earlier resource holds already is stored once:
        // this resource's data entry points at that copy.
        const std::span<const std::uint8_t> bytes = l.data.bytes;
        bool stored = false;
        // Digests can collide, so each candidate with the same digest is compared byte by byte.
        auto [lo, hi] = contents.equal_range(contentDigest(bytes));
        for (auto it = lo; it != hi && !stored; ++it)
          stored = std::equal(bytes.begin(), bytes.end(), it->second.begin(), it->second.end());
        if (stored) {
          ++b.sharing.reusing;
          b.sharing.saved += l.data.size;
          continue;
        }
        contents.emplace(contentDigest(bytes), bytes);
        ++b.sharing.contents;
        htmlContents += isVersion ? 0 : 1;
        (isVersion ? version : html) += l.data.size;
        // Only stored contents are padded; a reused one adds no bytes.
        padding += alignUp(l.data.size, SizeBudget::kDataAlignment) - l.data.size;
      }
    }
    ++tables;
  }
  std::uint64_t strings = 0;
  // Each name is a 2-byte length followed by UTF-16 units with no terminator: "MAIN.HTM" takes 2 +
  // 16 = 18 bytes.
  for (const std::u16string& s : names) strings += 2 + 2 * s.size();
  padding += alignUp(strings, SizeBudget::kDataAlignment) - strings;
  const bool hasTree = !module.tree().types.empty();
  // With no types there is no tree at all, not even the root table.
  if (!hasTree) tables = 0;

  // --- The content outside the resource tree ---
  const Imports imports = leastImports(pe);
  const DataDirectory relocs = pe.directory(kDirBaseReloc), exports = pe.directory(kDirExport),
                      resources = pe.directory(kDirResource),
                      signature = pe.directory(kDirSecurity);
  std::uint64_t code = 0, writable = 0, readOnly = 0;
  bool needCode = false, needWritable = false;
  for (const Section& s : info.sections) {
    // The flags are tested first, so an executable section counts as code even when it holds one
    // of the tables.
    if (s.characteristics & (kScnExecute | kScnCode)) {
      code += s.readableSize;
      needCode = true;
    } else if (holds(s, pe.directory(kDirImport)) || holds(s, relocs) || holds(s, exports) ||
               holds(s, resources)) {
      continue;  // counted by its tables
    } else if (s.characteristics & kScnWrite) {
      writable += s.readableSize;
      // A writable section only needs a section of its own if it takes memory.
      needWritable = needWritable || s.memorySize() > 0;
    } else {
      readOnly += s.readableSize;
    }
  }
  const std::uint64_t relocBytes = relocs.rva ? relocs.size : 0;
  const std::uint64_t exportBytes = exports.rva ? exports.size : 0;

  // --- The least layout ---
  unsigned dirs = hasTree ? kDirResource + 1 : 0;
  if (imports.dlls) dirs = std::max(dirs, kDirImport + 1);
  if (exportBytes) dirs = std::max(dirs, kDirExport + 1);
  if (signature.rva) dirs = std::max(dirs, kDirSecurity + 1);
  if (relocBytes) dirs = std::max(dirs, kDirBaseReloc + 1);
  // 96 and 112 are the fixed parts of the PE32 and PE32+ optional headers; each directory adds 8.
  const std::uint64_t optional = (info.optionalMagic == 0x20B ? 112 : 96) + 8 * dirs;
  const std::size_t sections = 1 + (needCode ? 1 : 0) + (needWritable ? 1 : 0);
  // 64 for the DOS header, 24 for the signature and file header, 40 per section header.
  const std::uint64_t headers = 64 + 24 + optional + 40 * sections;
  // The read-only section: the tables the loader reads, DWORD aligned one
  // after another, then the resource tree.
  const std::uint64_t importsPad =
      alignUp(imports.bytes, SizeBudget::kDataAlignment) - imports.bytes;
  const std::uint64_t exportPad = alignUp(exportBytes, SizeBudget::kDataAlignment) - exportBytes;
  const std::uint64_t otherPad = alignUp(readOnly, SizeBudget::kDataAlignment) - readOnly;
  const std::uint64_t treeBytes =
      16 * tables + 8 * entries + strings + 16 * leaves + html + version;
  // Taken before the import, export and other padding is added, so it holds only the tree and its
  // own alignment.
  const std::uint64_t treeLeast = treeBytes + padding;
  padding += importsPad + exportPad + otherPad;
  const std::uint64_t rdata =
      imports.bytes + relocBytes + exportBytes + readOnly + treeBytes + padding;
  const std::uint64_t fa = SizeBudget::kFileAlignment;
  const std::uint64_t aligned = alignUp(headers, fa) + alignUp(rdata, fa) +
                                (needCode ? alignUp(code, fa) : 0) +
                                (needWritable ? alignUp(writable, fa) : 0);
  // The slack left by rounding headers and each section up to the file alignment.
  const std::uint64_t fileAlignment = aligned - headers - rdata - code - writable;
  const std::uint64_t signatureBytes = signature.rva ? signature.size : 0;

  auto add = [&b](std::string part, std::uint64_t bytes, std::string note = "") {
    b.minimum.push_back({std::move(part), bytes, std::move(note)});
  };
  add("DOS header", 64, "no stub program");
  add("PE signature and file header", 24);
  add("optional header", optional, count(dirs, "data directory", "data directories"));
  add("section headers", 40 * sections, count(sections, "section", "sections"));
  add("resource directory tables", 16 * tables, count(tables, "table", "tables"));
  add("resource directory entries", 8 * entries, count(entries, "entry", "entries"));
  add("name strings", strings, count(names.size(), "name", "names"));
  add("resource data entries", 16 * leaves, count(leaves, "entry", "entries"));
  add("resource data", html,
      count(htmlCount, "resource", "resources") + ", " +
          count(htmlContents, "distinct content", "distinct contents") + ", each stored once");
  add("version record", version);
  add("alignment of data", padding,
      "each resource, the names and each table on a " + std::to_string(SizeBudget::kDataAlignment) +
          "-byte boundary");
  add("code", code);
  add("writable data", writable);
  add("other read-only data", readOnly);
  add("imports", imports.bytes,
      count(imports.dlls, "DLL", "DLLs") + ", " +
          count(imports.functions, "function", "functions"));
  add("exports", exportBytes);
  add("base relocations", relocBytes);
  add("file alignment", fileAlignment,
      "headers and each section padded to " + std::to_string(fa) + " bytes");
  if (signatureBytes) add("signature", signatureBytes, "as signed");
  for (const SizePart& p : b.minimum) b.minimumTotal += p.bytes;

  // --- The module as it is ---
  std::uint64_t sizeOfHeaders = 0;
  try {
    // e_lfanew sits at 0x3C; adding 24 skips the 4-byte signature and 20-byte file header.
    // SizeOfHeaders is at offset 60 of the optional header in both formats; if the read fails it
    // stays 0.
    const std::uint32_t opt = file.u32(0x3C) + 24;
    sizeOfHeaders = std::min<std::uint64_t>(file.u32(opt + 60, "SizeOfHeaders"), b.fileSize);
  } catch (const FormatError&) {
  }
  std::uint64_t spent = sizeOfHeaders;
  b.module.push_back(
      {"headers", sizeOfHeaders, count(info.sections.size(), "section header", "section headers")});
  for (const Section& s : info.sections) {
    // A section's raw bytes are clipped to the end of the file, and a section that starts past the
    // end counts 0.
    const std::uint64_t raw =
        s.rawOffset < b.fileSize ? std::min<std::uint64_t>(s.rawSize, b.fileSize - s.rawOffset) : 0;
    spent += raw;
    // The content is what of the raw data maps into memory, the smaller of the raw and memory
    // sizes.
    std::string note = "content " + std::to_string(std::min<std::uint64_t>(raw, s.memorySize()));
    if (holds(s, resources)) note += ", the resource tree at least " + std::to_string(treeLeast);
    b.module.push_back({"section " + s.name, raw, note});
  }
  if (signatureBytes) {
    // The signature is clipped to whatever the file holds beyond the bytes already counted.
    const std::uint64_t sig = std::min(signatureBytes, b.fileSize - std::min(spent, b.fileSize));
    spent += sig;
    b.module.push_back({"signature", sig, ""});
  }
  // When the counted bytes exceed the file, the row shows 0 bytes and says the sections overlap.
  if (spent != b.fileSize)
    b.module.push_back({"other bytes", b.fileSize > spent ? b.fileSize - spent : 0,
                        spent > b.fileSize ? "sections overlap" : "between or after sections"});
  return b;
}

}  // namespace skin
