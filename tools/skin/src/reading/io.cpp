#include "skin/io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace skin {

namespace {

// Closes a descriptor on every way out.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string why(int err) {
  return std::strerror(err);
}

// Opens `path` for reading and says what it is; folders and missing files
// are InputErrors naming the path.
Fd openForReading(const std::filesystem::path& path, struct stat& st) {
  Fd f;
  f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (f.fd < 0) throw InputError(path.string() + ": cannot open: " + why(errno));
  if (::fstat(f.fd, &st) != 0) throw InputError(path.string() + ": cannot read: " + why(errno));
  if (S_ISDIR(st.st_mode)) throw InputError(path.string() + ": is a folder, not a file");
  return f;
}

// Reads everything from `fd` in large pieces, at most `limit` bytes.
Bytes readAll(int fd, const std::filesystem::path& path, std::uint64_t sizeHint,
              std::uint64_t limit) {
  Bytes out;
  out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(sizeHint, limit)) + 1);
  std::size_t have = 0;
  while (true) {
    if (have == out.size()) {
      if (out.size() > limit)
        throw FormatError(path.string() + ": larger than " + std::to_string(limit) +
                          " bytes, more than a module can be");
      out.resize(
          std::min<std::uint64_t>(std::max<std::size_t>(out.size() * 2, 1 << 16), limit + 1));
    }
    const ssize_t n = ::read(fd, out.data() + have, out.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw InputError(path.string() + ": read error: " + why(errno));
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have > limit)
    throw FormatError(path.string() + ": larger than " + std::to_string(limit) +
                      " bytes, more than a module can be");
  out.resize(have);
  return out;
}

// One code point decoded from `s` at `i`: its value and length, or
// (0xFFFFFFFF, 1) for a byte that does not start a well-formed sequence.
std::pair<char32_t, std::size_t> decode(std::string_view s, std::size_t i) {
  constexpr char32_t kBad = 0xFFFFFFFF;
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return {c, 1};
  std::size_t n;
  char32_t cp, min;
  if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return {kBad, 1};
  }
  if (i + n > s.size()) return {kBad, 1};
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return {kBad, 1};
    cp = (cp << 6) | (t & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return {kBad, 1};
  return {cp, n};
}

// Escapes the code points of `s` into `out` until `out` would pass `max`
// bytes; returns the number of code points in all of `s`.
std::size_t escapeInto(std::string& out, std::string_view s, std::size_t max) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) {
    auto [cp, n] = decode(s, i);
    if (out.size() < max) {
      if (cp == 0xFFFFFFFF) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(s[i]));
        out += buf;
      } else {
        appendEscaped(out, cp);
      }
    }
    i += n;
  }
  return count;
}

}  // namespace

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

FileBytes::FileBytes(Bytes owned) : owned_(std::move(owned)) {
  data_ = owned_.data();
  size_ = owned_.size();
}

FileBytes FileBytes::open(const std::filesystem::path& path, std::uint64_t limit) {
  struct stat st {};
  Fd f = openForReading(path, st);
  FileBytes out;
  if (S_ISREG(st.st_mode)) {
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > limit)
      throw FormatError(path.string() + ": " + std::to_string(size) + " bytes, larger than " +
                        std::to_string(limit) +
                        " (a module addresses its file with 32-bit offsets)");
    // A size of 0 may be a file made on reading (/proc): read it.
    void* p = size == 0 ? MAP_FAILED
                        : ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE,
                                 f.fd, 0);
    if (p != MAP_FAILED) {
      out.map_ = p;
      out.data_ = static_cast<const std::uint8_t*>(p);
      out.size_ = static_cast<std::size_t>(size);
      return out;
    }
  }
  // Not a regular file, or a file system that cannot map: read it once.
  return FileBytes(readAll(f.fd, path, S_ISREG(st.st_mode) ? st.st_size : 0, limit));
}

FileBytes::FileBytes(FileBytes&& o) noexcept
    : owned_(std::move(o.owned_)), map_(o.map_), data_(o.data_), size_(o.size_) {
  o.map_ = nullptr;
  o.data_ = nullptr;
  o.size_ = 0;
}

FileBytes& FileBytes::operator=(FileBytes&& o) noexcept {
  if (this != &o) {
    release();
    owned_ = std::move(o.owned_);
    map_ = o.map_;
    data_ = o.data_;
    size_ = o.size_;
    o.map_ = nullptr;
    o.data_ = nullptr;
    o.size_ = 0;
  }
  return *this;
}

FileBytes::~FileBytes() {
  release();
}

void FileBytes::release() noexcept {
  if (map_) ::munmap(map_, size_);
  map_ = nullptr;
  owned_.clear();
  data_ = nullptr;
  size_ = 0;
}

Bytes readFile(const std::filesystem::path& path) {
  struct stat st {};
  Fd f = openForReading(path, st);
  return readAll(f.fd, path, S_ISREG(st.st_mode) ? st.st_size : 0, kMaxModuleFileBytes);
}

void writeFileAtomic(const std::filesystem::path& path, const void* data, std::size_t size) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw InputError(tmp.string() + ": cannot create: " + std::strerror(errno));
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.flush();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(tmp, ignored);
      throw InputError(tmp.string() + ": write error");
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    throw InputError(path.string() + ": cannot replace: " + ec.message());
  }
}

std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void appendEscaped(std::string& out, char32_t cp) {
  char buf[12];
  if (cp < 0x20 || cp == 0x7F) {
    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(cp));
    out += buf;
  } else if ((cp >= 0x80 && cp < 0xA0) || (cp >= 0x202A && cp <= 0x202E) ||
             (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F ||
             (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) {
    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
    out += buf;
  } else {
    appendUtf8(out, cp);
  }
}

std::string escapeText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  escapeInto(out, utf8, static_cast<std::size_t>(-1));
  return out;
}

std::string displayText(std::string_view utf8, std::size_t max) {
  std::string out;
  const std::size_t count = escapeInto(out, utf8, max + 1);
  return shortenEscaped(std::move(out), count, max);
}

std::string shortenEscaped(std::string out, std::size_t count, std::size_t max) {
  if (out.size() <= max) return out;
  // Cut on a character boundary and not inside an escape.
  std::size_t cut = max;
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
  const std::size_t esc = out.rfind('\\', cut);
  if (esc != std::string::npos && cut - esc < 6) cut = esc;
  out.resize(cut);
  return out + "...(" + std::to_string(count) + " characters)";
}

}  // namespace skin
