// Rules on the version record (type 16, id 1): its fixed part, its one
// string table, the translation that matches the table's key, and the
// layout of its blocks.
#include <cstdio>
#include <optional>
#include <string>

#include "skin/text.h"
#include "skin/verify.h"
#include "skin/version.h"

namespace skin {

namespace {

// Every finding of these rules is filed under this label, which has the "TYPE/NAME" form that
// label() gives.
const char* const kRecord = "16/1";

// The parsed record, or nullopt when it is missing or unreadable (the
// version_fixed and version_layout rules say so; `why` says which). Parsed
// once per run: the four rules share it.
const std::optional<VersionInfo>& record(VerifyContext& ctx, std::string* why = nullptr) {
  // The cache lives in the run, so every rule of one verify call shares it. It is engaged even
  // when the lookup or the parse fails, which makes that failure, with its why, computed once
  // whatever order the rules run in.
  auto& cached = ctx.run().version;
  if (!cached) {
    cached.emplace();
    if (auto r = ctx.module.findId(1, kRtVersion); !r) {
      cached->why = "the module has no version record (type 16, id 1)";
    } else {
      try {
        cached->info = parseVersion(r->bytes());
      } catch (const FormatError& e) {
        cached->why = std::string("the version record cannot be read: ") + e.what();
      }
    }
  }
  // why is written only when no parsed record exists; otherwise the caller's string is left as it
  // was.
  if (why && !cached->info) *why = cached->why;
  return cached->info;
}

// A value of "" requires an empty string, while nullptr requires the key to be present with any
// non-empty value.
struct Expected {
  const char* key;
  const char* value;  // nullptr: any value that is not empty
};
// version_strings matches this list by position, not by lookup, so its order is the order the
// table must have.
constexpr Expected kStrings[] = {
    {"Comments", ""},
    {"CompanyName", nullptr},
    {"FileDescription", "Kestrix"},
    {"FileVersion", "4, 0, 0, 7"},
    {"InternalName", "Kestrix"},
    {"LegalCopyright", nullptr},
    {"LegalTrademarks", ""},
    {"OriginalFilename", "VDSkin.dll"},
    {"PrivateBuild", ""},
    {"ProductName", "Kestrix"},
    {"ProductVersion", "4, 0, 0, 7"},
    {"SpecialBuild", ""},
};
constexpr const char* kTableKey = "080004b0";

// Each UTF-16 code unit becomes one char, and any unit from 0x80 up becomes '?', so keys always
// print as ASCII.
std::string utf8Key(const std::u16string& k) {
  std::string s;
  for (char16_t c : k) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return s;
}

// The block tree is walked depth first, with a slash-joined path of keys built for messages, such
// as "VS_VERSION_INFO/StringFileInfo/080004b0". Each block may get two findings: its offset is not
// a multiple of 4, and its padding is not zero.
void checkPadding(VerifyContext& ctx, const VersionBlock& b, const std::string& path) {
  const std::string here = path.empty() ? utf8Key(b.key) : path + "/" + utf8Key(b.key);
  if (b.offset % 4 != 0)
    ctx.report(kRecord, "block '" + here + "' starts at offset " + hex(b.offset) +
                            ", not on a DWORD boundary");
  if (!b.zeroPadding)
    ctx.report(kRecord, "block '" + here +
                            "' has non-zero bytes where DWORD padding belongs: it is not aligned");
  for (const auto& c : b.children) checkPadding(ctx, c, here);
}

}  // namespace

// A missing record is reported here, but an unreadable one is left to version_layout, so each
// failure is reported by exactly one rule.
SKIN_RULE(version_fixed, "the version record exists and its fixed part reads 4.0.0.7 for a DLL") {
  std::string why;
  const auto& v = record(ctx, &why);
  if (!v) {
    // An unreadable record is version_layout's finding.
    if (!ctx.module.findId(1, kRtVersion)) ctx.report(kRecord, why);
    return;
  }
  if (!v->fixed) {
    ctx.report(kRecord, "no fixed part (value of " + std::to_string(v->root.valueLength) +
                            " bytes instead of 52)");
    return;
  }
  const FixedFileInfo& f = *v->fixed;
  struct Field {
    const char* name;
    std::uint32_t have, want;
  } fields[] = {
      {"signature", f.signature, 0xFEEF04BD},
      {"structure version", f.structVersion, 0x00010000},
      {"file version (most significant)", f.fileVersionMS, 0x00040000},
      {"file version (least significant)", f.fileVersionLS, 0x00000007},
      {"product version (most significant)", f.productVersionMS, 0x00040000},
      {"product version (least significant)", f.productVersionLS, 0x00000007},
      {"flags mask", f.flagsMask, 0x3F},
      {"flags", f.flags, 0},
      {"operating system", f.os, 0x00040004},
      {"file type", f.type, 2},
      {"file subtype", f.subtype, 0},
      {"file date (most significant)", f.dateMS, 0},
      {"file date (least significant)", f.dateLS, 0},
  };
  // Each field that differs is reported on its own, with both values in hex.
  for (const Field& x : fields)
    if (x.have != x.want)
      ctx.report(kRecord, std::string("fixed part: ") + x.name + " is " + hex(x.have) + ", not " +
                              hex(x.want));
}

// This rule stays silent when there is no parsed record. With several tables, the count is
// reported and only the first table is checked.
SKIN_RULE(version_strings, "one string table \"080004b0\" with the twelve keys in order") {
  const auto& v = record(ctx);
  if (!v) return;
  if (v->stringTables.size() != 1)
    ctx.report(kRecord, std::to_string(v->stringTables.size()) + " string tables instead of one");
  if (v->stringTables.empty()) return;
  const auto& [key, strings] = v->stringTables.front();
  if (key != kTableKey) ctx.report(kRecord, "string table key '" + key + "', not '080004b0'");
  const std::size_t want = std::size(kStrings);
  // The loop runs to the longer of the two lists, so both trailing missing keys and extra keys are
  // reported. Matching is by position: if "CompanyName" is absent, every later key is reported as
  // a mismatch, and "SpecialBuild" is then also reported missing at i = 11.
  for (std::size_t i = 0; i < std::max(want, strings.size()); ++i) {
    if (i >= strings.size()) {
      ctx.report(kRecord, std::string("string '") + kStrings[i].key + "' is missing");
      continue;
    }
    const auto& [k, value] = strings[i];
    if (i >= want) {
      ctx.report(kRecord, "string '" + k + "' does not belong");
      continue;
    }
    // A wrong key skips the value check, since the expected value belongs to another key.
    if (k != kStrings[i].key) {
      ctx.report(kRecord, "string " + std::to_string(i + 1) + " is '" + k + "', not '" +
                              kStrings[i].key + "'");
      continue;
    }
    if (kStrings[i].value == nullptr) {
      if (value.empty()) ctx.report(kRecord, "string '" + k + "' is empty");
    } else if (value != kStrings[i].value) {
      ctx.report(kRecord,
                 "string '" + k + "' is \"" + value + "\", not \"" + kStrings[i].value + "\"");
    }
  }
}

SKIN_RULE(version_translation, "one translation 0x0800, 0x04B0, matching the string table key") {
  const auto& v = record(ctx);
  if (!v) return;
  if (v->translations.size() != 1)
    ctx.report(kRecord,
               std::to_string(v->translations.size()) + " translation pairs instead of one");
  for (const auto& [lang, cp] : v->translations) {
    if (lang != 0x0800 || cp != 0x04B0)
      ctx.report(kRecord, "translation " + hex(lang) + ", " + hex(cp) + ", not 0x800, 0x4b0");
    // The pair is formatted as lower-case hex, and table keys are lower-cased in ASCII before
    // comparing. Translation 0x0800, 0x04B0 gives "080004b0", which matches a table key
    // "080004B0". A pair is checked for a matching key even when its values were already reported
    // above.
    char key[16];
    std::snprintf(key, sizeof key, "%04x%04x", lang, cp);
    bool matches = false;
    for (const auto& t : v->stringTables) {
      std::string k = t.first;
      for (char& c : k)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      matches = matches || k == key;
    }
    if (!matches)
      ctx.report(kRecord, std::string("translation ") + key + " matches no string table key");
  }
}

SKIN_RULE(version_layout,
          "the version record's blocks are DWORD aligned and in order: fixed part, "
          "StringFileInfo, VarFileInfo") {
  // Alignment is checked on the resource entry before parsing, so it is reported even when the
  // record cannot be read. A missing record is left to version_fixed.
  auto r = ctx.module.findId(1, kRtVersion);
  if (!r) return;
  if (r->lang->data.rva % 4 != 0)
    ctx.report(kRecord,
               "the record starts at RVA " + hex(r->lang->data.rva) + ", not on a DWORD boundary");
  std::string why;
  const auto& v = record(ctx, &why);
  if (!v) {
    ctx.report(kRecord, why);
    return;
  }
  const VersionBlock& root = v->root;
  if (root.key != u"VS_VERSION_INFO")
    ctx.report(kRecord, "the root block is '" + utf8Key(root.key) + "', not 'VS_VERSION_INFO'");
  if (root.type != 0 || root.valueLength != 52)
    ctx.report(kRecord, "the root block's value is not the 52-byte binary fixed part");
  // The root block's own length field is compared with the size of the resource that holds it.
  if (root.length != r->bytes().size())
    ctx.report(kRecord, "the root block is " + std::to_string(root.length) +
                            " bytes, the resource " + std::to_string(r->bytes().size()));
  std::string order;
  // The keys are joined with ", " and compared as one string, so a missing, extra, repeated or
  // misordered child all fail the same check.
  for (const auto& c : root.children) order += (order.empty() ? "" : ", ") + utf8Key(c.key);
  if (order != "StringFileInfo, VarFileInfo")
    ctx.report(kRecord,
               "blocks under the root are [" + order + "], not [StringFileInfo, VarFileInfo]");
  // Each child is checked by its key whatever the order finding above, so a misplaced
  // StringFileInfo still has its strings checked.
  for (const auto& c : root.children) {
    if (c.key == u"StringFileInfo") {
      for (const auto& table : c.children)
        for (const auto& s : table.children)
          if (s.type != 1)
            ctx.report(kRecord, "string '" + utf8Key(s.key) + "' is not marked as text");
    } else if (c.key == u"VarFileInfo") {
      for (const auto& var : c.children)
        if (var.key != u"Translation" || var.type != 0)
          ctx.report(kRecord, "VarFileInfo holds '" + utf8Key(var.key) +
                                  "' where one binary 'Translation' belongs");
    }
  }
  // The walk starts with an empty path, so the root block's path is just its own key.
  checkPadding(ctx, root, "");
}

}  // namespace skin
