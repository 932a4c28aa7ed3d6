// Rules on the shape of the library file: a relocatable 64-bit GUI DLL that
// exports nothing and imports from KERNEL32.dll alone. (Where the resources'
// bytes lie: tree_data, in rules_tree.cpp.)
#include <algorithm>
#include <string>
#include <vector>

#include "rules_util.h"
#include "skin/text.h"
#include "skin/verify.h"

namespace skin {

namespace {

// Values the rules below compare header fields against: machine type, optional header magic, file
// and DLL characteristic bits, subsystem, the delay-import directory index and the section execute
// bit.
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint16_t kFileDll = 0x2000;
constexpr std::uint16_t kFileRelocsStripped = 0x0001;
constexpr std::uint16_t kSubsystemGui = 2;
constexpr std::uint16_t kDynamicBase = 0x0040;
constexpr unsigned kDirDelayImport = 13;
constexpr std::uint32_t kSectionExecute = 0x20000000;

// Sections are numbered from 1 in findings, so index 0 reads as section 1 followed by its quoted
// name.
std::string sectionLabel(const Section& s, std::size_t index) {
  return "section " + std::to_string(index + 1) + " '" + s.name + "'";
}

}  // namespace

// The two checks are independent, so a file wrong in both gets two findings.
SKIN_RULE(pe_format, "the file is a PE32+ image for x86-64") {
  const PeInfo& pe = ctx.module.pe().info();
  if (pe.optionalMagic != kMagicPe32Plus)
    ctx.report("", "optional header magic is " + hex(pe.optionalMagic) + ", not PE32+ (0x20b)");
  if (pe.machine != kMachineAmd64)
    ctx.report("", "machine is " + hex(pe.machine) + ", not x86-64 (0x8664)");
}

SKIN_RULE(pe_dll, "the image is marked as a DLL") {
  const PeInfo& pe = ctx.module.pe().info();
  // Only the DLL bit is tested; any other characteristic bits may be set or clear.
  if (!(pe.characteristics & kFileDll))
    ctx.report("",
               "file characteristics " + hex(pe.characteristics) + " lack the DLL flag (0x2000)");
}

SKIN_RULE(pe_subsystem, "the subsystem is the Windows GUI") {
  const PeInfo& pe = ctx.module.pe().info();
  // Only subsystem 3 gets a name in the message, as console; any other wrong value is shown as a
  // bare number.
  if (pe.subsystem != kSubsystemGui)
    ctx.report("", "subsystem is " + std::to_string(pe.subsystem) +
                       (pe.subsystem == 3 ? " (console)" : "") + ", not Windows GUI (2)");
}

SKIN_RULE(pe_relocatable, "the image has dynamic base and keeps its base relocations") {
  const PeInfo& pe = ctx.module.pe().info();
  // Dynamic base and kept relocations are separate findings: the first comes from the DLL
  // characteristics, the second from the file characteristics and from the directory.
  if (!(pe.dllCharacteristics & kDynamicBase))
    ctx.report("",
               "DLL characteristics " + hex(pe.dllCharacteristics) + " lack dynamic base (0x40)");
  if (pe.characteristics & kFileRelocsStripped)
    ctx.report("", "file characteristics mark the relocations as stripped");
  // A zero RVA or a zero size each count as no table, so an entry with an address but size 0 is
  // still reported.
  const DataDirectory reloc = ctx.module.pe().directory(kDirBaseReloc);
  if (reloc.rva == 0 || reloc.size == 0) ctx.report("", "there is no base relocation table");
}

SKIN_RULE(pe_exports, "the library exports nothing") {
  const PeFile& pe = ctx.module.pe();
  const DataDirectory exp = pe.directory(kDirExport);
  // Any nonzero field marks the directory as present; the counts shown come from the parsed info
  // and may be zero.
  if (exp.rva != 0 || exp.size != 0)
    ctx.report("", "an export directory is present (" +
                       std::to_string(pe.info().exportedFunctions) + " functions, " +
                       std::to_string(pe.info().exportedNames) + " names)");
}

SKIN_RULE(pe_imports, "the library imports from KERNEL32.dll alone") {
  const PeFile& pe = ctx.module.pe();
  // Names compare ignoring ASCII case, so kernel32.dll passes; each other entry in the list gets
  // its own finding.
  for (const std::string& dll : pe.info().importedDlls)
    if (!equalsIgnoreCaseAscii(dll, "KERNEL32.dll")) ctx.report("", "imports from " + dll);
  const DataDirectory delay = pe.directory(kDirDelayImport);
  if (delay.rva != 0 || delay.size != 0) ctx.report("", "a delay-load import table is present");
}

SKIN_RULE(pe_sections, "sections do not overlap, in the file or in memory") {
  const auto& sections = ctx.module.pe().info().sections;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const Section& a = sections[i];
    for (std::size_t k = i + 1; k < sections.size(); ++k) {
      const Section& b = sections[k];
      // Half-open ranges; an empty one overlaps nothing.
      auto overlap = [](std::uint64_t s1, std::uint64_t n1, std::uint64_t s2, std::uint64_t n2) {
        // Example: 0x400+0x200 and 0x600+0x100 only touch, since 0x600 < 0x600 is false, so they
        // do not overlap.
        return n1 && n2 && s1 < s2 + n2 && s2 < s1 + n1;
      };
      if (overlap(a.rawOffset, a.rawSize, b.rawOffset, b.rawSize))
        ctx.report("", sectionLabel(a, i) + " (file bytes " + hex(a.rawOffset) + "+" +
                           hex(a.rawSize) + ") overlaps " + sectionLabel(b, k) + " (" +
                           hex(b.rawOffset) + "+" + hex(b.rawSize) + ") in the file");
      // Memory ranges use memorySize() where file ranges use the raw size; with k starting at i +
      // 1, each pair is checked once.
      if (overlap(a.virtualAddress, a.memorySize(), b.virtualAddress, b.memorySize()))
        ctx.report("", sectionLabel(a, i) + " (RVA " + hex(a.virtualAddress) + "+" +
                           hex(a.memorySize()) + ") overlaps " + sectionLabel(b, k) + " (RVA " +
                           hex(b.virtualAddress) + "+" + hex(b.memorySize()) + ") in memory");
    }
  }
}

SKIN_RULE(pe_entry, "the entry point, when there is one, lies in an executable section") {
  const PeInfo& pe = ctx.module.pe().info();
  // A zero entry RVA means there is no entry point, so nothing is checked.
  if (pe.entryPointRva == 0) return;  // a DLL without an entry point
  for (std::size_t i = 0; i < pe.sections.size(); ++i) {
    const Section& s = pe.sections[i];
    // The subtraction comes after the lower-bound test, so it cannot wrap; readableSize bounds the
    // range, so an RVA past a section's file data counts as outside it.
    if (pe.entryPointRva >= s.virtualAddress &&
        pe.entryPointRva - s.virtualAddress < s.readableSize) {
      if (!(s.characteristics & kSectionExecute))
        ctx.report("", "entry point RVA " + hex(pe.entryPointRva) + " lies in " +
                           sectionLabel(s, i) + ", which is not executable");
      // The first section holding the entry point decides; later sections are not looked at.
      return;
    }
  }
  // Reached only when no section's range holds the entry point.
  ctx.report("", "entry point RVA " + hex(pe.entryPointRva) +
                     " lies outside the file data of every section");
}

}  // namespace skin
