// Rules on the content of the locale folders as a whole: the exact set of
// files, the size of every image, and the copies that must be the same in
// several folders. The inventory itself is in inventory.cpp.
#include <algorithm>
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
  const auto expected = inv::resourceNames();
  const std::set<std::string> want(expected.begin(), expected.end());
  std::set<std::string> have;
  std::map<std::string, std::string> byUpper;  // upper-cased name -> name as stored

  for (const TypeEntry& type : ctx.module.tree().types) {
    if (type.id.named || type.id.id != kRtHtml) continue;
    for (const NameEntry& name : type.names) {
      std::string n = name.id.str();
      if (!name.id.named) continue;  // numbered entries are tree_names' to report
      have.insert(n);
      byUpper.emplace(upperAscii(n), n);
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
  for (const std::string& n : expected) {
    if (have.count(n)) continue;
    auto other = byUpper.find(n);
    if (other != byUpper.end() && other->second != n) continue;  // reported above
    ctx.report(n, "missing: the inventory of " + n.substr(0, n.find('/')) + " lists it");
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
  const auto resources = htmlResources(ctx.module);
  auto same = [](std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  };
  for (const inv::FileSpec& spec : inv::files()) {
    for (const auto& group : inv::identicalGroups(spec)) {
      // The copies the folders hold; a missing one is the inventory rule's.
      std::vector<std::pair<std::string, std::span<const std::uint8_t>>> copies;
      std::string groupText;
      for (std::size_t li : group) {
        std::string name = std::string(inv::kLocales[li]) + "/" + std::string(spec.path);
        if (!groupText.empty()) groupText += ", ";
        groupText += inv::kLocales[li];
        auto it = resources.find(name);
        if (it != resources.end()) copies.emplace_back(name, it->second);
      }
      if (copies.size() < 2) continue;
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
        ctx.report(name, "differs from " + copies[ref].first + " (" + std::to_string(bytes.size()) +
                             " bytes against " + std::to_string(copies[ref].second.size()) +
                             "); the copies in " + groupText + " must be the same");
      }
    }
  }
}

}  // namespace skin
