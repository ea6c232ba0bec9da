#pragma once
// Console bytes kept in memory, for tests.

#include <string>
#include <string_view>

#include "terminal/byte_sink.h"

namespace quentar {

class StringSink : public ByteSink {
 public:
  void write(std::string_view bytes) override { bytes_ += bytes; }
  const std::string& bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }

 private:
  std::string bytes_;
};

}  // namespace quentar
