#include "dos/page_vector.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace quentar {
namespace {

// Items survive growth from the heap onto pages and a shrink back.
TEST(PageVector, ItemsSurviveGrowingOntoPages) {
  PageVector<std::uint32_t> items;
  for (std::uint32_t i = 0; i < 100000; ++i) items.push_back(i * 7);  // 400 KB: on pages
  for (std::uint32_t i = 0; i < items.size(); ++i) ASSERT_EQ(items[i], i * 7);
  items.resize(10);
  items.shrink_to_fit();  // back to the heap
  for (std::uint32_t i = 0; i < items.size(); ++i) ASSERT_EQ(items[i], i * 7);
}

// A large buffer's pages go back to the system when it is freed: the
// address is no longer mapped.
TEST(PageVector, ALargeBufferGoesBackToTheSystem) {
  PageAllocator<char> allocator;
  const std::size_t bytes = 8 * 1024 * 1024;
  char* buffer = allocator.allocate(bytes);
  for (std::size_t i = 0; i < bytes; i += 4096) buffer[i] = 1;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident(bytes / page);
  ASSERT_EQ(::mincore(buffer, bytes, resident.data()), 0);
  allocator.deallocate(buffer, bytes);
  EXPECT_EQ(::mincore(buffer, bytes, resident.data()), -1);
  EXPECT_EQ(errno, ENOMEM);
}

}  // namespace
}  // namespace quentar
