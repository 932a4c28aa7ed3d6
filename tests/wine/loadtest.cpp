// The module under the real loader (Wine): loads VDSkin.dll, finds every
// resource by its lower-case name with no language, compares its bytes with
// the staged file, follows every reference of the pages, scripts and style
// sheets as the browser resolves it, reads the version record (fixed part
// and string table) through the version API and calls the entry point with
// each of the four notifications.
//
//   loadtest.exe MODULE LIST REFS [COMPANY COPYRIGHT]
//
// LIST has one line per resource: the resource name, a tab, and the Windows
// path of the staged file. REFS has one line per reference that `skin refs`
// resolves: referrer, reference as written, the folder a script's string
// resolves against, and the resource it names, separated by tabs. Prints a
// line per failure and "N passed, M failed".
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "common.h"

namespace {

using namespace wine_test;

int passed = 0, failed = 0;

void check(bool ok, const char* what, const std::string& detail = "") {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    std::printf("FAIL: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  }
}

// A failure that may repeat for many lines: the first 20 are printed, the
// rest only counted.
struct Misses {
  int count = 0;
  void operator()(const char* what, const std::string& detail) {
    if (++count <= 20)
      check(false, what, detail);
    else
      ++failed;
  }
};

void checkResources(HMODULE h, const std::wstring& listPath) {
  std::vector<std::string> lines;
  if (!readLines(listPath, lines)) {
    check(false, "reading the resource list", narrow(listPath));
    return;
  }
  size_t count = 0;
  Misses miss;
  for (const std::string& line : lines) {
    size_t tab = line.find('\t');
    std::string name = line.substr(0, tab);
    std::string lower = lowerAscii(name);
    ++count;

    // By the lower-case name, as pages reference it, and no language.
    HRSRC r = FindResourceW(h, widen(lower).c_str(), MAKEINTRESOURCEW(23));
    if (!r) {
      miss("FindResourceW by lower-case name", name);
      continue;
    }
    DWORD size = SizeofResource(h, r);
    HGLOBAL g = LoadResource(h, r);
    const void* data = g ? LockResource(g) : nullptr;
    std::vector<unsigned char> want;
    if (tab != std::string::npos && readFile(widen(line.substr(tab + 1)), want)) {
      bool same = data && size == want.size() && std::memcmp(data, want.data(), size) == 0;
      check(same, "resource bytes equal the staged file", name);
    } else {
      check(false, "reading the staged file", line);
    }
  }
  check(count > 0, "the resource list names resources");
  std::printf("%zu resources looked up by lower-case name\n", count);
  // A name the module does not hold is not found, whatever its case.
  check(FindResourceW(h, L"en_us/no_such.htm", MAKEINTRESOURCEW(23)) == nullptr,
        "a missing name is not found");
}

std::string folderOf(const std::string& name) {
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

std::string firstPart(const std::string& name) {
  return name.substr(0, name.find('/'));
}

// `ref` resolved against the folder `base` as the browser does: the query
// and fragment dropped, "." and ".." folded. Empty when it climbs above the
// module's root or is absolute.
std::string resolve(const std::string& base, std::string ref) {
  if (size_t cut = ref.find_first_of("?#"); cut != std::string::npos) ref.resize(cut);
  if (ref.empty() || ref[0] == '/' || ref.find(':') != std::string::npos) return "";
  std::vector<std::string> parts;
  std::string path = base.empty() ? ref : base + "/" + ref;
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    std::string seg = path.substr(start, slash == std::string::npos ? slash : slash - start);
    if (seg == "..") {
      if (parts.empty()) return "";
      parts.pop_back();
    } else if (seg != "." && !(seg.empty() && slash != std::string::npos)) {
      parts.push_back(seg);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

// Every reference the tool resolves, resolved here again by the loader:
// relative to the referrer's folder (a script's string against the folder
// of the page that loads it, which the list gives), in lower case as
// written, and looked up with FindResourceW and no language. It must find
// the very resource the tool names, inside the referrer's locale folder.
void checkReferences(HMODULE h, const std::wstring& listPath) {
  std::vector<std::string> lines;
  if (!readLines(listPath, lines)) {
    check(false, "reading the reference list", narrow(listPath));
    return;
  }
  size_t followed = 0;
  Misses miss;
  for (const std::string& line : lines) {
    std::vector<std::string> f = splitTabs(line);
    if (f.size() != 4) {
      miss("a reference line has four fields", line);
      continue;
    }
    const std::string &referrer = f[0], &ref = f[1], &target = f[3];
    const bool script =
        referrer.size() > 3 && lowerAscii(referrer.substr(referrer.size() - 3)) == ".js";
    // Pages and sheets resolve against their own folder; only a script's
    // folder comes from the list.
    const std::string base = script ? f[2] : folderOf(referrer);
    if (!script && f[2] != base) miss("a page or sheet resolves against its own folder", line);
    const std::string name = resolve(lowerAscii(base), ref);
    ++followed;
    if (name.empty()) {
      miss("the reference resolves to a name", line);
      continue;
    }
    if (lowerAscii(firstPart(name)) != lowerAscii(firstPart(referrer))) {
      miss("the reference stays in its locale folder", line + " -> " + name);
      continue;
    }
    HRSRC got = FindResourceW(h, widen(name).c_str(), MAKEINTRESOURCEW(23));
    HRSRC want = FindResourceW(h, widen(target).c_str(), MAKEINTRESOURCEW(23));
    if (!got)
      miss("FindResourceW finds the reference", line + " -> " + name);
    else if (got != want)
      miss("the reference finds the resource skin refs names", line + " -> " + name);
    else
      ++passed;
  }
  std::printf("%zu references followed from the pages, scripts and style sheets\n", followed);
}

std::wstring queryString(const std::vector<unsigned char>& block, const wchar_t* key, bool* ok) {
  std::wstring path = std::wstring(L"\\StringFileInfo\\080004b0\\") + key;
  void* p = nullptr;
  UINT len = 0;
  *ok = VerQueryValueW(block.data(), path.c_str(), &p, &len) != 0;
  if (!*ok || !p) return L"";
  std::wstring s(static_cast<const wchar_t*>(p), len);
  while (!s.empty() && s.back() == L'\0') s.pop_back();
  return s;
}

void checkVersion(const std::wstring& module, const std::string& company,
                  const std::string& copyright) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(module.c_str(), &handle);
  check(size > 0, "GetFileVersionInfoSizeW");
  if (!size) return;
  std::vector<unsigned char> block(size);
  check(GetFileVersionInfoW(module.c_str(), 0, size, block.data()) != 0, "GetFileVersionInfoW");

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  bool ok = VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &len) != 0;
  check(ok && fixed && len >= sizeof(VS_FIXEDFILEINFO), "VerQueryValueW fixed part");
  if (ok && fixed) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "signature %08lx struct %08lx file %08lx.%08lx product %08lx.%08lx mask %lx "
                  "flags %lx os %lx type %lx subtype %lx date %lx.%lx",
                  fixed->dwSignature, fixed->dwStrucVersion, fixed->dwFileVersionMS,
                  fixed->dwFileVersionLS, fixed->dwProductVersionMS, fixed->dwProductVersionLS,
                  fixed->dwFileFlagsMask, fixed->dwFileFlags, fixed->dwFileOS, fixed->dwFileType,
                  fixed->dwFileSubtype, fixed->dwFileDateMS, fixed->dwFileDateLS);
    bool right = fixed->dwSignature == 0xFEEF04BD && fixed->dwStrucVersion == 0x00010000 &&
                 fixed->dwFileVersionMS == 0x00040000 && fixed->dwFileVersionLS == 7 &&
                 fixed->dwProductVersionMS == 0x00040000 && fixed->dwProductVersionLS == 7 &&
                 fixed->dwFileFlagsMask == 0x3F && fixed->dwFileFlags == 0 &&
                 fixed->dwFileOS == 0x00040004 && fixed->dwFileType == 2 &&
                 fixed->dwFileSubtype == 0 && fixed->dwFileDateMS == 0 && fixed->dwFileDateLS == 0;
    check(right, "fixed part reads 4.0.0.7, mask 0x3F, OS 0x40004, DLL", buf);
  }

  WORD* pairs = nullptr;
  ok = VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&pairs),
                      &len) != 0;
  check(ok && pairs && len == 4 && pairs[0] == 0x0800 && pairs[1] == 0x04B0,
        "Translation is one pair 0x0800, 0x04B0");

  struct Expect {
    const wchar_t* key;
    std::string value;
  };
  const Expect expect[] = {
      {L"Comments", ""},
      {L"CompanyName", company},
      {L"FileDescription", "Kestrix"},
      {L"FileVersion", "4, 0, 0, 7"},
      {L"InternalName", "Kestrix"},
      {L"LegalCopyright", copyright},
      {L"LegalTrademarks", ""},
      {L"OriginalFilename", "VDSkin.dll"},
      {L"PrivateBuild", ""},
      {L"ProductName", "Kestrix"},
      {L"ProductVersion", "4, 0, 0, 7"},
      {L"SpecialBuild", ""},
  };
  for (const Expect& e : expect) {
    bool found = false;
    std::string got = narrow(queryString(block, e.key, &found));
    std::string what = "string " + narrow(e.key);
    check(found, (what + " is present").c_str());
    if (found) check(got == e.value, (what + " value").c_str(), "'" + got + "'");
  }
}

