#include "dos/name_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  for (int i = 0; i < 3; ++i)
    refs.push_back(text.add(std::string(NameText::kLongest, static_cast<char>('a' + i))));
  EXPECT_FAILURE(text.add(std::string(NameText::kLongest, 'd')), kOutOfMemory);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(text[refs[static_cast<std::size_t>(i)]],
              std::string(NameText::kLongest, static_cast<char>('a' + i)));
}

}  // namespace
}  // namespace quentar
