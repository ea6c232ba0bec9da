#include "dos/index_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quentar {
namespace {

// Every item is found through collisions and growth, and an item that was
// never added is not: hashes here collide by the hundred.
// So are they where positions outgrow the hash bits kept in the slots (at
// 100 here, in the middle of the items, or before the first).
TEST(IndexTable, FindsEveryItemThroughCollisionsAndGrowth) {
  for (const auto& [reserved, tagged] :
       {std::pair{std::size_t{0}, 0x00FFFFFEu}, std::pair{std::size_t{1000}, 0x00FFFFFEu},
        std::pair{std::size_t{0}, 100u}, std::pair{std::size_t{1000}, 500u}, std::pair{std::size_t{0}, 0u}}) {
    SCOPED_TRACE(tagged);
    std::vector<std::string> items;
    const auto hashOf = [&](std::uint32_t i) { return std::hash<std::string>()(items[i]) % 7; };
    IndexTable table(tagged);
    table.reserve(reserved);
    for (int i = 0; i < 1000; ++i) {
      items.push_back("item " + std::to_string(i));
      table.insert(static_cast<std::uint32_t>(items.size() - 1),
                   hashOf(static_cast<std::uint32_t>(items.size() - 1)), hashOf);
    }
    EXPECT_EQ(table.size(), 1000u);
    for (std::uint32_t i = 0; i < items.size(); ++i) {
      const auto found = table.find(hashOf(i), [&](std::uint32_t k) { return items[k] == items[i]; });
      ASSERT_TRUE(found) << i;
      EXPECT_EQ(*found, i);
    }
    const std::string missing = "item 1000";
    EXPECT_FALSE(table.find(std::hash<std::string>()(missing) % 7,
                            [&](std::uint32_t k) { return items[k] == missing; }));
  }
  EXPECT_FALSE(IndexTable().find(0, [](std::uint32_t) { return true; }));
}

}  // namespace
}  // namespace quentar
