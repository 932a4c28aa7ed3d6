#include "skin/resources.h"

#include <algorithm>

#include "bounded.h"
#include "skin/io.h"

namespace skin {

namespace {

constexpr std::uint32_t kHigh = 0x80000000u;

// Damage that ends the reading of the whole tree (a tree built to balloon):
// what was read so far is kept.
class TreeAbort : public FormatError {
 public:
  using FormatError::FormatError;
};

class TreeParser {
 public:
  TreeParser(const PeFile& pe, Problems& problems, std::span<const std::uint8_t> rsrc,
             std::uint32_t rva)
      : pe_(pe), problems_(problems), r_(rsrc, "resource directory at RVA " + hex(rva)) {}

  ResourceTree parse() {
    ResourceTree tree;
    try {
      // The root's own header is read outside any entry: a tree without one
      // has nothing to list, and that is thrown to the caller.
      std::string rootProblem = forEachEntry(
          0, Where{}, tree.namedCount, [&](ResId id, std::uint32_t target) -> std::string {
            TypeEntry t;
            t.id = std::move(id);
            const Where where{&t.id};
            std::uint32_t typeDir = 0;
            if (std::string p = subdirectory(target, where, typeDir); !p.empty()) return p;
            const Descend into(path_, typeDir);
            std::string p = forEachEntry(
                into.dir, where, t.namedCount,
                [&](ResId nid, std::uint32_t ntarget) -> std::string {
                  NameEntry n;
                  n.id = std::move(nid);
                  const Where nwhere{&t.id, &n.id};
                  std::uint32_t nameDirAt = 0;
                  if (std::string q = subdirectory(ntarget, nwhere, nameDirAt); !q.empty())
                    return q;
                  const Descend nameDir(path_, nameDirAt);
                  std::string q = forEachEntry(
                      nameDir.dir, nwhere, n.namedCount,
                      [&](ResId lid, std::uint32_t ltarget) -> std::string {
                        LangEntry l;
                        l.id = std::move(lid);
                        if (std::string r = dataEntry(ltarget, Where{&t.id, &n.id, &l.id}, l.data);
                            !r.empty())
                          return r;
                        n.langs.push_back(std::move(l));
                        return {};
                      });
                  if (!q.empty()) return q;
                  t.names.push_back(std::move(n));
                  return {};
                });
            if (!p.empty()) return p;
            tree.types.push_back(std::move(t));
            return {};
          });
      if (!rootProblem.empty()) throw FormatError(rootProblem);
    } catch (const TreeAbort& e) {
      problems_.add(e.what());
    }
    return tree;
  }

 private:
  // The directories from the root down to the one being read.
  struct Descend {
    Descend(std::vector<std::uint32_t>& path, std::uint32_t d) : p(path), dir(d) { p.push_back(d); }
    ~Descend() { p.pop_back(); }
    std::vector<std::uint32_t>& p;
    std::uint32_t dir;
  };

  // Damage inside one entry is that entry's alone: a tolerant read notes it
  // and goes on, a strict one stops (Problems::add throws). Such damage is
  // returned as its sentence ("" for none) rather than thrown: a tolerant
  // read of a broken tree meets it once per entry, and a throw costs far
  // more than reading the entry. Damage that ends the whole tree
  // (TreeAbort) is thrown.

  // Where an entry stands, as its damage names it ("root resource
  // directory", "type 23", "23/EN_US/MAIN.HTM", "23/EN_US/MAIN.HTM/1042"):
  // the ids it is made of, put into words only for a damage found (an
  // intact tree's entries never are).
  struct Where {
    const ResId* type = nullptr;
    const ResId* name = nullptr;
    const ResId* lang = nullptr;
    std::string str() const {
      if (!type) return "root resource directory";
      if (!name) return "type " + type->display();
      std::string s = type->display() + "/" + name->display();
      if (lang) s += "/" + lang->display();
      return s;
    }
  };

