/*
 * Parses a PE image held in memory. parse checks the DOS and PE signatures, reads the COFF and
 * optional headers and the data directories into info_, then walks the section table and reads the
 * import and export tables. Every read goes through Reader, so a header field outside the file
 * throws FormatError at once. Section data past the end of the file, and faults in the import or
 * export tables, are passed to problems_ instead. RVAs become file offsets through sectionOffset,
 * which accepts a range only if it lies inside one section's readableSize, the part of the section
 * backed by file bytes.
 */
#include "skin/pe.h"

#include <algorithm>
#include <cstdio>

#include "bounded.h"

namespace skin {

namespace {

std::string sectionName(std::span<const std::uint8_t> raw) {
  std::string name;
  for (std::uint8_t c : raw) {
    if (c == 0) break;
    // A non-printable byte is shown as '?'. The name stops at the first NUL or after the 8 bytes
    // of the field.
    name.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  }
  return name;
}

// These caps bound the work done on an import table that has no terminating entry, or on a name
// with no NUL.
constexpr std::size_t kMaxImports = 4096;
constexpr std::size_t kMaxDllName = 260;

}  // namespace

void Problems::add(const std::string& message) {
  // In strict mode the first problem throws, so the PeFile constructor fails with it.
  if (mode_ == Reading::strict) throw FormatError(message);
  // The last slot of list_ is kept for a count of the dropped messages. With a kMaxProblems of 3,
  // the first two messages are kept, the third becomes "... and 1 more", and the fourth rewrites
  // that entry to "... and 2 more".
  if (list_.size() + 1 < kMaxProblems) {
    list_.push_back(message);
    return;
  }
  ++dropped_;
  const std::string more = "... and " + std::to_string(dropped_) + " more";
  if (list_.size() + 1 == kMaxProblems)
    list_.push_back(more);
  else
    list_.back() = more;
}

// parse may throw, so a PeFile is only built from bytes whose headers could be read.
PeFile::PeFile(Bytes bytes, Reading mode) : file_(std::move(bytes)), problems_(mode) {
  parse();
}

PeFile::PeFile(FileBytes file, Reading mode) : file_(std::move(file)), problems_(mode) {
  parse();
}

void PeFile::parse() {
  const std::span<const std::uint8_t> bytes_ = file_.span();
  const Reader r(bytes_, "file");
  // The DOS header is 64 bytes and ends with the PE header offset at 0x3C.
  if (bytes_.size() < 64)
    throw FormatError("not a PE file: " + std::to_string(bytes_.size()) +
                      " bytes is too short for a DOS header");
  if (r.u16(0) != 0x5A4D) throw FormatError("not a PE file: no 'MZ' signature at offset 0");
  const std::uint32_t pe = r.u32(0x3C);
  // The 4-byte signature and the 20-byte COFF header must fit. The sum is taken in 64 bits, so an
  // offset near 0xFFFFFFFF cannot wrap.
  if (std::uint64_t(pe) + 24 > bytes_.size())
    throw FormatError("not a PE file: PE header offset " + hex(pe) +
                      " (at 0x3c) lies outside the " + std::to_string(bytes_.size()) +
                      "-byte file");
  if (r.u32(pe) != 0x00004550)
    throw FormatError("not a PE file: no 'PE\\0\\0' signature at offset " + hex(pe));

  const std::size_t coff = pe + 4;
  info_.machine = r.u16(coff);
  const std::uint16_t sectionCount = r.u16(coff + 2);
  info_.timeDateStamp = r.u32(coff + 4);
  const std::uint16_t optSize = r.u16(coff + 16);
  info_.characteristics = r.u16(coff + 18);

  const std::size_t opt = coff + 20;
  // The whole declared optional header must lie in the file before any field of it is read.
  r.need(opt, optSize, "optional header");
  if (optSize < 2) throw FormatError("optional header at " + hex(opt) + " is missing");
  info_.optionalMagic = r.u16(opt);
  std::size_t dirs = 0, dirCountAt = 0;
  // PE32+ keeps an 8-byte image base at 24. PE32 keeps a 4-byte one at 28, and the directory count
  // sits 16 bytes earlier in PE32 than in PE32+.
  if (info_.optionalMagic == 0x20B) {
    if (optSize < 112)
      throw FormatError("PE32+ optional header at " + hex(opt) + " is " + std::to_string(optSize) +
                        " bytes, fewer than 112");
    info_.imageBase = r.u64(opt + 24);
    dirCountAt = opt + 108;
    dirs = opt + 112;
  } else if (info_.optionalMagic == 0x10B) {
    if (optSize < 96)
      throw FormatError("PE32 optional header at " + hex(opt) + " is " + std::to_string(optSize) +
                        " bytes, fewer than 96");
    info_.imageBase = r.u32(opt + 28);
    dirCountAt = opt + 92;
    dirs = opt + 96;
  } else {
    throw FormatError("optional header magic " + hex(info_.optionalMagic) + " at " + hex(opt) +
                      " is neither PE32 (0x10b) nor PE32+ (0x20b)");
  }
  info_.entryPointRva = r.u32(opt + 16);
  info_.checksum = r.u32(opt + 64);
  info_.subsystem = r.u16(opt + 68);
  info_.dllCharacteristics = r.u16(opt + 70);
  const std::uint32_t dirCount = r.u32(dirCountAt);
  // Each directory takes 8 bytes of what follows dirs. A PE32 header of 224 bytes leaves 128
  // bytes, which hold 16 directories.
  if (std::uint64_t(dirCount) * 8 > opt + optSize - dirs)
    throw FormatError("optional header declares " + std::to_string(dirCount) +
                      " data directories, more than its " + std::to_string(optSize) +
                      " bytes hold");
  for (std::uint32_t i = 0; i < dirCount; ++i)
    info_.directories.push_back({r.u32(dirs + 8 * i), r.u32(dirs + 8 * i + 4)});

  const std::size_t table = opt + optSize;
  // The whole section table is checked at once, so the reads in the loop cannot fail.
  r.need(table, std::size_t(sectionCount) * 40, "section table");
  for (std::size_t i = 0; i < sectionCount; ++i) {
    const std::size_t h = table + 40 * i;
    Section s;
    s.name = sectionName(r.span(h, 8, "section name"));
    s.virtualSize = r.u32(h + 8);
    s.virtualAddress = r.u32(h + 12);
    s.rawSize = r.u32(h + 16);
    s.rawOffset = r.u32(h + 20);
    s.characteristics = r.u32(h + 36);
    // Raw bytes past the virtual size are padding, not section data. A virtual size of 0 falls
    // back to the raw size.
    std::uint64_t readable = s.virtualSize ? std::min(s.rawSize, s.virtualSize) : s.rawSize;
    // The section is clipped to the file. In a 1000-byte file, raw data at 0x300 gets 1000 - 768 =
    // 232 readable bytes.
    if (s.rawSize != 0 && std::uint64_t(s.rawOffset) + s.rawSize > bytes_.size()) {
      problems_.add("section '" + s.name + "' raw data (" + hex(s.rawSize) + " bytes at " +
                    hex(s.rawOffset) + ") lies outside the " + std::to_string(bytes_.size()) +
                    "-byte file");
      readable = s.rawOffset >= bytes_.size()
                     ? 0
                     : std::min<std::uint64_t>(readable, bytes_.size() - s.rawOffset);
    }
    s.readableSize = static_cast<std::uint32_t>(readable);
    info_.sections.push_back(std::move(s));
  }

  // Faults in imports or exports become problems, so the headers and sections already read stay
  // usable outside strict mode.
  try {
    readImports();
  } catch (const FormatError& e) {
    problems_.add(e.what());
  }
  try {
    const DataDirectory exp = directory(kDirExport);
    if (exp.rva != 0) {
      // NumberOfFunctions sits at 20 in the 40-byte export directory and NumberOfNames at 24.
      const Reader er(atRva(exp.rva, 40, "export directory"), "export directory");
      info_.exportedFunctions = er.u32(20);
      info_.exportedNames = er.u32(24);
    }
  } catch (const FormatError& e) {
    problems_.add(e.what());
  }
}

void PeFile::readImports() {
  const std::span<const std::uint8_t> bytes_ = file_.span();
  // Imports: descriptors until the all-zero one.
  const DataDirectory imp = directory(kDirImport);
  if (imp.rva != 0) {
    for (std::size_t i = 0;; ++i) {
      if (i == kMaxImports)
        throw FormatError("import table at RVA " + hex(imp.rva) +
                          " has no terminating entry within " + std::to_string(kMaxImports) +
                          " entries");
      const std::uint32_t at = imp.rva + static_cast<std::uint32_t>(20 * i);
      // at is computed in 32 bits, so a wrap shows up as a value below the table's start.
      if (at < imp.rva) throw FormatError("import table at RVA " + hex(imp.rva) + " overflows");
      auto d = atRva(at, 20, "import descriptor");
      const Reader dr(d, "import descriptor");
      bool zero = true;
      // The table ends at the first descriptor whose 20 bytes are all zero.
      for (auto b : d) zero = zero && b == 0;
      if (zero) break;
      const std::uint32_t nameRva = dr.u32(12);
      // The name: a NUL-terminated string inside one section.
      const std::uint32_t off = offsetOf(nameRva, 1, "imported DLL name");
      std::string name;
      for (std::size_t k = off;; ++k) {
        // A name longer than kMaxDllName bytes, or one that runs to the end of the file, throws.
        if (k >= bytes_.size() || name.size() > kMaxDllName)
          throw FormatError("imported DLL name at RVA " + hex(nameRva) + " is not terminated");
        if (bytes_[k] == 0) break;
        name.push_back(static_cast<char>(bytes_[k]));
      }
      offsetOf(nameRva, static_cast<std::uint32_t>(name.size() + 1), "imported DLL name");
      info_.importedDlls.push_back(std::move(name));
    }
  }
}

DataDirectory PeFile::directory(unsigned index) const {
  // A directory index past the declared count reads as all zero, which callers take to mean the
  // table is absent.
  return index < info_.directories.size() ? info_.directories[index] : DataDirectory{};
}

namespace {

// The file offset of an RVA range inside one section's readable data.
std::optional<std::uint32_t> sectionOffset(const std::vector<Section>& sections,
                                           std::size_t fileSize, std::uint32_t rva,
                                           std::uint32_t size) {
  for (const Section& s : sections) {
    const std::uint64_t start = s.virtualAddress;
    const std::uint64_t end = start + s.readableSize;
    // The first section holding the whole range wins. For a section at VA 0x1000 with 0x200
    // readable bytes at raw offset 0x400, RVA 0x1050 with 20 bytes maps to offset 0x450.
    if (rva >= start && std::uint64_t(rva) + size <= end && (rva < end || size == 0)) {
      const std::uint64_t off = s.rawOffset + (rva - start);
      if (off + size > fileSize) break;  // cannot happen: sections were checked
      return static_cast<std::uint32_t>(off);
    }
  }
  return std::nullopt;
}

std::string outsideSections(std::uint32_t rva, std::uint32_t size, const char* what) {
  return std::string(what) + " (" + std::to_string(size) + " bytes at RVA " + hex(rva) +
         ") does not lie within the file data of one section";
}

}  // namespace

std::uint32_t PeFile::offsetOf(std::uint32_t rva, std::uint32_t size, const char* what) const {
  if (auto off = sectionOffset(info_.sections, file_.size(), rva, size)) return *off;
  throw FormatError(outsideSections(rva, size, what));
}

std::span<const std::uint8_t> PeFile::atRva(std::uint32_t rva, std::uint32_t size,
                                            const char* what) const {
  const std::uint32_t off = offsetOf(rva, size, what);
  return file_.span().subspan(off, size);
}

// Does the same lookup as atRva but reports failure through error and nullopt instead of throwing.
std::optional<std::span<const std::uint8_t>> PeFile::tryAtRva(std::uint32_t rva, std::uint32_t size,
                                                              const char* what,
                                                              std::string& error) const {
  if (auto off = sectionOffset(info_.sections, file_.size(), rva, size))
    return file_.span().subspan(*off, size);
  error = outsideSections(rva, size, what);
  return std::nullopt;
}

// Needs no size: it returns everything from rva to the end of its section's readable data, or an
// empty span when rva is in no section. For the section above, RVA 0x1050 yields 0x1B0 bytes.
std::span<const std::uint8_t> PeFile::restOfSection(std::uint32_t rva) const {
  for (const Section& s : info_.sections) {
    if (rva >= s.virtualAddress && rva - s.virtualAddress < s.readableSize)
      return file_.span().subspan(s.rawOffset + (rva - s.virtualAddress),
                                  s.readableSize - (rva - s.virtualAddress));
  }
  return {};
}

}  // namespace skin
