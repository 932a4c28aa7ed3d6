// The Authenticode signature of a released module: the certificate table
// must be the file's last bytes, outside the image, and the image digest the
// signature carries must be the digest of this file's bytes.
//
// What is checked: the table's place and framing (WIN_CERTIFICATE entries),
// the PKCS#7 SignedData down to its SpcIndirectDataContent (read as DER:
// only the path to the digest is parsed), and the PE image hash recomputed
// with the digest algorithm named there (SHA-256 or SHA-1). What is not
// checked: the signer's signature over its attributes, the certificates and
// their chain, time stamps. That is the job of a signature verifier
// (osslsigncode verify, signtool); this rule catches a module whose bytes
// were changed after it was signed, and a signature taken from another file.
//
// The image hash covers every byte of the file before the certificate table
// except the checksum field and the certificate table's directory entry, in
// file order. For an image whose sections follow the headers without gaps,
// as linkers write them, that is the same digest as the one Authenticode
// defines over the headers and the sections in file order.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "skin/text.h"
#include "skin/verify.h"

namespace skin {

namespace {

using ByteSpan = std::span<const std::uint8_t>;

// --- Digests -------------------------------------------------------------

std::uint32_t rotl(std::uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}
std::uint32_t rotr(std::uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}
std::uint32_t loadBe32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// The common frame of SHA-1 and SHA-256: 64-byte blocks, a big-endian bit
// count in the last 8 bytes of the padding, big-endian state words.
template <class Compress, std::size_t StateWords>
class MdHash {
 public:
  explicit MdHash(std::array<std::uint32_t, StateWords> init) : state_(init) {}

  void update(ByteSpan data) {
    total_ += data.size();
    std::size_t i = 0;
    if (used_ != 0) {
      const std::size_t take = std::min(data.size(), block_.size() - used_);
      std::memcpy(block_.data() + used_, data.data(), take);
      used_ += take;
      i = take;
      if (used_ < block_.size()) return;
      Compress::run(state_, block_.data());
      used_ = 0;
    }
    for (; i + 64 <= data.size(); i += 64) Compress::run(state_, data.data() + i);
    used_ = data.size() - i;
    if (used_ != 0) std::memcpy(block_.data(), data.data() + i, used_);
  }

  std::vector<std::uint8_t> finish() {
    const std::uint64_t bits = total_ * 8;
    const std::uint8_t one = 0x80;
    update({&one, 1});
    const std::uint8_t zero = 0;
    while (used_ != 56) update({&zero, 1});
    std::array<std::uint8_t, 8> length{};
    for (int k = 0; k < 8; ++k) length[k] = static_cast<std::uint8_t>(bits >> (56 - 8 * k));
    update(length);
    std::vector<std::uint8_t> out;
    for (std::uint32_t w : state_)
      for (int k = 3; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
    return out;
  }

 private:
  std::array<std::uint32_t, StateWords> state_;
  std::array<std::uint8_t, 64> block_{};
  std::size_t used_ = 0;
  std::uint64_t total_ = 0;
};

struct Sha256Compress {
  static void run(std::array<std::uint32_t, 8>& h, const std::uint8_t* p) {
    static constexpr std::uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = loadBe32(p + 4 * i);
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t t1 =
          hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const std::uint32_t t2 =
          (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
  }
};

struct Sha1Compress {
  static void run(std::array<std::uint32_t, 5>& h, const std::uint8_t* p) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) w[i] = loadBe32(p + 4 * i);
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d), k = 0x5a827999;
      } else if (i < 40) {
        f = b ^ c ^ d, k = 0x6ed9eba1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d), k = 0x8f1bbcdc;
      } else {
        f = b ^ c ^ d, k = 0xca62c1d6;
      }
      const std::uint32_t t = rotl(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = rotl(b, 30);
      b = a;
      a = t;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
  }
};

using Sha256 = MdHash<Sha256Compress, 8>;
using Sha1 = MdHash<Sha1Compress, 5>;
Sha256 newSha256() {
  return Sha256({0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab,
                 0x5be0cd19});
}
Sha1 newSha1() {
  return Sha1({0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0});
}

std::string hexString(ByteSpan b) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::uint8_t c : b) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

// --- DER, just enough to walk to the digest ------------------------------

struct Tlv {
  std::uint8_t tag = 0;
  ByteSpan content;
  ByteSpan rest;  // what follows this element
};

