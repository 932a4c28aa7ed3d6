#include "skin/rc.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "skin/io.h"

namespace fs = std::filesystem;

namespace skin {

namespace {

// A resource name the script can carry as it is: upper-case ASCII letters,
// digits, '_', '.', and '/' between the parts.
std::string nameProblem(const std::string& name) {
  if (name.empty()) return "empty resource name";
  for (char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '/')
      continue;
    if (c == ' ') return "resource name holds a space";
    if (c >= 'a' && c <= 'z') return "resource name is not upper case";
    return "resource name holds a character a resource script cannot carry unquoted";
  }
  if (name.front() == '/' || name.back() == '/' || name.find("//") != std::string::npos)
    return "resource name has an empty part";
  return "";
}

// FNV-1a, 64 bits: enough to notice a change, not a security measure.
struct Digest {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void add(const void* data, std::size_t n) {
    auto p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= p[i];
      h *= 0x100000001b3ull;
    }
  }
  void add(const std::string& s) { add(s.data(), s.size() + 1); }
};

}  // namespace

std::string makeRc(const RcInput& input) {
  Digest digest;
  std::string prev;
  for (const auto& f : input.files) {
    if (auto why = nameProblem(f.name); !why.empty()) throw InputError(f.name + ": " + why);
    if (!prev.empty() && !(prev < f.name))
      throw InputError(f.name + ": resource names out of order or repeated");
    prev = f.name;
    Bytes bytes = readFile(f.path);
    digest.add(f.name);
    std::uint64_t size = bytes.size();
    digest.add(&size, sizeof size);
    digest.add(bytes.data(), bytes.size());
  }

  std::ostringstream rc;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest.h));
  rc << "// VDSkin.dll resource script, written by `skin rc`; do not edit.\n"
     << "// " << input.files.size() << " staged files, content digest " << hex << ".\n"
     << "// File names are relative to the staged tree, which the module build\n"
     << "// puts on the resource compiler's include path.\n\n"
     << "LANGUAGE 0x12, 0x01\n\n";
  for (const auto& f : input.files) rc << '"' << f.name << "\" 23 " << f.name << '\n';
  rc << '\n';
  if (input.versionRc) {
    rc << "// ---- version record ----\n" << *input.versionRc;
    if (!input.versionRc->empty() && input.versionRc->back() != '\n') rc << '\n';
  } else {
    rc << "#include \"version.rc\"\n";
  }
  return rc.str();
}

bool writeRc(const fs::path& stageDir, const fs::path& out,
             const std::optional<fs::path>& versionRc) {
  RcInput input;
  input.files = listStaged(stageDir);
  if (input.files.empty()) throw InputError(stageDir.string() + ": no staged files");
  if (versionRc) {
    Bytes v = readFile(*versionRc);
    std::string text(v.begin(), v.end());
    std::string lf;
    for (char c : text)
      if (c != '\r') lf += c;
    input.versionRc = lf;
  }
  std::string text = makeRc(input);
  std::error_code ec;
  if (fs::is_regular_file(out, ec) && fs::file_size(out, ec) == text.size()) {
    Bytes old = readFile(out);
    if (std::string(old.begin(), old.end()) == text) return false;
  }
  writeFileAtomic(out, text.data(), text.size());
  return true;
}

}  // namespace skin
