// Rules on the content of the locale folders as a whole: the exact set of
// files, the size of every image, and the copies that must be the same in
// several folders. The inventory itself is in inventory.cpp.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "skin/inventory.h"
#include "skin/verify.h"

namespace skin {

namespace {

namespace inv = inventory;

std::string sizeText(unsigned w, unsigned h) {
  return std::to_string(w) + " x " + std::to_string(h);
}

// The string-named resources of type 23, each with the bytes of its first
// language entry. Taken from the tree itself rather than through lookup, so
// that a mis-sorted directory does not hide names from these rules.
std::map<std::string, std::span<const std::uint8_t>> htmlResources(const Module& m) {
  std::map<std::string, std::span<const std::uint8_t>> out;
  for (const TypeEntry& type : m.tree().types) {
    if (type.id.named || type.id.id != kRtHtml) continue;
    for (const NameEntry& name : type.names) {
      if (!name.id.named || name.langs.empty()) continue;
      out.emplace(name.id.str(), name.langs.front().data.bytes);
    }
  }
  return out;
}

}  // namespace

SKIN_RULE(inventory, "each locale folder holds exactly the files of its inventory") {
  // The inventory's side is the same for every module: its names, and the
  // finding for a name a folder lacks, made once.
  struct Expected {
    std::vector<std::string> names;  // ascending
    std::set<std::string> want;
    std::array<std::string, inv::kLocaleCount> missing;
    std::vector<std::size_t> folder;  // per name: its locale folder's index
  };
  static const Expected kExpected = [] {
    Expected e;
    e.names = inv::resourceNames();
    std::sort(e.names.begin(), e.names.end());  // ascending already; the pass below needs it
    e.want.insert(e.names.begin(), e.names.end());
    for (std::size_t li = 0; li < inv::kLocaleCount; ++li)
      e.missing[li] = "missing: the inventory of " + std::string(inv::kLocales[li]) + " lists it";
    for (const std::string& n : e.names) e.folder.push_back(inv::splitName(n)->locale);
    return e;
  }();
  const std::set<std::string>& want = kExpected.want;
  std::set<std::string> have;
  std::vector<std::string> uppers;  // the names held, upper-cased

  for (const TypeEntry& type : ctx.module.tree().types) {
    if (type.id.named || type.id.id != kRtHtml) continue;
    for (const NameEntry& name : type.names) {
      std::string n = name.id.str();
      if (!name.id.named) continue;  // numbered entries are tree_names' to report
      uppers.push_back(upperAscii(n));
      have.insert(std::move(n));
    }
  }

  for (const std::string& n : have) {
    if (want.count(n)) continue;
    auto split = inv::splitName(n);
    std::string upper = upperAscii(n);
    if (upper != n && want.count(upper))
      ctx.report(n, "not in the inventory: the file is named " + upper + " (upper case)");
    else if (!split)
      ctx.report(n, "not in any locale folder (EN_US, ES_LA, JP_JP, KO_KR, PT_BR)");
    else
      ctx.report(n, "not in the inventory of " + std::string(inv::kLocales[split->locale]));
  }
  // The lists ascend: one pass over them finds what the module lacks. A
  // name held in another case was reported above.
  std::sort(uppers.begin(), uppers.end());
  auto held = have.begin();
  auto upper = uppers.cbegin();
  for (std::size_t i = 0; i < kExpected.names.size(); ++i) {
    const std::string& n = kExpected.names[i];
    while (held != have.end() && *held < n) ++held;
    if (held != have.end() && *held == n) continue;
    while (upper != uppers.cend() && *upper < n) ++upper;
    if (upper != uppers.cend() && *upper == n) continue;
    ctx.reportKept(n, kExpected.missing[kExpected.folder[i]]);
  }
}

SKIN_RULE(image_size, "every image's logical screen has the size its inventory gives") {
  for (const auto& [name, bytes] : htmlResources(ctx.module)) {
    auto split = inv::splitName(name);
    if (!split) continue;
    const inv::FileSpec* spec = inv::find(split->path);
    if (!spec || !spec->isImage() || !spec->present(split->locale)) continue;
    const inv::Size want = spec->size[split->locale];

    // Header (6 bytes), then the logical screen descriptor: width and
    // height, little-endian. A file that is no GIF at all is gif_signature's
    // to report; the size of a GIF87a file is still worth checking.
    if (bytes.size() < 13 || std::memcmp(bytes.data(), "GIF8", 4) != 0) continue;
    unsigned w = bytes[6] | (bytes[7] << 8);
    unsigned h = bytes[8] | (bytes[9] << 8);
    if (w != want.width || h != want.height)
      ctx.report(name, "logical screen " + sizeText(w, h) + ", the inventory gives " +
                           sizeText(want.width, want.height));
    if (bytes.back() != 0x3B) ctx.report(name, "truncated: no GIF trailer (0x3B) at the end");
  }
}

SKIN_RULE(identical_copies, "files that several folders share are the same byte for byte") {
  // The groups of folders that must hold the same copy, each with its
  // resource names and the folders' list as findings give it: the same for
  // every module, made once.
  struct Group {
    std::vector<std::string> names;
    std::string text;  // "EN_US, ES_LA, PT_BR"
  };
  static const std::vector<Group> kGroups = [] {
    std::vector<Group> out;
    for (const inv::FileSpec& spec : inv::files()) {
      for (const auto& group : inv::identicalGroups(spec)) {
        Group g;
        for (std::size_t li : group) {
          g.names.push_back(std::string(inv::kLocales[li]) + "/" + std::string(spec.path));
          if (!g.text.empty()) g.text += ", ";
          g.text += inv::kLocales[li];
        }
        out.push_back(std::move(g));
      }
    }
    return out;
  }();

  // Each name's groups and its place in each.
  static const auto kPlaces = [] {
    std::map<std::string, std::vector<std::pair<std::size_t, std::size_t>>, std::less<>> out;
    for (std::size_t g = 0; g < kGroups.size(); ++g)
      for (std::size_t i = 0; i < kGroups[g].names.size(); ++i)
        out[kGroups[g].names[i]].emplace_back(g, i);
    return out;
  }();

  const auto resources = htmlResources(ctx.module);
  if (resources.size() < 2) return;
  auto same = [](std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  };
  // The copies the folders hold, per group, found from the module's side (a
  // small module holds few of the groups' names); a missing one is the
  // inventory rule's.
  std::map<std::size_t, std::vector<std::pair<std::size_t, std::span<const std::uint8_t>>>> held;
  for (const auto& [name, bytes] : resources)
    if (auto it = kPlaces.find(name); it != kPlaces.end())
      for (const auto& [g, i] : it->second) held[g].emplace_back(i, bytes);
  std::vector<std::pair<const std::string*, std::span<const std::uint8_t>>> copies;
  for (auto& [g, places] : held) {
    if (places.size() < 2) continue;
    const Group& group = kGroups[g];
    std::sort(places.begin(), places.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    copies.clear();
    for (const auto& [i, bytes] : places) copies.emplace_back(&group.names[i], bytes);
    // The reference is the content most copies share (the first folder's
    // on a tie), so that one stray copy is the one reported.
    std::size_t ref = 0, best = 0;
    for (std::size_t i = 0; i < copies.size(); ++i) {
      std::size_t n = std::count_if(copies.begin(), copies.end(), [&](const auto& c) {
        return same(c.second, copies[i].second);
      });
      if (n > best) best = n, ref = i;
    }
    for (const auto& [name, bytes] : copies) {
      if (same(bytes, copies[ref].second)) continue;
      ctx.report(*name, "differs from " + *copies[ref].first + " (" + std::to_string(bytes.size()) +
                            " bytes against " + std::to_string(copies[ref].second.size()) +
                            "); the copies in " + group.text + " must be the same");
    }
  }
}

}  // namespace skin