// One element at the start of `in`: a one-byte tag and a definite length.
// BER's indefinite length and multi-byte tags do not occur on this path in
// a DER signature; they are refused.
std::optional<Tlv> readTlv(ByteSpan in) {
  if (in.size() < 2) return std::nullopt;
  const std::uint8_t tag = in[0];
  if ((tag & 0x1F) == 0x1F) return std::nullopt;
  std::size_t pos = 2;
  std::uint64_t len = in[1];
  if (len & 0x80) {
    const std::size_t n = len & 0x7F;
    if (n == 0 || n > 4 || in.size() < 2 + n) return std::nullopt;
    len = 0;
    for (std::size_t i = 0; i < n; ++i) len = (len << 8) | in[2 + i];
    pos += n;
  }
  if (len > in.size() - pos) return std::nullopt;
  return Tlv{tag, in.subspan(pos, len), in.subspan(pos + len)};
}

// The element with `tag` at the start of `in`, or nothing.
std::optional<Tlv> expect(ByteSpan in, std::uint8_t tag) {
  auto t = readTlv(in);
  if (!t || t->tag != tag) return std::nullopt;
  return t;
}

bool isOid(const Tlv& t, std::initializer_list<std::uint8_t> oid) {
  return t.tag == 0x06 && t.content.size() == oid.size() &&
         std::equal(oid.begin(), oid.end(), t.content.begin());
}

constexpr std::uint8_t kSeq = 0x30, kSet = 0x31, kInt = 0x02, kOid = 0x06, kOctets = 0x04,
                       kCtx0 = 0xA0;

enum class Digest { Sha1, Sha256 };

struct Indirect {
  std::optional<Digest> algorithm;
  std::string algorithmName;  // dotted-free description for messages
  ByteSpan digest;
};

// ContentInfo(signedData) -> SignedData -> encapContentInfo(SPC_INDIRECT_DATA)
// -> SpcIndirectDataContent { data (SPC_PE_IMAGE_DATA), DigestInfo }.
// Returns what it found, or the reason it could not.
std::variant<Indirect, std::string> readIndirectData(ByteSpan pkcs7) {
  auto ci = expect(pkcs7, kSeq);
  if (!ci) return "the signature is not a DER ContentInfo";
  auto type = expect(ci->content, kOid);
  if (!type || !isOid(*type, {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02}))
    return "the signature is not PKCS#7 signed data";
  auto explicit0 = expect(type->rest, kCtx0);
  auto sd = explicit0 ? expect(explicit0->content, kSeq) : std::nullopt;
  auto version = sd ? expect(sd->content, kInt) : std::nullopt;
  auto algorithms = version ? expect(version->rest, kSet) : std::nullopt;
  auto encap = algorithms ? expect(algorithms->rest, kSeq) : std::nullopt;
  if (!encap) return "the signed data cannot be read";
  auto encapType = expect(encap->content, kOid);
  if (!encapType ||
      !isOid(*encapType, {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x04}))
    return "the signed content is not Authenticode indirect data";
  auto content0 = expect(encapType->rest, kCtx0);
  auto indirect = content0 ? expect(content0->content, kSeq) : std::nullopt;
  auto data = indirect ? expect(indirect->content, kSeq) : std::nullopt;
  if (!data) return "the indirect data cannot be read";
  auto dataType = expect(data->content, kOid);
  if (!dataType || !isOid(*dataType, {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x0F}))
    return "the indirect data is not for a PE image";
  auto digestInfo = expect(data->rest, kSeq);
  auto algorithm = digestInfo ? expect(digestInfo->content, kSeq) : std::nullopt;
  auto algorithmOid = algorithm ? expect(algorithm->content, kOid) : std::nullopt;
  auto digest = algorithm ? expect(algorithm->rest, kOctets) : std::nullopt;
  if (!algorithmOid || !digest) return "the image digest cannot be read";

  Indirect out;
  out.digest = digest->content;
  if (isOid(*algorithmOid, {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01})) {
    out.algorithm = Digest::Sha256;
    out.algorithmName = "SHA-256";
  } else if (isOid(*algorithmOid, {0x2B, 0x0E, 0x03, 0x02, 0x1A})) {
    out.algorithm = Digest::Sha1;
    out.algorithmName = "SHA-1";
  } else {
    out.algorithmName = "OID bytes " + hexString(algorithmOid->content);
  }
  return out;
}

std::uint32_t le32(ByteSpan b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
         (std::uint32_t{b[at + 3]} << 24);
}
std::uint16_t le16(ByteSpan b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

constexpr std::uint16_t kCertRevision2 = 0x0200;
constexpr std::uint16_t kCertPkcsSignedData = 0x0002;

}  // namespace

