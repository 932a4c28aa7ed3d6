// The module's resources as a COFF object for the linker: one .rsrc section
// holding the resource directory and the data, in the form the resource
// converters (cvtres, windres -O coff) write and both GNU ld and lld-link
// take, with one difference that no resource compiler makes: each distinct
// content is stored once, and every data entry whose resource has it points
// at that one copy. The resource script route (rc.h) gives the same
// resources with every content stored again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "skin/io.h"
#include "skin/resources.h"

namespace skin {

struct ObjResource {
  ResId type;
  ResId name;
  std::uint16_t language = kLangKorean;
  Bytes bytes;
};

struct ResObjStats {
  std::size_t resources = 0;  // data entries written
  std::size_t contents = 0;   // distinct contents stored
  std::uint64_t bytes = 0;    // the resources' bytes, each counted
  std::uint64_t stored = 0;   // the distinct contents' bytes, each once
};

// The resources of a compiled resource file (.res, as windres -O res and
// llvm-rc write it), in file order, without the empty entry that opens it.
// Throws FormatError naming `what` and the offset when the file is cut
// short or malformed.
std::vector<ObjResource> readResFile(std::span<const std::uint8_t> bytes, const std::string& what);

// The object file. Resources may come in any order: they are written in the
// order the loader's binary search needs (string names first, ascending by
// UTF-16 code units, then ids ascending, at each level), and the distinct
// contents in the order of their first resource, each on a DWORD boundary.
// Two resources with the same type, name and language are an InputError.
// The output depends on nothing but the resources (no time stamp), so two
// builds of the same content are byte-identical.
Bytes makeResObject(std::vector<ObjResource> resources, ResObjStats* stats = nullptr);

struct ResObjInput {
  std::filesystem::path stageDir;  // every staged file, type 23, language 0x0412
  std::optional<std::filesystem::path>
      versionRes;  // a .res whose resources are added (the version record)
};

// Lists and reads the staged tree (and the .res), writes the object to `out`
// atomically and only when its bytes differ from what is there. With
// `depfile`, also writes a make-style dependency file naming every file
// read, so that a build tool remakes the object when one of them changes.
// Returns true when it wrote the object.
bool writeResObject(const ResObjInput& input, const std::filesystem::path& out,
                    const std::optional<std::filesystem::path>& depfile,
                    ResObjStats* stats = nullptr);

}  // namespace skin
