#include "skin/inventory.h"

#include <algorithm>
#include <map>
#include <string>

#include "skin/json.h"
#include "skin/layout.h"

namespace skin::inventory {

namespace {

using Sizes = std::array<Size, kLocaleCount>;

constexpr Sizes all(std::uint16_t w, std::uint16_t h) {
  return {Size{w, h}, Size{w, h}, Size{w, h}, Size{w, h}, Size{w, h}};
}
// Sizes per folder: EN_US, ES_LA, JP_JP, KO_KR, PT_BR.
constexpr Sizes per(Size en, Size es, Size jp, Size ko, Size pt) {
  return {en, es, jp, ko, pt};
}

constexpr std::string_view kSame = "AAAAA";  // the same bytes in every folder
constexpr std::string_view kOwn = "*****";   // every folder has its own version
constexpr std::string_view kNotJapanKorea = "AA--A";

// Tab face sizes that differ by folder (height 25 unless given).
constexpr Size t(std::uint16_t w, std::uint16_t h = 25) {
  return {w, h};
}
constexpr Size kNone{};

// The table. Order does not matter here; files() returns it sorted.
const FileSpec kFiles[] = {
    // Pages: every folder has its own texts.
    {"MAIN.HTM", kOwn},
    {"APPVIEW.HTM", kOwn},
    {"APPADD.HTM", kOwn},
    {"APPEDIT.HTM", kOwn},
    {"NETVIEW.HTM", kOwn},
    {"NETADDPORT.HTM", kOwn},
    {"NETADDIP.HTM", kOwn},
    {"SHAVIEW.HTM", kOwn},
    {"SHAADD.HTM", kOwn},
    {"IPSVIEW.HTM", kOwn},
    {"SECVIEW.HTM", kOwn},
    {"LOGVIEW.HTM", kOwn},
    {"LOGDETAIL.HTM", kOwn},
    {"LOGCONFIG.HTM", kOwn},

    // Scripts. The catalogue and the main window's script differ in every
    // folder; the security level script has one version for EN_US and PT_BR,
    // one for JP_JP and KO_KR (their margins are the same) and ES_LA's own;
    // the add program rule script differs in JP_JP (window height). Those
    // three differ in layout values only (differsOnlyInLayout): their logic
    // is the same in every folder. Every other script is the same everywhere.
    {"JS/COMMON.JS", kSame},
    {"JS/STRING.JS", kOwn},
    {"JS/INCLUDE.JS", kSame},
    {"JS/MAIN.JS", kOwn},
    {"JS/APPVIEW.JS", kSame},
    {"JS/APPADD.JS", "AA*AA"},
    {"JS/APPEDIT.JS", kSame},
    {"JS/NETVIEW.JS", kSame},
    {"JS/NETADDPORT.JS", kSame},
    {"JS/NETADDIP.JS", kSame},
    {"JS/SHAVIEW.JS", kSame},
    {"JS/SHAADD.JS", kSame},
    {"JS/IPSVIEW.JS", kSame},
    {"JS/SECVIEW.JS", "A*BBA"},
    {"JS/LOGVIEW.JS", kSame},
    {"JS/LOGDETAIL.JS", kSame},
    {"JS/LOGCONFIG.JS", kSame},
    {"JS/STRING_EUC.JS", "--*--"},
    {"JS/STRING_JIS.JS", "--*--"},

    // Style sheets.
    {"STYLE/STYLE.CSS", kOwn},
    {"STYLE/STYLE_BACK.CSS", "--*--"},

    // Window frames: top edge with title bar, body row, bottom edge.
    {"IMG/TOP_289.GIF", kSame, all(289, 22)},
    {"IMG/TOP_349.GIF", kSame, all(349, 22)},
    {"IMG/TOP_479.GIF", kSame, all(479, 22)},
    {"IMG/TOP_504.GIF", kSame, all(504, 22)},
    {"IMG/TOP_325.GIF", kSame, all(325, 27)},
    {"IMG/TOP_370.GIF", kSame, all(370, 27)},
    {"IMG/TOP_420.GIF", kSame, all(420, 27)},
    {"IMG/TOP_500.GIF", kSame, all(500, 27)},
    {"IMG/BG_289.GIF", kSame, all(289, 1)},
    {"IMG/BG_325.GIF", kSame, all(325, 1)},
    {"IMG/BG_349.GIF", kSame, all(349, 1)},
    {"IMG/BG_370.GIF", kSame, all(370, 1)},
    {"IMG/BG_420.GIF", kSame, all(420, 1)},
    {"IMG/BG_479.GIF", kSame, all(479, 1)},
    {"IMG/BG_500.GIF", kSame, all(500, 1)},
    {"IMG/BG_504.GIF", kSame, all(504, 1)},
    {"IMG/BT_289.GIF", kSame, all(289, 7)},
    {"IMG/BT_349.GIF", kSame, all(349, 7)},
    {"IMG/BT_479.GIF", kSame, all(479, 7)},
    {"IMG/BT_325.GIF", kSame, all(325, 36)},
    {"IMG/BT_370.GIF", kSame, all(370, 36)},
    {"IMG/BT_420.GIF", kSame, all(420, 36)},
    {"IMG/BT_500.GIF", kSame, all(500, 36)},
    {"IMG/BT_504.GIF", kSame, all(504, 33)},
    {"IMG/INNER_TOP_486.GIF", kSame, all(486, 4)},
    {"IMG/INNER_BG_486.GIF", kSame, all(486, 1)},
    {"IMG/INNER_BT_486.GIF", kSame, all(486, 3)},
    {"IMG/ALERT_BG_B.GIF", kSame, all(260, 163)},
    {"IMG/ALERT_BG_S.GIF", kSame, all(220, 126)},

    // Buttons.
    {"IMG/BTN81_N.GIF", kSame, all(81, 21)},
    {"IMG/BTN81_R.GIF", kSame, all(81, 21)},
    {"IMG/BTN81_C.GIF", kSame, all(81, 21)},
    {"IMG/BTN99_N.GIF", kSame, all(99, 21)},
    {"IMG/BTN99_R.GIF", kSame, all(99, 21)},
    {"IMG/BTN99_C.GIF", kSame, all(99, 21)},
    {"IMG/BTN170_N.GIF", "-A--A", per(kNone, t(170, 21), kNone, kNone, t(170, 21))},
    {"IMG/BTN170_R.GIF", "-A--A", per(kNone, t(170, 21), kNone, kNone, t(170, 21))},
    {"IMG/BTN170_C.GIF", "-A--A", per(kNone, t(170, 21), kNone, kNone, t(170, 21))},
    {"IMG/BTN81_N_02.GIF", kSame, all(81, 21)},
    {"IMG/BTN99_N_02.GIF", kSame, all(99, 21)},
    {"IMG/BTN_LEFT.GIF", kSame, all(3, 21)},
    {"IMG/BTN_BG.GIF", kSame, all(1, 21)},
    {"IMG/BTN_RIGHT.GIF", kSame, all(3, 21)},
    // The browse button carries its caption: English in three folders,
    // Japanese and Korean in their own.
    {"IMG/BTN_SEARCH.GIF", "AABCA", all(81, 21)},
    {"IMG/SELECT_ARROW.GIF", kSame, all(17, 19)},

    // Title bar image buttons.
    {"IMG/BTN_HELP.GIF", kSame, all(8, 8)},
    {"IMG/BTN_HELP_ON.GIF", kSame, all(8, 8)},
    {"IMG/BTN_MINI.GIF", kSame, all(8, 8)},
    {"IMG/BTN_MINI_ON.GIF", kSame, all(8, 8)},
    {"IMG/BTN_CLOSE.GIF", kSame, all(8, 8)},
    {"IMG/BTN_CLOSE_ON.GIF", kSame, all(8, 8)},

    // Tab strip. The English tab faces are not in JP_JP and KO_KR; ES_LA and
    // PT_BR share narrower ones. The other faces differ by folder, except
    // that JP_JP and KO_KR share theirs and ES_LA has the EN_US TAB04.GIF.
    {"IMG/TAB_BG.GIF", kSame, all(1, 25)},
    {"IMG/EN_TAB01.GIF", "AB--B", per(t(92), t(82), kNone, kNone, t(82))},
    {"IMG/EN_TAB02.GIF", "AB--B", per(t(92), t(82), kNone, kNone, t(82))},
    {"IMG/EN_TAB03.GIF", "AB--B", per(t(116), t(113), kNone, kNone, t(113))},
    {"IMG/EN_TAB04.GIF", "AB--B", per(t(92), t(43), kNone, kNone, t(43))},
    {"IMG/EN_TAB01_ON.GIF", "AB--B", per(t(92), t(82), kNone, kNone, t(82))},
    {"IMG/EN_TAB03_ON.GIF", "AB--B", per(t(116), t(113), kNone, kNone, t(113))},
    {"IMG/EN_TAB04_ON.GIF", kNotJapanKorea, per(t(43), t(43), kNone, kNone, t(43))},
    {"IMG/TAB01.GIF", "ABCCD", per(t(96), t(77), t(110), t(110), t(54))},
    {"IMG/TAB02.GIF", "ABCCD", per(t(96), t(106), t(110, 24), t(110, 24), t(94))},
    {"IMG/TAB03.GIF", "ABCCD", per(t(73), t(118), t(88, 24), t(88, 24), t(121))},
    {"IMG/TAB04.GIF", "AABBC", per(t(74), t(74), t(88, 24), t(88, 24), t(121))},
    {"IMG/TAB01_ON.GIF", "ABCCD", per(t(96), t(77), t(110), t(110), t(54))},
    {"IMG/TAB03_ON.GIF", "ABCCD", per(t(73), t(118), t(88), t(88), t(121))},
    {"IMG/TAB01_2.GIF", "-A---", per(kNone, t(63), kNone, kNone, kNone)},
    {"IMG/TAB02_2.GIF", "-A---", per(kNone, t(106), kNone, kNone, kNone)},
    {"IMG/TAB02_ON.GIF", "-A--B", per(kNone, t(106), kNone, kNone, t(94, 26))},
    {"IMG/TAB05.GIF", "----A", per(kNone, kNone, kNone, kNone, t(94))},

    // Lists and tables.
    {"IMG/TB_TH_BG.GIF", kSame, all(1, 19)},
    {"IMG/TB_TH_BG2.GIF", kSame, all(300, 19)},

    // Icons and marks.
    {"IMG/IMG_FW.GIF", kSame, all(34, 43)},
    {"IMG/ICON_ADD.GIF", kSame, all(15, 19)},
    {"IMG/ICON_EDIT.GIF", kSame, all(14, 19)},
    {"IMG/ICON_DEL.GIF", kSame, all(15, 19)},
    {"IMG/BAR.GIF", kSame, all(8, 14)},
    {"IMG/BAR2.GIF", kSame, all(10, 14)},
    {"IMG/ICON_WARN.GIF", kSame, all(16, 14)},
    {"IMG/ICON_ERROR.GIF", kSame, all(24, 24)},
    {"IMG/ICON_OK.GIF", kSame, all(24, 24)},
    {"IMG/ICON_NOTICE.GIF", kSame, all(24, 24)},
    {"IMG/MESS_ICON01.GIF", kSame, all(40, 40)},
    {"IMG/MESS_ICON02.GIF", kSame, all(40, 40)},
    {"IMG/KEYLOGER.GIF", kSame, all(40, 40)},
    {"IMG/IMG_SEARCH.GIF", kSame, all(40, 43)},
    {"IMG/ICON_PLUS.GIF", kSame, all(9, 9)},
    {"IMG/ICON_MIN.GIF", kSame, all(9, 9)},
    {"IMG/PROGRESS_BG.GIF", kSame, all(373, 16)},
    {"IMG/PROGRESS_BAR.GIF", kSame, all(8, 16)},
    {"IMG/CI_KRX.GIF", kSame, all(195, 19)},
    {"IMG/BLANK.GIF", kSame, all(1, 1)},
};

// The set of each folder's text, in kLocales order.
constexpr std::array<Charset, kLocaleCount> kFolderCharsets = {
    Charset::Ascii, Charset::Windows1252, Charset::EucJp, Charset::EucKr, Charset::Windows1252};
// The name each folder's pages declare, in kLocales order.
constexpr std::array<std::string_view, kLocaleCount> kDeclaredCharsets = {
    "en", "windows-1252", "euc-jp", "euc-kr", "windows-1252"};

// Text files whose set differs from their folder's.
struct OwnEncoding {
  std::string_view locale;
  std::string_view path;
  Encoding encoding;
};
constexpr OwnEncoding kOwnEncodings[] = {
    // ASCII except the Korean name of the font Gulim.
    {"EN_US",
     "STYLE/STYLE.CSS",
     {Charset::EucKr, "\xea\xb5\xb4\xeb\xa6\xbc",
      "the EN_US style sheet is ASCII except for the font name "
      "\xea\xb5\xb4\xeb\xa6\xbc (Gulim)"}},
    // The Shift_JIS copy of the catalogue; no page loads it.
    {"JP_JP", "JS/STRING_JIS.JS", {Charset::ShiftJis, {}, {}}},
    // Plain ASCII rules behind a UTF-8 byte order mark.
    {"JP_JP", "STYLE/STYLE.CSS", {Charset::Utf8Bom, {}, {}}},
};

// Files that nothing in a folder names, one mark per folder in kLocales
// order: 'x' where the folder's pages, scripts and sheet never refer to the
// file, '-' where they do (or the folder does not hold it).
struct Unnamed {
  std::string_view path;
  std::string_view in;
};
constexpr std::string_view kEverywhere = "xxxxx";
constexpr std::string_view kSpanishPortuguese = "-x--x";
constexpr Unnamed kUnnamed[] = {
    // Spare button faces and parts, icons, the word mark and the spacer.
    {"IMG/BTN81_N_02.GIF", kEverywhere},
    {"IMG/BTN99_N_02.GIF", kEverywhere},
    {"IMG/BTN_LEFT.GIF", kEverywhere},
    {"IMG/BTN_BG.GIF", kEverywhere},
    {"IMG/BTN_RIGHT.GIF", kEverywhere},
    {"IMG/ICON_ERROR.GIF", kEverywhere},
    {"IMG/ICON_OK.GIF", kEverywhere},
    {"IMG/ICON_NOTICE.GIF", kEverywhere},
    {"IMG/MESS_ICON01.GIF", kEverywhere},
    {"IMG/MESS_ICON02.GIF", kEverywhere},
    {"IMG/KEYLOGER.GIF", kEverywhere},
    {"IMG/IMG_SEARCH.GIF", kEverywhere},
    {"IMG/ICON_PLUS.GIF", kEverywhere},
    {"IMG/ICON_MIN.GIF", kEverywhere},
    {"IMG/PROGRESS_BG.GIF", kEverywhere},
    {"IMG/PROGRESS_BAR.GIF", kEverywhere},
    {"IMG/CI_KRX.GIF", kEverywhere},
    {"IMG/BLANK.GIF", kEverywhere},
    // ES_LA and PT_BR: their sheets have no rules for the English tab strip,
    // and their add program rule dialog has a text button, not the image.
    {"IMG/EN_TAB01.GIF", kSpanishPortuguese},
    {"IMG/EN_TAB02.GIF", kSpanishPortuguese},
    {"IMG/EN_TAB03.GIF", kSpanishPortuguese},
    {"IMG/EN_TAB04.GIF", kSpanishPortuguese},
    {"IMG/EN_TAB01_ON.GIF", kSpanishPortuguese},
    {"IMG/EN_TAB03_ON.GIF", kSpanishPortuguese},
    {"IMG/EN_TAB04_ON.GIF", kSpanishPortuguese},
    {"IMG/BTN_SEARCH.GIF", kSpanishPortuguese},
    // The ES_LA sheet has no rule for the fourth tab face.
    {"IMG/TAB04.GIF", "-x---"},
    // The PT_BR sheet has no pressed state for the 170-pixel button.
    {"IMG/BTN170_C.GIF", "----x"},
    // JP_JP's catalogue variants and spare sheet: no page includes or links them.
    {"JS/STRING_EUC.JS", "--x--"},
    {"JS/STRING_JIS.JS", "--x--"},
    {"STYLE/STYLE_BACK.CSS", "--x--"},
};

// The message catalogues.
constexpr std::string_view kCatalogues[] = {"JS/STRING.JS", "JS/STRING_EUC.JS", "JS/STRING_JIS.JS"};

const std::vector<FileSpec>& sorted() {
  static const std::vector<FileSpec> v = [] {
    std::vector<FileSpec> out(std::begin(kFiles), std::end(kFiles));
    std::sort(out.begin(), out.end(),
              [](const FileSpec& a, const FileSpec& b) { return a.path < b.path; });
    return out;
  }();
  return v;
}

}  // namespace

std::optional<std::size_t> localeIndex(std::string_view locale) {
  for (std::size_t i = 0; i < kLocaleCount; ++i)
    if (kLocales[i] == locale) return i;
  return std::nullopt;
}

std::span<const FileSpec> files() {
  return sorted();
}

const FileSpec* find(std::string_view path) {
  const auto& v = sorted();
  auto it = std::lower_bound(v.begin(), v.end(), path,
                             [](const FileSpec& f, std::string_view p) { return f.path < p; });
  return it != v.end() && it->path == path ? &*it : nullptr;
}

std::vector<std::string> resourceNames(std::string_view locale) {
  std::vector<std::string> out;
  auto li = localeIndex(locale);
  if (!li) return out;
  for (const FileSpec& f : sorted())
    if (f.present(*li)) out.push_back(std::string(locale) + "/" + std::string(f.path));
  // "EN_US/" + path sorts as path does.
  return out;
}

std::vector<std::string> resourceNames() {
  std::vector<std::string> out;
  for (std::string_view loc : kLocales) {
    auto part = resourceNames(loc);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;  // folders are in ascending order, so the whole is too
}

std::optional<SplitName> splitName(std::string_view resourceName) {
  auto slash = resourceName.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto li = localeIndex(resourceName.substr(0, slash));
  if (!li) return std::nullopt;
  return SplitName{*li, resourceName.substr(slash + 1)};
}

std::optional<Size> imageSize(std::string_view locale, std::string_view path) {
  auto li = localeIndex(locale);
  const FileSpec* f = find(path);
  if (!li || !f || !f->isImage() || !f->present(*li)) return std::nullopt;
  return f->size[*li];
}

std::vector<std::vector<std::size_t>> identicalGroups(const FileSpec& spec) {
  std::map<char, std::vector<std::size_t>> byLetter;
  for (std::size_t i = 0; i < kLocaleCount; ++i) {
    char c = spec.sharing[i];
    if (c >= 'A' && c <= 'Z') byLetter[c].push_back(i);
  }
  std::vector<std::vector<std::size_t>> out;
  for (auto& [letter, group] : byLetter)
    if (group.size() >= 2) out.push_back(std::move(group));
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::vector<std::size_t>> drawGroups(const FileSpec& spec) {
  std::map<char, std::vector<std::size_t>> byLetter;
  std::vector<std::vector<std::size_t>> out;
  for (std::size_t i = 0; i < kLocaleCount; ++i) {
    char c = spec.sharing[i];
    if (c == '-') continue;
    if (c == '*')
      out.push_back({i});
    else
      byLetter[c].push_back(i);
  }
  for (auto& [letter, group] : byLetter) out.push_back(std::move(group));
  std::sort(out.begin(), out.end());
  return out;
}

bool namedByNothing(std::size_t locale, std::string_view path) {
  const FileSpec* spec = find(path);
  if (!spec || locale >= kLocaleCount || !spec->present(locale)) return false;
  for (const Unnamed& u : kUnnamed)
    if (u.path == path) return u.in[locale] == 'x';
  return false;
}

std::string_view kindName(const FileSpec& spec) {
  if (spec.path.ends_with(".HTM")) return "page";
  if (spec.path.ends_with(".JS")) return "script";
  if (spec.path.ends_with(".CSS")) return "style";
  return "image";
}

bool isShared(const FileSpec& spec) {
  char letter = 0;
  std::size_t holders = 0;
  for (std::size_t i = 0; i < kLocaleCount; ++i) {
    char c = spec.sharing[i];
    if (c == '-') continue;
    if (c == '*' || (letter && c != letter)) return false;
    letter = c;
    ++holders;
  }
  return holders >= 2;
}

bool differsOnlyInLayout(const FileSpec& spec) {
  if (!spec.path.starts_with("JS/") || isShared(spec) || isCatalogue(spec.path)) return false;
  return std::count_if(spec.sharing.begin(), spec.sharing.end(), [](char c) { return c != '-'; }) >=
         2;
}

bool isCatalogue(std::string_view path) {
  return std::find(std::begin(kCatalogues), std::end(kCatalogues), path) != std::end(kCatalogues);
}

std::vector<std::string> catalogueResources() {
  std::vector<std::string> out;
  for (std::string_view path : kCatalogues) {
    const FileSpec* spec = find(path);
    for (std::size_t li = 0; spec && li < kLocaleCount; ++li)
      if (spec->present(li)) out.push_back(std::string(kLocales[li]) + "/" + std::string(path));
  }
  return out;
}

Charset folderCharset(std::size_t locale) {
  return kFolderCharsets.at(locale);
}

std::string_view declaredCharset(std::size_t locale) {
  return kDeclaredCharsets.at(locale);
}

Encoding encodingOf(std::size_t locale, std::string_view path) {
  if (path.ends_with(".GIF")) return {};
  for (const OwnEncoding& e : kOwnEncodings)
    if (e.locale == kLocales.at(locale) && e.path == path) return e.encoding;
  return {folderCharset(locale), {}, {}};
}

std::string_view extensionFor(std::string_view subfolder) {
  if (subfolder.empty()) return ".HTM";
  if (subfolder == "JS") return ".JS";
  if (subfolder == "STYLE") return ".CSS";
  if (subfolder == "IMG") return ".GIF";
  return "";
}

std::string fileNameProblem(std::string_view subfolder, std::string_view fileName) {
  const std::string_view ext = extensionFor(subfolder);
  if (ext.empty()) return "not one of the subfolders JS, STYLE, IMG";
  std::string upper(fileName);
  bool lower = false;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A'), lower = true;
  if (lower) return "file name is not upper case (the resource name would be " + upper + ")";
  for (char c : fileName) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.') continue;
    std::string shown = c == ' ' ? "a space" : std::string("'") + c + "'";
    if (static_cast<unsigned char>(c) >= 0x80) shown = "a non-ASCII character";
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) shown = "a control character";
    return "file name holds " + shown + ": only A-Z, 0-9, '_' and the extension's '.' may";
  }
  const auto dot = fileName.find('.');
  if (dot == std::string_view::npos || dot == 0 ||
      fileName.find('.', dot + 1) != std::string_view::npos || fileName.substr(dot) != ext) {
    const std::string where =
        subfolder.empty() ? "the locale folder" : std::string(subfolder) + "/";
    return "a file in " + where + " must be NAME" + std::string(ext);
  }
  return "";
}

std::string toJson() {
  json::Writer w;
  w.beginObject().key("locales").beginArray();
  for (std::size_t li = 0; li < kLocaleCount; ++li) {
    const std::string loc(kLocales[li]);
    w.beginObject()
        .key("name")
        .string(loc)
        .key("charset")
        .string(charsetId(folderCharset(li)))
        .key("declared")
        .string(declaredCharset(li))
        .key("count")
        .number(resourceNames(loc).size())
        .endObject();
  }
  w.endArray().key("sharedSource").string(kSharedSource).key("files").beginArray();
  for (const FileSpec& f : files()) {
    w.beginObject()
        .key("path")
        .string(f.path)
        .key("kind")
        .string(kindName(f))
        .key("sharing")
        .string(f.sharing)
        .key("shared")
        .boolean(isShared(f))
        .key("catalogue")
        .boolean(isCatalogue(f.path))
        .key("in")
        .beginObject();
    for (std::size_t li = 0; li < kLocaleCount; ++li) {
      if (!f.present(li)) continue;
      w.key(kLocales[li]).beginObject();
      w.key("charset").string(charsetId(encodingOf(li, f.path).charset));
      w.key("named").boolean(!namedByNothing(li, f.path));
      if (f.isImage())
        w.key("width").number(f.size[li].width).key("height").number(f.size[li].height);
      w.endObject();
    }
    w.endObject().endObject();
  }
  w.endArray().key("layout").raw(layout::toJson());
  return w.endObject().take();
}

std::optional<std::string> sourceFileOf(std::string_view resourceName) {
  auto split = splitName(resourceName);
  if (!split) return std::nullopt;
  const auto* spec = find(split->path);
  if (!spec || !spec->present(split->locale)) return std::nullopt;
  std::string folder(isShared(*spec) ? kSharedSource : kLocales[split->locale]);
  return folder + "/" + std::string(split->path);
}

}  // namespace skin::inventory
