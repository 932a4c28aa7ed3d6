// Rules on the shape of the library file: a relocatable 64-bit GUI DLL that
// exports nothing and imports from KERNEL32.dll alone.
#include <string>

#include "bounded.h"
#include "skin/verify.h"

namespace skin {

namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lo = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lo(a[i]) != lo(b[i])) return false;
  }
  return true;
}

constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint16_t kFileDll = 0x2000;
constexpr std::uint16_t kFileRelocsStripped = 0x0001;
constexpr std::uint16_t kSubsystemGui = 2;
constexpr std::uint16_t kDynamicBase = 0x0040;
constexpr unsigned kDirDelayImport = 13;

}  // namespace

SKIN_RULE(pe_format, "the file is a PE32+ image for x86-64") {
  const PeInfo& pe = ctx.module.pe().info();
  if (pe.optionalMagic != kMagicPe32Plus)
    ctx.report("", "optional header magic is " + hex(pe.optionalMagic) + ", not PE32+ (0x20b)");
  if (pe.machine != kMachineAmd64)
    ctx.report("", "machine is " + hex(pe.machine) + ", not x86-64 (0x8664)");
}

SKIN_RULE(pe_dll, "the image is marked as a DLL") {
  const PeInfo& pe = ctx.module.pe().info();
  if (!(pe.characteristics & kFileDll))
    ctx.report("",
               "file characteristics " + hex(pe.characteristics) + " lack the DLL flag (0x2000)");
}

SKIN_RULE(pe_subsystem, "the subsystem is the Windows GUI") {
  const PeInfo& pe = ctx.module.pe().info();
  if (pe.subsystem != kSubsystemGui)
    ctx.report("", "subsystem is " + std::to_string(pe.subsystem) +
                       (pe.subsystem == 3 ? " (console)" : "") + ", not Windows GUI (2)");
}

SKIN_RULE(pe_relocatable, "the image has dynamic base and keeps its base relocations") {
  const PeInfo& pe = ctx.module.pe().info();
  if (!(pe.dllCharacteristics & kDynamicBase))
    ctx.report("",
               "DLL characteristics " + hex(pe.dllCharacteristics) + " lack dynamic base (0x40)");
  if (pe.characteristics & kFileRelocsStripped)
    ctx.report("", "file characteristics mark the relocations as stripped");
  const DataDirectory reloc = ctx.module.pe().directory(kDirBaseReloc);
  if (reloc.rva == 0 || reloc.size == 0) ctx.report("", "there is no base relocation table");
}

SKIN_RULE(pe_exports, "the library exports nothing") {
  const PeFile& pe = ctx.module.pe();
  const DataDirectory exp = pe.directory(kDirExport);
  if (exp.rva != 0 || exp.size != 0)
    ctx.report("", "an export directory is present (" +
                       std::to_string(pe.info().exportedFunctions) + " functions, " +
                       std::to_string(pe.info().exportedNames) + " names)");
}

SKIN_RULE(pe_imports, "the library imports from KERNEL32.dll alone") {
  const PeFile& pe = ctx.module.pe();
  for (const std::string& dll : pe.info().importedDlls)
    if (!equalsIgnoreCase(dll, "KERNEL32.dll")) ctx.report("", "imports from " + dll);
  const DataDirectory delay = pe.directory(kDirDelayImport);
  if (delay.rva != 0 || delay.size != 0) ctx.report("", "a delay-load import table is present");
}

}  // namespace skin
