// The resource tree of a module, lookup as the Windows loader does it, and
// resolution of the relative references pages make to each other.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "skin/pe.h"

namespace skin {

inline constexpr std::uint16_t kRtVersion = 16;
inline constexpr std::uint16_t kRtHtml = 23;
inline constexpr std::uint16_t kLangKorean = 0x0412;

// A directory entry's identity: a number or a UTF-16 string.
struct ResId {
  bool named = false;
  std::uint16_t id = 0;
  std::u16string name;

  // "23" for ids, the name as UTF-8 for strings (unpaired surrogates become U+FFFD).
  std::string str() const;
  // How to show it to a person: str() with control characters, unpaired
  // surrogates (\uD800) and the like escaped, and shortened with its length
  // when longer than `max` characters (see displayText).
  std::string display(std::size_t max = 120) const;
};

struct ResData {
  std::uint32_t rva = 0;
  std::uint32_t size = 0;
  std::uint32_t codepage = 0;
  std::span<const std::uint8_t> bytes;  // points into the owning Module
};

struct LangEntry {
  ResId id;
  ResData data;
};
struct NameEntry {
  ResId id;
  std::vector<LangEntry> langs;  // in directory order
  std::uint16_t namedCount = 0;  // NumberOfNamedEntries of the language directory
};
struct TypeEntry {
  ResId id;
  std::vector<NameEntry> names;  // in directory order
  // NumberOfNamedEntries of the name directory: the loader searches string
  // names among the first namedCount entries and ids among the rest.
  std::uint16_t namedCount = 0;
};

// The tree exactly as the file orders it (verify checks the order). The
// reader refuses a tree that is not three levels of directories with data
// entries at the bottom, that is deeper, or that loops; read tolerantly, it
// leaves such entries out and notes each in the module's problems.
struct ResourceTree {
  std::vector<TypeEntry> types;
  std::uint16_t namedCount = 0;  // NumberOfNamedEntries of the root directory
};

// One resource: a path through the tree.
struct Resource {
  const ResId* type = nullptr;
  const ResId* name = nullptr;
  const LangEntry* lang = nullptr;
  std::span<const std::uint8_t> bytes() const { return lang->data.bytes; }
};

class Module {
 public:
  // Throws InputError when the file cannot be read, FormatError when it is
  // not a well-formed PE with a readable resource tree. The file is read
  // into memory the module owns (see FileBytes). Read tolerantly, only a file whose headers
  // or resource directory cannot be read at all is refused; other damage is
  // in problems().
  static Module load(const std::filesystem::path& path, Reading mode = Reading::strict);
  explicit Module(Bytes bytes, Reading mode = Reading::strict);
  explicit Module(FileBytes file, Reading mode = Reading::strict);

  Module(Module&&) noexcept;
  Module& operator=(Module&&) noexcept;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module();

  const PeFile& pe() const { return *pe_; }
  const ResourceTree& tree() const { return tree_; }
  // What a tolerant read stepped over, one message each; empty when the
  // whole module was read.
  const std::vector<std::string>& problems() const { return pe_->problems().list(); }

  // Every resource in tree order.
  std::vector<Resource> resources() const;

  // Looks a name up as the loader does: the name is upper-cased (ASCII) and
  // binary-searched among the string names of `type` by UTF-16 code units;
  // the first language entry is taken. A directory the file mis-sorts loses
  // names here exactly as it does under Windows.
  std::optional<Resource> find(std::string_view name, std::uint16_t type = kRtHtml) const;
  // The same for a numeric name (the version record is findId(1, kRtVersion)).
  std::optional<Resource> findId(std::uint16_t name, std::uint16_t type) const;

 private:
  void readTree();
  std::unique_ptr<PeFile> pe_;
  ResourceTree tree_;
};

// Resolves a relative reference against the folder of the referring
// resource name: ("EN_US/STYLE/STYLE.CSS", "../img/tab01.gif") gives
// "EN_US/img/tab01.gif". "." and ".." segments are folded; the query part
// and fragment ("?x", "#y") are dropped. Returns nullopt for an absolute
// reference (scheme, leading "/" or "\\") or one that climbs above the
// module's root.
std::optional<std::string> resolveReference(std::string_view referrer, std::string_view ref);

}  // namespace skin
