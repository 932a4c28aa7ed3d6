/*
 * Parses a Windows version resource, which is a tree of blocks. Each block holds a header of three
 * 16-bit fields, a NUL-terminated UTF-16 key, an optional value and child blocks, with value and
 * children starting on four-byte boundaries of the record. parseBlock recurses through the tree,
 * checks each length against its parent and clears zeroPadding where padding bytes are nonzero.
 * parseVersion then reads the root value's fixed numeric fields and collects the StringFileInfo
 * tables and VarFileInfo translations. Errors are thrown as FormatError naming the block's offset
 * and its parent's key.
 */
#include "skin/version.h"

#include "bounded.h"
#include "skin/text.h"

namespace skin {

namespace {

// depth > kMaxDepth throws, so depths 0 through 8 are accepted.
constexpr int kMaxDepth = 8;  // the record's own depth is four

// Rounds up to a multiple of four: 13 gives 16, 16 stays 16.
std::size_t align4(std::size_t v) {
  return (v + 3) & ~std::size_t(3);
}

// Text of a UTF-16 value up to its first NUL.
std::string text(std::span<const std::uint8_t> v) {
  std::u16string s;
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(v[i] | (v[i + 1] << 8));
    if (c == 0) break;
    s.push_back(c);
  }
  return utf16ToUtf8(s);
}

bool allZero(std::span<const std::uint8_t> s) {
  for (auto b : s)
    if (b) return false;
  return true;
}

// Parses the block starting at at, which must end by limit; r and rec view the same record, and
// parent names the enclosing block in error messages.
VersionBlock parseBlock(const Reader& r, std::span<const std::uint8_t> rec, std::size_t at,
                        std::size_t limit, int depth, const std::string& parent) {
  if (depth > kMaxDepth)
    throw FormatError("version record nests deeper than " + std::to_string(kMaxDepth) +
                      " blocks at offset " + hex(at));
  VersionBlock b;
  b.offset = at;
  const std::string where = "version block at offset " + hex(at) + " (in " + parent + ")";
  // limit < at is tested first so that limit - at cannot wrap.
  if (limit < at || limit - at < 6) throw FormatError(where + ": no room for a block header");
  b.length = r.u16(at);
  b.valueLength = r.u16(at + 2);
  b.type = r.u16(at + 4);
  if (b.length < 6) throw FormatError(where + ": length " + std::to_string(b.length) + " < 6");
  if (b.length > limit - at)
    throw FormatError(where + ": length " + std::to_string(b.length) +
                      " runs past the end of its parent (" + std::to_string(limit - at) +
                      " bytes left)");
  const std::size_t end = at + b.length;
  // Key: NUL-terminated UTF-16.
  std::size_t p = at + 6;
  for (;; p += 2) {
    // The key scan never reads past the block's own end.
    if (p + 2 > end) throw FormatError(where + ": key is not terminated within the block");
    const char16_t c = static_cast<char16_t>(r.u16(p));
    if (c == 0) break;
    b.key.push_back(c);
  }
  p += 2;
  const std::string name = "'" + displayText(utf16ToUtf8(b.key), 60) + "'";
  // The value starts at the next four-byte boundary after the key, clamped to end, so a block
  // ending right after its key has an empty value.
  std::size_t v = align4(p);
  if (v > end) v = end;
  if (!allZero(rec.subspan(p, v - p))) b.zeroPadding = false;
  std::size_t vlen;
  // For type 1 (text) valueLength counts UTF-16 units of two bytes each and is clipped to the
  // block; other types count bytes and must fit or the parse fails.
  if (b.type == 1) {
    vlen = std::min<std::size_t>(std::size_t(b.valueLength) * 2, end - v);
  } else {
    vlen = b.valueLength;
    if (vlen > end - v)
      throw FormatError("version block " + name + " at offset " + hex(at) + ": value of " +
                        std::to_string(vlen) + " bytes runs past the block's end");
  }
  b.value = rec.subspan(v, vlen);
  std::size_t c = v + vlen;
  while (true) {
    // Children start on four-byte boundaries; once the next boundary reaches end, what remains is
    // trailing padding.
    const std::size_t next = align4(c);
    if (next >= end) {
      if (!allZero(rec.subspan(c, end - c))) b.zeroPadding = false;
      break;
    }
    if (!allZero(rec.subspan(c, next - c))) b.zeroPadding = false;
    // Fewer than six bytes cannot hold a child header, so they must all be zero.
    if (end - next < 6) {
      if (!allZero(rec.subspan(next, end - next)))
        throw FormatError("version block " + name + " at offset " + hex(at) +
                          ": stray bytes at its end");
      break;
    }
    VersionBlock child = parseBlock(r, rec, next, end, depth + 1, name);
    // A child's length is at least 6, so each pass moves c forward.
    c = next + child.length;
    b.children.push_back(std::move(child));
  }
  return b;
}

}  // namespace

VersionInfo parseVersion(std::span<const std::uint8_t> record) {
  const Reader r(record, "version record");
  VersionInfo info;
  info.root = parseBlock(r, record, 0, record.size(), 0, "the record");
  const VersionBlock& root = info.root;
  // 52 bytes hold the 13 32-bit fields read below; a shorter root value leaves info.fixed unset.
  if (root.value.size() >= 52) {
    const Reader f(root.value, "fixed file info");
    FixedFileInfo x;
    x.signature = f.u32(0);
    x.structVersion = f.u32(4);
    x.fileVersionMS = f.u32(8);
    x.fileVersionLS = f.u32(12);
    x.productVersionMS = f.u32(16);
    x.productVersionLS = f.u32(20);
    x.flagsMask = f.u32(24);
    x.flags = f.u32(28);
    x.os = f.u32(32);
    x.type = f.u32(36);
    x.subtype = f.u32(40);
    x.dateMS = f.u32(44);
    x.dateLS = f.u32(48);
    info.fixed = x;
  }
  for (const VersionBlock& child : root.children) {
    if (child.key == u"StringFileInfo") {
      for (const VersionBlock& table : child.children) {
        std::vector<std::pair<std::string, std::string>> strings;
        for (const VersionBlock& s : table.children)
          strings.emplace_back(utf16ToUtf8(s.key), text(s.value));
        info.stringTables.emplace_back(utf16ToUtf8(table.key), std::move(strings));
      }
    } else if (child.key == u"VarFileInfo") {
      for (const VersionBlock& var : child.children) {
        if (var.key != u"Translation") continue;
        // Each translation is four bytes holding two 16-bit values; a trailing partial entry is
        // ignored.
        for (std::size_t i = 0; i + 4 <= var.value.size(); i += 4) {
          const Reader t(var.value, "translation");
          info.translations.emplace_back(t.u16(i), t.u16(i + 2));
        }
      }
    }
  }
  return info;
}

}  // namespace skin
