#pragma once
// MSZip, the packing of "tzip" and "bzip" .x files: after the 16-byte header a
// 32-bit size of the unpacked file (header included), then blocks of
//   16-bit unpacked size, 16-bit packed size, "CK", raw deflate data,
// where each block's deflate stream may refer back into the previous 32 KB of
// unpacked output.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

// Leaves new elements uninitialised: the unpacked buffer is written in full, so
// clearing megabytes of it first would only cost time.
template <typename T>
struct UnclearedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnclearedAllocator<U>;
  };
  UnclearedAllocator() = default;
  template <typename U>
  UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using UnpackedBytes = std::vector<uint8_t, UnclearedAllocator<uint8_t>>;

// Unpacks the bytes that follow the file header. Fails on a truncated or
// corrupt stream, or one that unpacks to more than its stated size.
bool InflateMsZip(const uint8_t* data, size_t size, UnpackedBytes* out, std::string* reason);
