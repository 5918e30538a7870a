// Arrays that draw their memory from one arena freed at once: the standard library's
// monotonic resource where it has <memory_resource>, else a small arena of the same
// behaviour (blocks growing by doubling, nothing given back before the end).
#pragma once

#if __has_include(<memory_resource>)
#include <memory_resource>

namespace arena {
using std::pmr::memory_resource;
using std::pmr::monotonic_buffer_resource;
template <typename T>
using vector = std::pmr::vector<T>;
}  // namespace arena

#else
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace arena {

class memory_resource {
 public:
  virtual ~memory_resource() = default;
  void* allocate(size_t bytes, size_t alignment) { return do_allocate(bytes, alignment); }
  // A vector that outgrows its buffer leaves the old one unused in the arena until the end, so
  // reserve where the size is known.
  void deallocate(void*, size_t, size_t) {}  // freed with the whole arena

 private:
  virtual void* do_allocate(size_t bytes, size_t alignment) = 0;
};

class monotonic_buffer_resource final : public memory_resource {
 public:
  explicit monotonic_buffer_resource(size_t initialBytes) : nextBytes(initialBytes > 0 ? initialBytes : 1024) {}
  monotonic_buffer_resource() : monotonic_buffer_resource(1024) {}
  monotonic_buffer_resource(const monotonic_buffer_resource&) = delete;
  monotonic_buffer_resource& operator=(const monotonic_buffer_resource&) = delete;
  ~monotonic_buffer_resource() override {
    while (head != nullptr) {
      // The link lies inside the block itself, so it is read before the block is freed.
      Block* next = head->next;
      ::operator delete(head);
      head = next;
    }
  }

 private:
  struct Block {
    Block* next;
  };

  // Carves from the current block while the request fits after padding, else starts a new block
  // and abandons the old one's tail. With 8-byte pointers, a first request for 100 bytes aligned
  // to 8 needs 116, takes a 1024-byte block, leaves 916 and sets the next block to 2048.
  void* do_allocate(size_t bytes, size_t alignment) override {
    void* at = cursor;
    size_t room = left;
    if (cursor == nullptr || std::align(alignment, bytes, at, room) == nullptr) {
      // Counts the header and the worst padding, so the align below cannot fail in the new block.
      const size_t need = bytes + alignment + sizeof(Block);
      while (nextBytes < need) nextBytes *= 2;
      auto* block = static_cast<Block*>(::operator new(nextBytes));
      block->next = head;
      head = block;
      at = block + 1;
      room = nextBytes - sizeof(Block);
      nextBytes *= 2;
      std::align(alignment, bytes, at, room);
    }
    cursor = static_cast<char*>(at) + bytes;
    left = room - bytes;
    return at;
  }

  Block* head = nullptr;
  void* cursor = nullptr;
  size_t left = 0;
  // Size of the next block, header included; never zero, or the doubling would not end.
  size_t nextBytes;
};

template <typename T>
class polymorphic_allocator {
 public:
  using value_type = T;
  polymorphic_allocator(memory_resource* resource) : resource(resource) {}  // NOLINT: converts as the standard's
  template <typename U>
  polymorphic_allocator(const polymorphic_allocator<U>& other) : resource(other.Resource()) {}
  T* allocate(size_t n) { return static_cast<T*>(resource->allocate(n * sizeof(T), alignof(T))); }
  void deallocate(T* p, size_t n) { resource->deallocate(p, n * sizeof(T), alignof(T)); }
  memory_resource* Resource() const { return resource; }
  template <typename U>
  bool operator==(const polymorphic_allocator<U>& other) const {
    return resource == other.Resource();
  }

 private:
  // Not owned: the arena must outlive its vectors.
  memory_resource* resource;
};

// The allocator has no default constructor, so a vector must be given its arena here; the standard
// one would quietly use the default resource instead.
template <typename T>
using vector = std::vector<T, polymorphic_allocator<T> >;

}  // namespace arena
#endif