SKIN_RULE(signature,
          "a signature (when present) is the file's last bytes and its image digest is this "
          "file's") {
  const PeFile& pe = ctx.module.pe();
  const DataDirectory dir = pe.directory(kDirSecurity);
  if (dir.rva == 0 && dir.size == 0) return;  // not signed
  const ByteSpan file = pe.bytes();
  // The certificate table's "RVA" is a file offset.
  const std::uint64_t start = dir.rva, end = std::uint64_t{dir.rva} + dir.size;
  if (end > file.size()) {
    ctx.report("", "the certificate table (" + std::to_string(dir.size) + " bytes at " +
                       hex(dir.rva) + ") runs past the end of the file (" +
                       std::to_string(file.size()) + " bytes)");
    return;
  }
  if (end != file.size())
    ctx.report("", std::to_string(file.size() - end) +
                       " bytes follow the certificate table: the signature is not the file's end");
  if (start % 8 != 0)
    ctx.report("", "the certificate table at " + hex(dir.rva) + " is not 8-byte aligned");
  std::uint64_t imageEnd = 0;
  for (const Section& s : pe.info().sections)
    if (s.rawSize != 0)
      imageEnd = std::max<std::uint64_t>(imageEnd, std::uint64_t{s.rawOffset} + s.rawSize);
  if (start < imageEnd) {
    ctx.report("", "the certificate table at " + hex(dir.rva) +
                       " lies inside the image (its sections end at " +
                       hex(static_cast<std::uint32_t>(imageEnd)) + ")");
    return;
  }

  // Where the two fields left out of the image hash lie.
  const std::uint32_t peOffset = le32(file, 0x3C);
  const std::uint64_t optional = std::uint64_t{peOffset} + 24;
  const bool pe32Plus = pe.info().optionalMagic == 0x20B;
  const std::uint64_t checksumAt = optional + 64;
  const std::uint64_t certEntryAt = optional + (pe32Plus ? 112 : 96) + 8 * kDirSecurity;
  if (certEntryAt + 8 > start) {
    ctx.report("", "the certificate table overlaps the headers");
    return;
  }

  // Every WIN_CERTIFICATE entry, each starting on an 8-byte boundary.
  bool sawSignature = false;
  std::uint64_t at = start;
  while (at < end) {
    if (end - at < 8) {
      ctx.report("", "the certificate table ends in a partial entry at " + std::to_string(at));
      return;
    }
    const std::uint32_t length = le32(file, at);
    const std::uint16_t revision = le16(file, at + 4), type = le16(file, at + 6);
    if (length < 8 || length > end - at) {
      ctx.report("", "the certificate entry at " + std::to_string(at) + " claims " +
                         std::to_string(length) + " bytes; " + std::to_string(end - at) +
                         " are left in the table");
      return;
    }
    if (revision != kCertRevision2 || type != kCertPkcsSignedData) {
      ctx.report("", "the certificate entry at " + std::to_string(at) + " has revision " +
                         hex(revision) + " and type " + hex(type) +
                         ", not an Authenticode signature (0x200, 2)");
    } else {
      sawSignature = true;
      const auto parsed = readIndirectData(file.subspan(at + 8, length - 8));
      if (const auto* why = std::get_if<std::string>(&parsed)) {
        ctx.report("", *why);
      } else {
        const Indirect& ind = std::get<Indirect>(parsed);
        if (!ind.algorithm) {
          ctx.report("", "the image digest uses an algorithm verify does not compute (" +
                             ind.algorithmName + ")");
        } else {
          const ByteSpan parts[] = {file.subspan(0, checksumAt),
                                    file.subspan(checksumAt + 4, certEntryAt - checksumAt - 4),
                                    file.subspan(certEntryAt + 8, start - certEntryAt - 8)};
          std::vector<std::uint8_t> digest;
          if (*ind.algorithm == Digest::Sha256) {
            Sha256 h = newSha256();
            for (ByteSpan p : parts) h.update(p);
            digest = h.finish();
          } else {
            Sha1 h = newSha1();
            for (ByteSpan p : parts) h.update(p);
            digest = h.finish();
          }
          if (!std::equal(digest.begin(), digest.end(), ind.digest.begin(), ind.digest.end()))
            ctx.report("", "the signature's " + ind.algorithmName + " image digest " +
                               hexString(ind.digest) + " is not this file's (" + hexString(digest) +
                               "): it signs other bytes than the module's");
        }
      }
    }
    at += (std::uint64_t{length} + 7) / 8 * 8;
  }
  if (!sawSignature) ctx.report("", "the certificate table holds no Authenticode signature");
}

}  // namespace skin
