#pragma once
// Keys given in advance, for tests: each poll takes the next; used up when
// empty if `endsInput`, else no key waiting.

#include <optional>
#include <string>

#include "terminal/key_source.h"

namespace quentar {

class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(std::string keys, bool endsInput = false)
      : keys_(std::move(keys)), endsInput_(endsInput) {}
  std::optional<std::string> poll() override {
    if (keys_.empty()) return endsInput_ ? std::nullopt : std::optional<std::string>(std::string());
    std::string key(1, keys_.front());
    keys_.erase(0, 1);
    return key;
  }

 private:
  std::string keys_;
  bool endsInput_;
};

}  // namespace quentar
