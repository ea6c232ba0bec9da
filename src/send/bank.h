#pragma once
// The sample numbers of the files of one run, decided before the first
// byte goes out: with --sample N the files are numbered N, N+1, ... in the
// order given; without it each goes to the number its header names, and
// two that name the same number (every batch of QUENTAR's dumps says
// sample 0) refuse the run, since each would replace the one before on the
// sampler.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quentar::send {

struct BankFile {
  std::string name;
  std::optional<std::uint16_t> sample;  // its header's; nullopt for a file refused
};

struct BankNumbers {
  std::vector<std::uint16_t> numbers;  // one a file, in order (a refused file's is unused)
  std::string problem;  // why the run cannot go, where it cannot
};

BankNumbers numberBank(const std::vector<BankFile>& files, std::optional<std::uint16_t> first);

}  // namespace quentar::send
