#include "dos/name_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/chunked_vector.h"
#include "failure_matchers.h"

namespace quentar {
namespace {

// Names of every size, across the blocks' ends, come back as they went in
// and stay where they are while more are added.
TEST(NameText, NamesStayWhereTheyWereAdded) {
  NameText text;
  std::vector<std::string> names;
  std::vector<NameRef> refs;
  for (std::size_t i = 0; i < 3000; ++i) {
    names.push_back(std::string(i % 300, static_cast<char>('a' + i % 26)) + std::to_string(i));
    refs.push_back(text.add(names.back()));
  }
  names.push_back("");
  refs.push_back(text.add(""));
  names.push_back(std::string(NameText::kLongest, 'x'));
  refs.push_back(text.add(names.back()));
  names.push_back("after the longest");
  refs.push_back(text.add(names.back()));
  for (std::size_t i = 0; i < names.size(); ++i) ASSERT_EQ(text[refs[i]], names[i]) << i;
}

// Past what a reference can number, the run fails loudly, never finding
// another name in its place.
TEST(NameText, PastItsLimitsTheRunFails) {
  NameText text(3);
  EXPECT_FAILURE(text.add(std::string(NameText::kLongest + 1, 'x')), kOutOfMemory);
  std::vector<NameRef> refs;
  for (int i = 0; i < 3; ++i) refs.push_back(text.add(std::string(NameText::kLongest, static_cast<char>('a' + i))));
  EXPECT_FAILURE(text.add(std::string(NameText::kLongest, 'd')), kOutOfMemory);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(text[refs[static_cast<std::size_t>(i)]], std::string(NameText::kLongest, static_cast<char>('a' + i)));
}

TEST(ChunkedVector, ItemsAcrossChunks) {
  ChunkedVector<int, 3> items;  // chunks of eight
  for (int i = 0; i < 100; ++i) items.push_back(i * 3);
  const int* first = &items[0];
  for (int i = 100; i < 200; ++i) items.push_back(i * 3);
  EXPECT_EQ(first, &items[0]);  // never moved
  ASSERT_EQ(items.size(), 200u);
  for (std::size_t i = 0; i < items.size(); ++i) ASSERT_EQ(items[i], static_cast<int>(i) * 3);
  EXPECT_EQ(items.back(), 597);
}

}  // namespace
}  // namespace quentar
