#pragma once
// The dump being written over an older file in place, for the handler of a
// signal that ends the run: it cuts the file at the end of the bytes
// written, so that the older file's tail never stays behind a new start.
// The file table tells it what it holds and when it lets go; what it does
// is safe in a signal handler.

#include <atomic>
#include <cstdint>

#include "dos/host_files.h"

namespace quentar {

class DumpCut {
 public:
  explicit DumpCut(HostFiles& host) : host_(host) {}
  DumpCut(const DumpCut&) = delete;
  DumpCut& operator=(const DumpCut&) = delete;

  // `handle`, written over from its start on: nothing of it is the dump yet.
  void hold(int handle) {
    length_ = 0;
    handle_ = handle;
  }
  // The dump's bytes end at `length`: only ever told after they were written.
  void reach(std::int64_t length) { length_ = length; }
  void release() { handle_ = -1; }
  // Cuts the file held, if any, at the length reached.
  void cut() {
    const int handle = handle_;
    if (handle >= 0) host_.truncateFile(handle, length_);
  }
  // The same, for a handler given only a pointer.
  static void cutFor(void* dumpCut) { static_cast<DumpCut*>(dumpCut)->cut(); }

 private:
  static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::int64_t>::is_always_lock_free);
  HostFiles& host_;
  std::atomic<int> handle_{-1};
  std::atomic<std::int64_t> length_{0};
};

}  // namespace quentar
