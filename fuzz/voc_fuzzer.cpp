// Fuzz target: the whole run over one voice file made of the fuzzer's bytes,
// with the console on a redirected output in memory and the output file in
// a temporary directory. A run may end in any failure the program raises;
// it must never crash, hang, leak or step outside its memory.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/console.h"
#include "console/redirected_output.h"
#include "dos/dos_file_system.h"
#include "driver/run.h"
#include "failure/failure.h"
#include "scripted_keys.h"
#include "string_sink.h"

namespace {

const std::string& workDirectory() {
  static const std::string directory = [] {
    const char* base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/quentar-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quentar;
  const std::string& directory = workDirectory();
  {
    std::ofstream voice(directory + "/F.VOC", std::ios::binary | std::ios::trunc);
    voice.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  StringSink sink;
  RedirectedOutput output(sink);
  ScriptedKeys keys("k");
  Console console(output, keys);
  PosixHostFiles host;
  DosFileSystem fileSystem(host, directory, directory);
  WiredRun run(console, fileSystem);
  try {
    run.run("F.VOC");
  } catch (const Failure&) {
    // Any failure may end a run; what matters is how it got there.
  }
  run.files().closeAllFiles();
  std::filesystem::remove(directory + "/F.SDS");
  return 0;
}
