#pragma once
// A received dump on its way to its file: written under a temporary name in
// the target directory as it comes, and renamed into place only when it is
// complete (or kept incomplete where asked); an existing file of the name
// is replaced only then, and only where allowed.

#include <string>

#include "receive/dump_disk.h"
#include "receive/receiver.h"

namespace quentar::receive {

class DumpWriter : public DumpSink {
 public:
  // `name` in the directory `disk` has open; `replace`: --force.
  DumpWriter(DumpDisk& disk, std::string name, bool replace)
      : disk_(disk), name_(std::move(name)), replace_(replace) {}
  ~DumpWriter() override { abandon(); }
  DumpWriter(const DumpWriter&) = delete;
  DumpWriter& operator=(const DumpWriter&) = delete;

  int begin(const Header& header) override;
  int append(const Packet& packet) override;
  int appendMessage(std::span<const std::uint8_t> message) override;
  int complete() override;
  int keepPartial(const Header& header) override;
  void abandon() override;

 private:
  DumpDisk& disk_;
  std::string name_;
  bool replace_;
  std::string temporary_;
  int fd_ = -1;
  bool placed_ = false;
};

}  // namespace quentar::receive
