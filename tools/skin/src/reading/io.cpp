#include "skin/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace skin {

namespace {

// Closes a descriptor on every way out.
struct Fd {
  int fd = -1;
  Fd() = default;
  Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string why(int err) {
  return std::strerror(err);
}

const char* kindOf(mode_t mode) {
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Opens `path` for reading. Only a regular file is read: a folder or a
// missing file is an InputError, a device, pipe or socket a FormatError,
// each naming the path, and said at once: the open does not wait for a
// pipe's writer (O_NONBLOCK) and nothing is read before the check.
Fd openRegular(const std::filesystem::path& path, struct stat& st) {
  Fd f;
  f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (f.fd < 0) {
    const int err = errno;
    // A socket cannot be opened at all: say what it is rather than ENXIO.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
      throw FormatError(path.string() + ": is " + kindOf(st.st_mode) +
                        ", not a file; a module is a regular file");
    throw InputError(path.string() + ": cannot open: " + why(err));
  }
  if (::fstat(f.fd, &st) != 0) throw InputError(path.string() + ": cannot read: " + why(errno));
  if (S_ISDIR(st.st_mode)) throw InputError(path.string() + ": is a folder, not a file");
  if (!S_ISREG(st.st_mode))
    throw FormatError(path.string() + ": is " + kindOf(st.st_mode) +
                      ", not a file; a module is a regular file");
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

}  // namespace

FileBytes::FileBytes(Bytes owned) : owned_(std::move(owned)) {
  data_ = owned_.data();
  size_ = owned_.size();
}

FileBytes FileBytes::open(const std::filesystem::path& path, std::uint64_t limit) {
  struct stat st {};
  Fd f = openRegular(path, st);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > limit)
    throw FormatError(path.string() + ": " + std::to_string(size) + " bytes, larger than " +
                      std::to_string(limit) + " (a module addresses its file with 32-bit offsets)");
  // Read once into memory that is ours: a file that is overwritten, grows or
  // shrinks from here on changes nothing we hold. (A size of 0 may be a file
  // made on reading, as in /proc: readAll reads to the end either way.)
  return FileBytes(readAll(f.fd, path, size, limit));
}

FileBytes::FileBytes(FileBytes&& o) noexcept
    : owned_(std::move(o.owned_)), data_(o.data_), size_(o.size_) {
  o.data_ = nullptr;
  o.size_ = 0;
}

FileBytes& FileBytes::operator=(FileBytes&& o) noexcept {
  if (this != &o) {
    release();
    owned_ = std::move(o.owned_);
    data_ = o.data_;
    size_ = o.size_;
    o.data_ = nullptr;
    o.size_ = 0;
  }
  return *this;
}

FileBytes::~FileBytes() {
  release();
}

void FileBytes::release() noexcept {
  owned_.clear();
  data_ = nullptr;
  size_ = 0;
}

Bytes readFile(const std::filesystem::path& path) {
  struct stat st {};
  Fd f = openRegular(path, st);
  return readAll(f.fd, path, static_cast<std::uint64_t>(st.st_size), kMaxModuleFileBytes);
}

namespace {

// Creates a new file beside `path` under a name no one can have chosen
// before us ("out.rc.tmp-1234-5-9f3a61c2b0d4e7a8"), never through a link:
// O_EXCL refuses any name that exists, a link planted there included.
Fd createTemporary(const std::filesystem::path& path, std::filesystem::path& tmp) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u-%016llx", static_cast<long>(::getpid()),
                  counter.fetch_add(1), static_cast<unsigned long long>(random()));
    tmp = path;
    tmp += suffix;
    Fd f;
    f.fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (f.fd >= 0) return f;
    if (errno != EEXIST) throw InputError(tmp.string() + ": cannot create: " + why(errno));
  }
  throw InputError(path.string() + ": cannot create a temporary file beside it");
}

}  // namespace

void writeFileAtomic(const std::filesystem::path& path, const void* data, std::size_t size) {
  std::filesystem::path tmp;
  Fd f = createTemporary(path, tmp);
  auto fail = [&](const std::string& what) {
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    throw InputError(what);
  };
  const auto* p = static_cast<const char*>(data);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(f.fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(tmp.string() + ": write error: " + why(n < 0 ? errno : EIO));
    done += static_cast<std::size_t>(n);
  }
  const int fd = f.fd;
  f.fd = -1;
  if (::close(fd) != 0) fail(tmp.string() + ": write error: " + why(errno));
  // rename replaces `path` itself, a link standing there included, and
  // never writes through it.
  if (::rename(tmp.c_str(), path.c_str()) != 0)
    fail(path.string() + ": cannot replace: " + why(errno));
}

}  // namespace skin