void checkEntryPoint(HMODULE h) {
  auto base = reinterpret_cast<const unsigned char*>(h);
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  check(nt->OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC, "the loaded image is PE32+");
  DWORD rva = nt->OptionalHeader.AddressOfEntryPoint;
  check(rva != 0, "the module has an entry point");
  if (!rva) return;
  using Entry = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
  auto entry = reinterpret_cast<Entry>(const_cast<unsigned char*>(base + rva));
  const struct {
    DWORD reason;
    const char* name;
  } reasons[] = {{DLL_PROCESS_ATTACH, "DLL_PROCESS_ATTACH"},
                 {DLL_THREAD_ATTACH, "DLL_THREAD_ATTACH"},
                 {DLL_THREAD_DETACH, "DLL_THREAD_DETACH"},
                 {DLL_PROCESS_DETACH, "DLL_PROCESS_DETACH"}};
  for (const auto& r : reasons) {
    BOOL got = entry(reinterpret_cast<HINSTANCE>(h), r.reason, nullptr);
    check(got == TRUE, "entry point returns TRUE", r.name);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4 && argc != 6) {
    std::fprintf(stderr, "usage: loadtest MODULE LIST REFS [COMPANY COPYRIGHT]\n");
    return 2;
  }
  std::wstring module = argv[1];
  std::string company = argc == 6 ? narrow(argv[4]) : "Kestrix Software";
  std::string copyright = argc == 6 ? narrow(argv[5]) : "Copyright (C) Kestrix Software";

  HMODULE h = LoadLibraryW(module.c_str());
  check(h != nullptr, "LoadLibraryW", narrow(module) + " error " + std::to_string(GetLastError()));
  if (h) {
    checkResources(h, argv[2]);
    checkReferences(h, argv[3]);
    checkEntryPoint(h);
    check(FreeLibrary(h) != 0, "FreeLibrary");
  }
  checkVersion(module, company, copyright);
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed ? 1 : 0;
}
