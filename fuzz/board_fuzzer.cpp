// A whole run over a fuzzed board: the input is cut into the command tail,
// FILEDIR.SL2, two catalogues, the header file and a list file.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vortel;
  const std::vector<std::string> parts =
      fuzz::SplitFrames({reinterpret_cast<const char*>(data), size});
  fixtures::MemoryFileSystem files;
  for (std::size_t i = 1; i < parts.size() && i <= std::size(fuzz::kBoardFileNames); ++i) {
    files.AddFile(fuzz::kBoardFileNames[i - 1], parts[i]);
  }
  // DOS hands over at most 127 characters, after the blank behind the name.
  const std::string tail = CutText(" " + parts[0], 127);
  // Catalogues read block by block and mapped whole give the same run.
  fixtures::MemoryFileSystem mapped = files;
  mapped.mappings = true;
  const fuzz::RunOutcome read = fuzz::RunBoard(files, nullptr, tail);
  const fuzz::RunOutcome viaMapping = fuzz::RunBoard(mapped, nullptr, tail);
  if (read.exitCode != viaMapping.exitCode || read.listing != viaMapping.listing ||
      read.console != viaMapping.console || read.report != viaMapping.report) {
    fuzz::Broken("a mapped catalogue lists as a read one",
                 read.report + " / " + viaMapping.report + "\n" + read.listing.substr(0, 1000) +
                     "\n---\n" + viaMapping.listing.substr(0, 1000));
  }
  return 0;
}