  // Reads a directory's header and calls f for each entry; f returns the
  // entry's damage. Returns the damage of the header itself.
  template <class F>
  std::string forEachEntry(std::uint32_t dir, const Where& where, std::uint16_t& namedCount, F f) {
    if (!visited_.insert(dir)) {
      return "resource directory at offset " + hex(dir) + " (" + where.str() +
             ") is reached a second time";
    }
    if (!r_.fits(dir, 16)) return r_.outside(dir, 16, ("header of " + where.str()).c_str());
    namedCount = r_.u16(dir + 12);
    const std::size_t count = std::size_t(namedCount) + r_.u16(dir + 14);
    if (!r_.fits(dir + 16, 8 * count))
      return r_.outside(dir + 16, 8 * count, ("entries of " + where.str()).c_str());
    // Every entry is stored once in a well-formed tree; directories that
    // overlap one another would make it balloon.
    entries_ += count;
    if (entries_ * 8 > r_.size())
      throw TreeAbort(
          "resource directories declare more entries than the " + std::to_string(r_.size()) +
          "-byte resource directory holds (directories overlap), from " + where.str() + " on");
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t e = dir + 16 + 8 * i;
      ResId id;
      std::string problem = entryId(r_.u32(e), where, id);
      if (problem.empty()) problem = f(std::move(id), r_.u32(e + 4));
      if (!problem.empty()) problems_.add(problem);
    }
    return {};
  }

  std::string entryId(std::uint32_t name, const Where& where, ResId& id) {
    if (name & kHigh) {
      const std::uint32_t at = name & ~kHigh;
      if (!r_.fits(at, 2)) return r_.outside(at, 2, ("entry name in " + where.str()).c_str());
      const std::uint16_t len = r_.u16(at);
      if (!r_.fits(at + 2, std::size_t(len) * 2))
        return r_.outside(at + 2, std::size_t(len) * 2, ("entry name in " + where.str()).c_str());
      auto chars = r_.span(at + 2, std::size_t(len) * 2, "entry name");
      // Every name is stored once in a well-formed directory; entries that
      // keep pointing at one long string would make the tree balloon.
      nameBytes_ += 2 + std::size_t(len) * 2;
      if (nameBytes_ > r_.size())
        throw TreeAbort("resource names in " + where.str() +
                        " add up to more text than the resource directory holds "
                        "(names are shared between entries)");
      id.named = true;
      id.name.resize(len);
      for (std::size_t i = 0; i < len; ++i)
        id.name[i] = static_cast<char16_t>(chars[2 * i] | (chars[2 * i + 1] << 8));
    } else {
      if (name > 0xFFFF)
        return "resource id " + hex(name) + " in " + where.str() + " exceeds 16 bits";
      id.id = static_cast<std::uint16_t>(name);
    }
    return {};
  }

  std::string subdirectory(std::uint32_t target, const Where& where, std::uint32_t& dir) {
    if (!(target & kHigh))
      return "resource tree too shallow: " + where.str() +
             " points at a data entry where a directory belongs";
    dir = target & ~kHigh;
    if (std::find(path_.begin(), path_.end(), dir) != path_.end())
      return "resource tree loops: " + where.str() + " refers back to the directory at offset " +
             hex(dir);
    return {};
  }

  std::string dataEntry(std::uint32_t target, const Where& where, ResData& d) {
    if (target & kHigh) {
      const std::uint32_t dir = target & ~kHigh;
      if (std::find(path_.begin(), path_.end(), dir) != path_.end())
        return "resource tree loops: " + where.str() + " refers back to the directory at offset " +
               hex(dir);
      return "resource tree deeper than three levels: " + where.str() +
             " points at another directory";
    }
    if (!r_.fits(target, 16))
      return r_.outside(target, 16, ("data entry of " + where.str()).c_str());
    d.rva = r_.u32(target);
    d.size = r_.u32(target + 4);
    d.codepage = r_.u32(target + 8);
    std::string error;
    auto bytes = pe_.tryAtRva(d.rva, d.size, "", error);
    // Read again for the sentence only when it fails: it names the entry.
    if (!bytes) pe_.tryAtRva(d.rva, d.size, ("data of resource " + where.str()).c_str(), error);
    if (!bytes) return error;
    d.bytes = *bytes;
    return {};
  }

