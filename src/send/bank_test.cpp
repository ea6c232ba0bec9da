/*
 * Runs numberBank over a table of file lists, with and without a first number, and compares both
 * the numbers and the exact wording of the problem. Refused runs expect an empty list.
 */
#include "send/bank.h"

#include <gtest/gtest.h>

namespace quentar::send {
namespace {

TEST(Bank, FilesAreNumberedBeforeAnyIsSent) {
  const std::vector<BankFile> quentarDumps = {{"BIRD.SDS", 0}, {"KICK.SDS", 0}, {"SINE.SDS", 0}};
  // The middle file has no number: it shows as 0 when headers decide, yet uses up 11 when counting
  // from 10.
  const std::vector<BankFile> own = {{"A.SDS", 4}, {"B.SDS", std::nullopt}, {"C.SDS", 9}};
  const struct {
    const char* what;
    std::vector<BankFile> files;
    std::optional<std::uint16_t> first;
    std::vector<std::uint16_t> numbers;
    const char* problem;
  } cases[] = {
      {"three of sample 0",
       quentarDumps,
       std::nullopt,
       {},
       "BIRD.SDS and KICK.SDS would both go to sample 0 (the second replacing the first): give --sample N to "
       "send "
       "them as N, N+1, ..."},
      {"three from 5", quentarDumps, 5, {5, 6, 7}, ""},
      {"one of them alone", {quentarDumps[0]}, std::nullopt, {0}, ""},
      {"each its own, a refused one between", own, std::nullopt, {4, 0, 9}, ""},
      {"a refused one keeps its place", own, 10, {10, 11, 12}, ""},
      {"the last at 16383", quentarDumps, 16381, {16381, 16382, 16383}, ""},
      {"past 16383", quentarDumps, 16382, {}, "--sample 16382 numbers the last of 3 files 16384, past 16383"},
  };
  // The trace names the failing case, since the cases share the same two expectations.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BankNumbers got = numberBank(c.files, c.first);
    EXPECT_EQ(got.problem, c.problem);
    EXPECT_EQ(got.numbers, c.numbers);
  }
}

}  // namespace
}  // namespace quentar::send
