// Bounded little-endian reads from an untrusted buffer: every read is
// checked and a read outside the buffer is a FormatError naming what was
// being read and where.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "skin/io.h"

namespace skin {

class Reader {
 public:
  Reader(std::span<const std::uint8_t> data, std::string what)
      : data_(data), what_(std::move(what)) {}

  std::size_t size() const { return data_.size(); }

  void need(std::size_t at, std::size_t n, const char* item) const {
    if (!fits(at, n)) throw FormatError(outside(at, n, item));
  }
  // need() without the throw: whether the range lies inside, and the
  // message when it does not.
  bool fits(std::size_t at, std::size_t n) const {
    return at <= data_.size() && n <= data_.size() - at;
  }
  std::string outside(std::size_t at, std::size_t n, const char* item) const {
    return std::string(item) + " (" + std::to_string(n) + " bytes at offset " + hex(at) +
           ") lies outside the " + std::to_string(data_.size()) + "-byte " + what_;
  }
  std::uint8_t u8(std::size_t at, const char* item = "byte") const {
    need(at, 1, item);
    return data_[at];
  }
  std::uint16_t u16(std::size_t at, const char* item = "field") const {
    need(at, 2, item);
    return static_cast<std::uint16_t>(data_[at] | (data_[at + 1] << 8));
  }
  std::uint32_t u32(std::size_t at, const char* item = "field") const {
    need(at, 4, item);
    return static_cast<std::uint32_t>(data_[at]) |
           (static_cast<std::uint32_t>(data_[at + 1]) << 8) |
           (static_cast<std::uint32_t>(data_[at + 2]) << 16) |
           (static_cast<std::uint32_t>(data_[at + 3]) << 24);
  }
  std::uint64_t u64(std::size_t at, const char* item = "field") const {
    need(at, 8, item);
    return u32(at) | (static_cast<std::uint64_t>(u32(at + 4)) << 32);
  }
  std::span<const std::uint8_t> span(std::size_t at, std::size_t n, const char* item) const {
    need(at, n, item);
    return data_.subspan(at, n);
  }

 private:
  std::span<const std::uint8_t> data_;
  std::string what_;
};

}  // namespace skin