  // Offsets of directories already read; a small sorted set.
  struct Visited {
    std::vector<std::uint32_t> v;
    bool insert(std::uint32_t x) {
      auto it = std::lower_bound(v.begin(), v.end(), x);
      if (it != v.end() && *it == x) return false;
      v.insert(it, x);
      return true;
    }
  };

  const PeFile& pe_;
  Problems& problems_;
  Reader r_;
  Visited visited_;
  std::vector<std::uint32_t> path_{0};
  std::size_t nameBytes_ = 0;
  std::size_t entries_ = 0;
};

// Binary search of entries [lo, hi) as the loader does it; cmp(entry) < 0
// when the entry sorts before the key.
template <class T, class Cmp>
const T* binarySearch(const std::vector<T>& v, std::size_t lo, std::size_t hi, Cmp cmp) {
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const int c = cmp(v[mid]);
    if (c == 0) return &v[mid];
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return nullptr;
}

int compareId(const ResId& e, std::uint16_t key) {
  if (e.named) return -1;  // a name among the ids: the search cannot match it
  return e.id < key ? -1 : e.id > key ? 1 : 0;
}

int compareName(const ResId& e, const std::u16string& key) {
  if (!e.named) return 1;
  const int c = e.name.compare(key);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// compareName against upperAscii(utf8ToUtf16(key)) for a key of ASCII bytes
// alone, unit by unit, without making the key: a lookup (the reference
// graph makes one per reference) then allocates nothing.
int compareAsciiName(const ResId& e, std::string_view key) {
  if (!e.named) return 1;
  const std::size_t n = std::min(e.name.size(), key.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t k = static_cast<unsigned char>(key[i]);
    if (k >= u'a' && k <= u'z') k = static_cast<char16_t>(k - u'a' + u'A');
    if (e.name[i] != k) return e.name[i] < k ? -1 : 1;
  }
  return e.name.size() < key.size() ? -1 : e.name.size() > key.size() ? 1 : 0;
}

bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

const TypeEntry* findType(const ResourceTree& t, std::uint16_t type) {
  return binarySearch(t.types, std::min<std::size_t>(t.namedCount, t.types.size()), t.types.size(),
                      [&](const TypeEntry& e) { return compareId(e.id, type); });
}

std::optional<Resource> firstLanguage(const TypeEntry& t, const NameEntry* n) {
  if (!n || n->langs.empty()) return std::nullopt;
  return Resource{&t.id, &n->id, &n->langs.front()};
}

}  // namespace

std::string ResId::str() const {
  return named ? utf16ToUtf8(name) : std::to_string(id);
}

std::string ResId::display(std::size_t max) const {
  if (!named) return std::to_string(id);
  std::string out;
  std::size_t count = 0;
  for (std::size_t i = 0; i < name.size(); ++count) {
    const char32_t c = nextUtf16(name, i);
    if (out.size() <= max) appendEscaped(out, c);  // a lone surrogate shows as \uD8xx
  }
  return shortenEscaped(std::move(out), count, max);
}

Module Module::load(const std::filesystem::path& path, Reading mode) {
  FileBytes file = FileBytes::open(path);
  try {
    return Module(std::move(file), mode);
  } catch (const FormatError& e) {
    throw FormatError(path.string() + ": " + e.what());
  }
}

Module::Module(Bytes bytes, Reading mode) : pe_(std::make_unique<PeFile>(std::move(bytes), mode)) {
  readTree();
}

Module::Module(FileBytes file, Reading mode)
    : pe_(std::make_unique<PeFile>(std::move(file), mode)) {
  readTree();
}

void Module::readTree() {
  Problems& problems = pe_->problems();
  // Damage that leaves nothing to list: thrown, after what was noted before
  // it (a file cut short says so first).
  auto fatal = [&](const std::string& what) {
    if (problems.empty()) return FormatError(what);
    return FormatError(problems.list().front() + "; " + what);
  };
  const DataDirectory dir = pe_->directory(kDirResource);
  if (dir.rva == 0 && dir.size == 0) return;
  std::span<const std::uint8_t> rsrc;
  try {
    rsrc = pe_->atRva(dir.rva, dir.size, "resource directory");
  } catch (const FormatError& e) {
    if (problems.mode() == Reading::strict) throw;
    // Read what the section holds of it.
    rsrc = pe_->restOfSection(dir.rva);
    if (rsrc.size() < 16) throw fatal(e.what());
    problems.add(std::string(e.what()) + "; reading the " + std::to_string(rsrc.size()) +
                 " bytes the file holds");
  }
  try {
    tree_ = TreeParser(*pe_, problems, rsrc, dir.rva).parse();
  } catch (const FormatError& e) {
    if (problems.mode() == Reading::strict) throw;
    throw fatal(std::string("the resource tree cannot be read: ") + e.what());
  }
}

Module::Module(Module&&) noexcept = default;
Module& Module::operator=(Module&&) noexcept = default;
Module::~Module() = default;

std::vector<Resource> Module::resources() const {
  std::vector<Resource> out;
  for (const auto& t : tree_.types)
    for (const auto& n : t.names)
      for (const auto& l : n.langs) out.push_back({&t.id, &n.id, &l});
  return out;
}

std::optional<Resource> Module::find(std::string_view name, std::uint16_t type) const {
  const TypeEntry* t = findType(tree_, type);
  if (!t) return std::nullopt;
  const std::size_t named = std::min<std::size_t>(t->namedCount, t->names.size());
  const NameEntry* n = nullptr;
  if (isAscii(name)) {
    n = binarySearch(t->names, 0, named,
                     [&](const NameEntry& e) { return compareAsciiName(e.id, name); });
  } else {
    const std::u16string key = upperAscii(utf8ToUtf16(name));
    n = binarySearch(t->names, 0, named,
                     [&](const NameEntry& e) { return compareName(e.id, key); });
  }
  return firstLanguage(*t, n);
}

std::optional<Resource> Module::findId(std::uint16_t name, std::uint16_t type) const {
  const TypeEntry* t = findType(tree_, type);
  if (!t) return std::nullopt;
  const NameEntry* n =
      binarySearch(t->names, std::min<std::size_t>(t->namedCount, t->names.size()), t->names.size(),
                   [&](const NameEntry& e) { return compareId(e.id, name); });
  return firstLanguage(*t, n);
}

std::optional<std::string> resolveReference(std::string_view referrer, std::string_view ref) {
  // Drop the fragment and the query.
  if (auto p = ref.find_first_of("?#"); p != std::string_view::npos) ref = ref.substr(0, p);
  if (!ref.empty() && (ref.front() == '/' || ref.front() == '\\')) return std::nullopt;
  // A scheme: letters, digits, '+', '-', '.' and then ':' before any '/'.
  if (auto colon = ref.find(':'); colon != std::string_view::npos) {
    auto slash = ref.find('/');
    if (slash == std::string_view::npos || colon < slash) return std::nullopt;
  }
  if (ref.empty()) return std::string(referrer);

  std::vector<std::string_view> parts;
  auto split = [&](std::string_view s, bool dirOnly) -> bool {
    std::size_t start = 0;
    while (true) {
      const std::size_t slash = s.find('/', start);
      if (slash == std::string_view::npos) {
        if (!dirOnly) {
          std::string_view seg = s.substr(start);
          if (seg == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
            parts.push_back("");  // "a/.." names the folder: a trailing slash
          } else if (seg == ".") {
            parts.push_back("");
          } else {
            parts.push_back(seg);
          }
        }
        return true;
      }
      std::string_view seg = s.substr(start, slash - start);
      if (seg == "..") {
        if (parts.empty()) return false;
        parts.pop_back();
      } else if (seg != ".") {
        parts.push_back(seg);
      }
      start = slash + 1;
    }
  };
  if (!split(referrer, true)) return std::nullopt;
  if (!split(ref, false)) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out;
}

}  // namespace skin
