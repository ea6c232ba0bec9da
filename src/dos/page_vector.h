#pragma once
// Vectors whose large buffers come straight from the system's pages and go
// back to it when freed: the large tables of a directory's naming live for
// one naming, and a heap would keep their pages resident after it.

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <vector>

namespace quentar {

template <class T>
class PageAllocator {
 public:
  using value_type = T;
  // Below this many bytes, the heap serves.
  static constexpr std::size_t kFromPages = 64 * 1024;

  PageAllocator() = default;
  template <class U>
  explicit PageAllocator(const PageAllocator<U>&) {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kFromPages) return static_cast<T*>(::operator new(bytes));
    void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(pages);
  }
  void deallocate(T* p, std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kFromPages) {
      ::operator delete(p);
    } else {
      ::munmap(p, bytes);
    }
  }
  friend bool operator==(const PageAllocator&, const PageAllocator&) { return true; }
};

template <class T>
using PageVector = std::vector<T, PageAllocator<T>>;

}  // namespace quentar
