#pragma once
// Where console bytes finally go: a file descriptor, or memory in tests.

#include <string>
#include <string_view>

namespace quentar {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of `bytes`; a sink that cannot take them drops them.
  virtual void write(std::string_view bytes) = 0;
};

class FdSink : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override;

 private:
  int fd_;
};

class StringSink : public ByteSink {
 public:
  void write(std::string_view bytes) override { bytes_ += bytes; }
  const std::string& bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }

 private:
  std::string bytes_;
};

}  // namespace quentar
