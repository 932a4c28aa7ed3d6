// The signature rule on small modules signed by osslsigncode with a
// throwaway certificate made here by openssl (both are test packages), and
// on copies broken after signing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

#include "module_builder.h"
#include "skin/verify.h"

namespace {

namespace fs = std::filesystem;
using skin::Bytes;
using skin::test::get32;
using skin::test::put32;

// Writes the whole buffer in one statement; the temporary stream is flushed and closed when the
// statement ends, so the file is complete before the signing commands read it.
void writeBytes(const fs::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
Bytes readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // Copies raw bytes up to end of file. A file that cannot be opened gives an empty buffer, which
  // SetUp then reports as a signing failure.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
// Offset of the certificate table's directory entry in a PE32+ image.
std::size_t certEntry(const Bytes& b) {
  // The value at 0x3C is the offset of the PE signature. Adding 24 (the 4-byte signature and
  // 20-byte file header) reaches the optional header, and 112 skips the PE32+ fields before the
  // data directories. The certificate table is directory 4, at 8 bytes per directory. For a header
  // at 0x80: 0x80 + 24 + 112 + 32 = 0x128.
  return get32(b, 0x3C) + 24 + 112 + 8 * 4;
}
std::size_t find(const Bytes& b, std::string_view text, std::size_t from = 0) {
  const Bytes needle(text.begin(), text.end());  // as bytes: char may be signed
  auto it = std::search(b.begin() + static_cast<std::ptrdiff_t>(from), b.end(), needle.begin(),
                        needle.end());
  // Throwing, rather than returning an end position, stops a case from patching a wrong index when
  // the fixture's bytes change.
  if (it == b.end()) throw std::runtime_error("fixture lacks the bytes it patches");
  return static_cast<std::size_t>(it - b.begin());
}

class SignatureRule : public ::testing::Test {
 protected:
  static inline fs::path dir;
  // The builder's unsigned image and its two signed copies; the signed copies stay empty when any
  // signing step fails.
  static inline Bytes unsigned_, sha256, sha1;

  static int run(const std::string& cmd) {
    // Commands run inside the scratch folder, so their relative file names resolve there. Each run
    // overwrites log.txt, and the return value is the shell's status, 0 on success.
    return std::system(("cd '" + dir.string() + "' && " + cmd + " >log.txt 2>&1").c_str());
  }

  static void SetUpTestSuite() {
    // A random suffix keeps concurrent runs from sharing a folder.
    dir = fs::temp_directory_path() / ("skin-signature-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    skin::test::ModuleSpec spec;
    // MARKER is a unique run of bytes that the tests find and flip to change exactly one resource
    // byte.
    spec.html("EN_US/MAIN.HTM", "<html>\r\nMARKER of the page\r\n</html>\r\n")
        .html("EN_US/IMG/TAB01.GIF", skin::test::tinyGif());
    unsigned_ = skin::test::buildModule(spec);
    writeBytes(dir / "module.dll", unsigned_);
    // A CA and a code-signing certificate it issued, valid for a day.
    const int made = run(
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 1 "
        "-subj /CN=Throwaway-CA && "
        "openssl req -newkey rsa:2048 -nodes -keyout sign.key -out sign.csr -subj /CN=Signer && "
        "printf 'extendedKeyUsage=codeSigning\\n' >ext.cnf && "
        "openssl x509 -req -in sign.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 1 "
        "-extfile ext.cnf -out sign.pem && "
        "osslsigncode sign -certs sign.pem -key sign.key -h sha256 -time 1700000000 "
        "-in module.dll -out sha256.dll && "
        "osslsigncode sign -certs sign.pem -key sign.key -h sha1 -time 1700000000 "
        "-in module.dll -out sha1.dll");
    // The && chain stops at the first failing command; on any failure both signed buffers stay
    // empty.
    if (made == 0) {
      sha256 = readBytes(dir / "sha256.dll");
      sha1 = readBytes(dir / "sha1.dll");
    }
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    // The error_code overload keeps teardown from throwing when the folder is already gone.
    fs::remove_all(dir, ec);
  }
  void SetUp() override {
    // An assertion failure in SetUp skips the test body, so no case runs against an empty image.
    ASSERT_FALSE(sha256.empty() || sha1.empty())
        << "signing failed: openssl and osslsigncode are needed (scripts/install-deps.sh check)";
  }

  static std::string findings(const Bytes& b) {
    skin::Module m{Bytes(b)};
    std::string s;
    // Only the "signature" rule runs, so findings from other rules cannot mix in; an empty string
    // means no findings.
    for (const auto& f : skin::verify(m, {"signature"})) s += f.message + "\n";
    return s;
  }
};

TEST_F(SignatureRule, AcceptsUnsignedAndSignedModules) {
  EXPECT_EQ(findings(unsigned_), "");
  EXPECT_EQ(findings(sha256), "");
  EXPECT_EQ(findings(sha1), "");
  // The signature table starts where the unsigned image ended.
  EXPECT_EQ(get32(sha256, certEntry(sha256)), unsigned_.size());
}

TEST_F(SignatureRule, ReportsASignatureOverOtherBytes) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    const char* expect;  // "" when the change must go unnoticed
  };
  // Each case patches a fresh copy of the SHA-256 module and expects its text as a substring of
  // the findings.
  const std::vector<Case> cases = {
      {"one resource byte changed", [](Bytes& b) { b[find(b, "MARKER")] ^= 0x20; },
       "SHA-256 image digest"},
      {"the header's time stamp changed",
       [](Bytes& b) { put32(b, get32(b, 0x3C) + 8, 0x12345678); }, "it signs other bytes"},
      {"the checksum changed (not part of the image hash)",
       [](Bytes& b) { put32(b, get32(b, 0x3C) + 24 + 64, 0xDEADBEEF); }, ""},
      {"bytes appended after the signature", [](Bytes& b) { b.insert(b.end(), 16, 0); },
       "16 bytes follow the certificate table"},
      {"the table claims more bytes than the file has",
       [](Bytes& b) { put32(b, certEntry(b) + 4, get32(b, certEntry(b) + 4) + 8); },
       "runs past the end of the file"},
      {"the table moved into the image",
       [](Bytes& b) {
         const std::uint32_t at = 0x400;
         // The size is set to the file size minus 0x400, so the table still ends at the end of the
         // file and only its start moves into the image.
         put32(b, certEntry(b) + 4, static_cast<std::uint32_t>(b.size()) - at);
         put32(b, certEntry(b), at);
       },
       "lies inside the image"},
      {"an entry that is not Authenticode", [](Bytes& b) { b[get32(b, certEntry(b)) + 6] = 1; },
       "not an Authenticode signature"},
      {"the entry claims more than the table",
       [](Bytes& b) { put32(b, get32(b, certEntry(b)), 0x7FFFFFFF); }, "claims 2147483647 bytes"},
      {"the content is not DER", [](Bytes& b) { b[get32(b, certEntry(b)) + 8] = 0x31; },
       "not a DER ContentInfo"},
      {"the digest names SHA-512",
       [](Bytes& b) {
         // The algorithm of the image digest: the SHA-256 identifier after the
         // SpcPeImageData identifier (1.3.6.1.4.1.311.2.1.15).
         const std::size_t pe = find(b, "\x2B\x06\x01\x04\x01\x82\x37\x02\x01\x0F");
         const std::size_t sha = find(b, "\x60\x86\x48\x01\x65\x03\x04\x02\x01", pe);
         // Searching from the image-data identifier skips earlier SHA-256 identifiers. The ninth
         // byte is the last arc, and 3 there names SHA-512 (2.16.840.1.101.3.4.2.3).
         b[sha + 8] = 0x03;
       },
       "an algorithm verify does not compute"},
  };
  for (const Case& c : cases) {
    Bytes b = sha256;
    c.change(b);
    const std::string got = findings(b);
    // An empty expected text means the change must produce no finding at all.
    if (*c.expect == 0)
      EXPECT_EQ(got, "") << c.what;
    else
      EXPECT_NE(got.find(c.expect), std::string::npos) << c.what << ": " << got;
  }

  // The SHA-1 copy is checked apart from the cases so the finding names the digest algorithm
  // actually used.
  Bytes b = sha1;
  b[find(b, "MARKER")] ^= 0x20;
  EXPECT_NE(findings(b).find("SHA-1 image digest"), std::string::npos) << findings(b);
}

}  // namespace
