#pragma once
// FNV-1a, 64 bits, over the bytes of values: the same result on every build, so tests
// can write a hash down.
#include <cstddef>
#include <cstdint>

class Fnv1a {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  }
  template <typename T>
  void Value(const T& value) {
    Bytes(&value, sizeof value);
  }
  uint64_t Get() const { return hash; }

 private:
  uint64_t hash = 0xcbf29ce484222325ull;
};
