// The command line alone, over a fixed board: the arguments are the input
// cut at NUL bytes. Besides the whole run, the option parser and the
// parameter split are held to their own promises.
#include <cstddef>
#include <cstdint>

#include "fixtures/sl2_writer.h"
#include "fuzz_support.h"
#include "run/long_options.h"

namespace {

using namespace vortel;

// Each catalogue is stored under its area's path and name plus .SL2, so LONGNAME with the path
// SUB/ is SUB/LONGNAME.SL2, which has no records. DIR is a folder, so an argument such as *DIR can
// name something that is not a file.
fixtures::MemoryFileSystem MakeBoard() {
  fixtures::MemoryFileSystem files;
  files.AddFile(
      "FILEDIR.SL2",
      fixtures::MakeDirectoryCatalogue(
          {{"A", "", "Area A", 0}, {"B", "", "Area B", 10}, {"LONGNAME", "SUB/", "Nested", 300}})
          .Bytes());
  files.AddFile("A.SL2", fixtures::MakeFileCatalogue(
                             {{"ONE.ZIP", "First file", 1600, 92, 6, 5, "extended one", "and two"},
                              {"TWO.ARJ", "Second", 8, 26, 12, 20}})
                             .Bytes());
  files.AddFile("B.SL2",
                fixtures::MakeFileCatalogue({{"THREE.TXT", "Third", 1, 99, 1, 1}}).Bytes());
  files.AddFile("SUB/LONGNAME.SL2", fixtures::MakeFileCatalogue({}).Bytes());
  files.AddFile("VORTEL.HDR", "Welcome\r\nto the board\r\n");
  files.AddFile("L.TXT", "B\r\nA\r\n");
  files.AddFolder("DIR");
  return files;
}

void CheckParameters(const std::string& tail) {
  const std::vector<std::string> parameters = platform::SplitParameters(tail);
  for (const std::string& p : parameters) {
    if (p.empty()) fuzz::Broken("no parameter is empty", tail);
    for (char c : p) {
      // The cast matters where char is signed: byte 0x80 would be -128 there and count as a blank.
      if (static_cast<unsigned char>(c) <= 32) fuzz::Broken("parameters hold no blanks", tail);
    }
  }
  ListingOptions options;
  // The parser's result is not looked at: whatever it made of the line, the options it leaves
  // behind must keep the promises below.
  ParseCommandLine(parameters, options);
  for (const std::string* text : {&options.maxAccessText, &options.searchText,
                                  &options.headerFileName, &options.outputFileName}) {
    if (text->size() > kMaxTextLength) fuzz::Broken("option texts fit 255", *text);
  }
  if ((options.lastMonth || options.lastWeek) && !options.byDate) {
    fuzz::Broken("a date window comes with the date mode", tail);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fixtures::MemoryFileSystem board = MakeBoard();
  // One empty argument to start with gives back() an element to fill, and n NUL bytes make n + 1
  // arguments: "+A", NUL, "+B" gives two, and a NUL at the end leaves an empty last one.
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back().push_back(static_cast<char>(data[i]));
    }
  }
  // Empty input means no arguments at all, not one empty argument.
  if (size == 0) arguments.clear();
  // The board is built once and each input runs on a copy, so a listing file written by one run is
  // not there for the next.
  fixtures::MemoryFileSystem files = board;
  const fuzz::RunOutcome r = fuzz::RunBoard(files, &arguments, {});
  // The DOS command line is what the host's options leave of the arguments.
  std::vector<std::string> dosArguments;
  const LongOptions longOptions = TakeLongOptions(arguments, dosArguments);
  std::string tail;
  if (longOptions.error.ok() && platform::BuildCommandTail(dosArguments, tail)) {
    CheckParameters(tail);
    // Exit code 0 with neither the title on the console nor a report means the question mark was
    // passed over.
    if (tail.find('?') != std::string::npos && r.exitCode == 0 &&
        r.console.find("VORTEL - Searchlight File Directory Listing Utility.") ==
            std::string::npos &&
        r.report.empty()) {
      fuzz::Broken("a \"?\" shows the help screen", tail);
    }
  }
  return 0;
}
