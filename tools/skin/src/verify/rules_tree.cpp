// Rules on the resource tree: which types and names it holds, the order the
// loader's binary search needs, one Korean language entry per name, code
// page 0, the form of every resource name, and where its data entries' bytes
// lie.
#include <algorithm>
#include <string>
#include <vector>

#include "rules_util.h"
#include "skin/inventory.h"
#include "skin/text.h"
#include "skin/verify.h"

namespace skin {

namespace {

using ruleutil::label;

// String names are wrapped in single quotes so that an order finding tells a name apart from a
// number; numeric ids print bare.
std::string quoted(const ResId& id) {
  return id.named ? "'" + id.str() + "'" : id.str();
}

// Checks one directory's entries: the first namedCount are string names in
// ascending UTF-16 code-unit order, the rest ids in ascending order.
// `where(i)` names the resource a finding about entry i is reported on.
template <class Entry, class Where>
void checkOrder(VerifyContext& ctx, const std::vector<Entry>& entries, std::size_t namedCount,
                Where where) {
  // Each entry gets two checks: its kind against its position relative to namedCount, and its key
  // against the entry before it. For example, entries 'A', 'B', 5 with namedCount 3 report 5 as an
  // id among the names, and 'B' and 5 are never compared by key.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ResId& id = entries[i].id;
    if (i < namedCount && !id.named)
      ctx.report(where(i), "id " + id.str() +
                               " stands among the string names (the directory counts " +
                               std::to_string(namedCount) + " names)");
    if (i >= namedCount && id.named)
      ctx.report(where(i), "string name stands after the ids (the directory counts " +
                               std::to_string(namedCount) + " names); the loader never finds it");
    if (i == 0) continue;
    const ResId& prev = entries[i - 1].id;
    // Neighbours of different kinds are not compared by key. The position checks above already
    // cover the boundary, and a name has no order relative to an id.
    if (prev.named != id.named) continue;
    // The comparison is strict, so an equal key fails it as well; the message below then tells a
    // duplicate from a misordered key. Names compare code unit by code unit, so "AB" sorts before
    // "B" because 'A' < 'B'.
    const bool ordered = id.named ? prev.name < id.name : prev.id < id.id;
    if (!ordered)
      ctx.report(where(i), (prev.named ? prev.name == id.name : prev.id == id.id)
                               ? "appears twice in its directory"
                               : "out of order: " + quoted(prev) +
                                     " comes before it (names ascend by UTF-16 code units, "
                                     "ids by number)");
  }
}

// Why a type-23 name has the wrong form, or "" when it is right.
std::string nameProblem(const std::u16string& name16, const std::string& name) {
  // Characters are checked on the UTF-16 form first, so a non-ASCII or lower-case character is the
  // finding even when the folder layout is also wrong.
  for (char16_t c : name16) {
    if (c >= 0x80) return "holds a character outside ASCII";
    if (c >= 'a' && c <= 'z') return "is not upper case";
  }
  std::vector<std::string_view> parts;
  std::string_view rest = name;
  // The name is split at every '/' and empty parts are kept, so a doubled slash gives an empty
  // middle part and a trailing slash an empty last part. parts always has at least one element,
  // which keeps parts[0] valid.
  while (true) {
    auto slash = rest.find('/');
    parts.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  // The checks run in a fixed order: locale folder, then depth, then file. "EN_US" and "EN_US/"
  // both end as "names no file", and "EN_US/JS/A/B.JS" (four parts) ends as "stands deeper".
  if (!inventory::localeIndex(parts[0]))
    return "does not stand in a locale folder (EN_US, ES_LA, JP_JP, KO_KR, PT_BR)";
  if (parts.size() > 3) return "stands deeper than one subfolder";
  if (parts.size() < 2 || parts.back().empty()) return "names no file";
  std::string_view file = parts.back();
  // For a file placed directly in a locale folder, sub stays empty and is passed to
  // fileNameProblem that way.
  const std::string_view sub = parts.size() == 3 ? parts[1] : std::string_view();
  // An empty middle part from a doubled slash is reported here as a bad subfolder. An empty
  // extension from inventory::extensionFor marks any other subfolder as unknown.
  if (parts.size() == 3 && (sub.empty() || inventory::extensionFor(sub).empty()))
    return "subfolder '" + std::string(sub) + "' is not JS, STYLE or IMG";
  return inventory::fileNameProblem(sub, file);
}

}  // namespace

// Named types are reported by their name and other numbers by their number. A missing 23 or 16 is
// reported once, against the empty label, after all types have been seen.
SKIN_RULE(tree_types, "the resource types are exactly 16 and 23, by number") {
  bool html = false, version = false;
  for (const TypeEntry& t : ctx.module.tree().types) {
    if (t.id.named) {
      ctx.report(t.id.str(), "a named resource type; only the numbers 16 and 23 belong");
    } else if (t.id.id == kRtHtml) {
      html = true;
    } else if (t.id.id == kRtVersion) {
      version = true;
    } else {
      ctx.report(t.id.str(), "resource type " + t.id.str() + " does not belong (only 16 and 23)");
    }
  }
  if (!html) ctx.report("", "no resources of type 23");
  if (!version) ctx.report("", "no resources of type 16 (version record)");
}

// Named types are skipped here because tree_types reports them. A type 16 with no names gets a
// finding of its own, because the loop over its names reports nothing.
SKIN_RULE(tree_names, "type 23 has only string names; type 16 only the id 1") {
  for (const TypeEntry& t : ctx.module.tree().types) {
    if (t.id.named) continue;
    if (t.id.id == kRtHtml) {
      for (const NameEntry& n : t.names)
        if (!n.id.named) ctx.report(label(t.id, n.id), "a numbered resource; type 23 names only");
    } else if (t.id.id == kRtVersion) {
      for (const NameEntry& n : t.names)
        if (n.id.named || n.id.id != 1)
          ctx.report(label(t.id, n.id), "type 16 holds only the id 1");
      if (t.names.empty()) ctx.report("16", "type 16 holds no resource");
    }
  }
}

// Order is checked at all three levels. Language entries are reported under the label of the name
// that owns them, since a language id alone does not identify a resource.
SKIN_RULE(tree_order, "every directory lists string names first in ascending order, then ids") {
  const ResourceTree& tree = ctx.module.tree();
  checkOrder(ctx, tree.types, tree.namedCount,
             [&](std::size_t i) { return tree.types[i].id.str(); });
  for (const TypeEntry& t : tree.types) {
    checkOrder(ctx, t.names, t.namedCount,
               [&](std::size_t i) { return label(t.id, t.names[i].id); });
    for (const NameEntry& n : t.names)
      checkOrder(ctx, n.langs, n.namedCount, [&](std::size_t) { return label(t.id, n.id); });
  }
}

// The count and the language are checked separately. A name with two entries of 1042 gets one
// finding; a name with two entries of other languages gets three.
SKIN_RULE(tree_languages, "every name has exactly one language entry, 1042") {
  for (const TypeEntry& t : ctx.module.tree().types)
    for (const NameEntry& n : t.names) {
      if (n.langs.size() != 1)
        ctx.report(label(t.id, n.id),
                   std::to_string(n.langs.size()) + " language entries instead of one");
      for (const LangEntry& l : n.langs)
        if (l.id.named || l.id.id != kLangKorean)
          ctx.report(label(t.id, n.id), "language " + l.id.str() + ", not 1042");
    }
}

SKIN_RULE(tree_codepage, "every data entry has code page 0") {
  for (const Resource& r : ctx.module.resources())
    if (r.lang->data.codepage != 0)
      ctx.report(label(r), "code page " + std::to_string(r.lang->data.codepage) + ", not 0");
}

SKIN_RULE(name_form,
          "names are upper-case ASCII: a locale folder, at most one subfolder (JS, STYLE, IMG) and "
          "the matching extension") {
  // Only string names under the numeric type 23 are checked; numbered names there are reported by
  // tree_names. For each name, only the first problem nameProblem finds is reported.
  for (const TypeEntry& t : ctx.module.tree().types) {
    if (t.id.named || t.id.id != kRtHtml) continue;
    for (const NameEntry& n : t.names) {
      if (!n.id.named) continue;
      const std::string name = n.id.str();
      const std::string problem = nameProblem(n.id.name, name);
      if (!problem.empty()) ctx.report(name, problem);
    }
  }
}

SKIN_RULE(tree_data,
          "every resource's bytes lie in the section of the resource directory; data entries "
          "share bytes only whole (the same start and size), never overlapping otherwise") {
  // home is the section whose virtual range holds the directory's RVA, and the last such section
  // wins. The subtraction form avoids the overflow that virtualAddress + size could cause. When no
  // section matches, only the overlap check runs.
  const PeFile& pe = ctx.module.pe();
  const DataDirectory dir = pe.directory(kDirResource);
  const Section* home = nullptr;
  for (const Section& s : pe.info().sections)
    if (dir.rva >= s.virtualAddress && dir.rva - s.virtualAddress < s.memorySize()) home = &s;
  struct Extent {
    std::uint64_t start, end;
    Resource res;
  };
  std::vector<Extent> extents;
  for (const Resource& r : ctx.module.resources()) {
    const ResData& d = r.lang->data;
    // The end is summed in 64 bits so that it cannot wrap. An RVA of 0xFFFFF000 with size 0x2000
    // gives 0x100001000, which fails the section bound instead of wrapping to a small value.
    const std::uint64_t end = std::uint64_t(d.rva) + d.size;
    // home was chosen by memorySize, but the data must end within readableSize.
    if (home && (d.rva < home->virtualAddress ||
                 end > std::uint64_t(home->virtualAddress) + home->readableSize))
      ctx.report(ruleutil::label(r), "data at RVA " + hex(d.rva) + "+" + hex(d.size) +
                                         " lies outside section '" + home->name +
                                         "', which holds the resource directory");
    // Zero-size entries are left out of the overlap pass because they cover no bytes; they still
    // get the section check above.
    if (d.size) extents.push_back({d.rva, end, r});
  }
  // In order of start, then end: an extent that starts before the furthest
  // end so far overlaps the extent that reaches it, which is fine only when
  // the two are the same bytes (one copy that both entries point at).
  std::stable_sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) {
    // A stable sort keeps the resources() order among identical extents, so the same module always
    // produces the same pairs in its reports.
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  // furthest tracks the extent reaching furthest so far, not the previous extent. With A
  // [0x100,0x400), B [0x200,0x300) and C [0x350,0x360), both B and C are reported against A. A
  // second [0x100,0x400) would pass, because it is the same bytes.
  const Extent* furthest = nullptr;
  for (const Extent& e : extents) {
    if (furthest && e.start < furthest->end &&
        (e.start != furthest->start || e.end != furthest->end))
      ctx.report(ruleutil::label(e.res),
                 "data at RVA " + hex(static_cast<std::uint32_t>(e.start)) + "+" +
                     hex(static_cast<std::uint32_t>(e.end - e.start)) + " overlaps that of " +
                     ruleutil::label(furthest->res) + " (RVA " +
                     hex(static_cast<std::uint32_t>(furthest->start)) + "+" +
                     hex(static_cast<std::uint32_t>(furthest->end - furthest->start)) +
                     ") without being the same bytes");
    // furthest moves only on a strictly greater end, so among identical extents it stays on the
    // first. The pointer stays valid because extents no longer changes.
    if (!furthest || e.end > furthest->end) furthest = &e;
  }
}

}  // namespace skin
