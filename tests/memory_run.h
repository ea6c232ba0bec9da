#pragma once
// The pieces of a run held in memory, for tests that build one part of the
// program: a console whose redirected output is kept, and files on a host
// held in memory whose drive C: and current directory are /d.

#include "console/console.h"
#include "console/redirected_output.h"
#include "dos/dos_file_system.h"
#include "files/file_table.h"
#include "memory_host_files.h"
#include "scripted_keys.h"
#include "string_sink.h"
#include "terminal/byte_sink.h"
#include "terminal/key_source.h"

namespace quentar::testing {

struct MemoryConsole {
  explicit MemoryConsole(std::string typed = "", bool endsInput = false)
      : keys(std::move(typed), endsInput) {}

  // What the console printed so far, flushed.
  std::string bytes() {
    console.flush();
    return sink.bytes();
  }

  StringSink sink;
  RedirectedOutput output{sink};
  ScriptedKeys keys;
  Console console{output, keys};
};

struct MemoryDisk {
  MemoryDisk() { host.addDirectory("/d"); }

  MemoryHostFiles host;
  DosFileSystem view{host, "/d", "/d"};
  FileTable files{view};
};

}  // namespace quentar::testing
