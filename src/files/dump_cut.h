#pragma once
// The dump being written over an older file in place, for the handler of a
// signal that ends the run: it cuts the file at the end of the bytes
// written, so that the older file's tail never stays behind a new start.
// The file table tells it what it holds and when it lets go; what it does
// is safe in a signal handler. The handlers that call it are set when the
// first file is held, so that a run that writes over no file (a listing,
// new dumps only) sets none for it.

#include <atomic>
#include <cstdint>
#include <utility>

#include "dos/host_files.h"

namespace quentar {

class DumpCut {
 public:
  explicit DumpCut(HostFiles& host) : host_(host) {}
  DumpCut(const DumpCut&) = delete;
  DumpCut& operator=(const DumpCut&) = delete;

  // What sets the handlers that call `cut`: run once, before the first
  // file is held. A signal that comes meanwhile finds nothing written yet.
  struct Arming {
    void (*run)(void* context) = nullptr;
    void* context = nullptr;
  };
  void armWith(Arming arming) { arming_ = arming; }

  // `handle`, written over from its start on: nothing of it is the dump yet.
  void hold(int handle) {
    if (arming_.run) {
      const Arming arming = std::exchange(arming_, {});
      arming.run(arming.context);
    }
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
  Arming arming_;
  std::atomic<int> handle_{-1};
  std::atomic<std::int64_t> length_{0};
};

}  // namespace quentar
