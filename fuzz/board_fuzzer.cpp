// A whole run over a fuzzed board: the input is cut into the command tail,
// FILEDIR.SL2, two catalogues, the header file and a list file.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"

namespace {

using namespace vortel;

// The same board and tail rendered as a document: whatever the run met,
// a document that was begun is ended, and it says it is complete exactly
// when the text listing was.
void CheckDocument(const fixtures::MemoryFileSystem& board, const std::string& tail,
                   ListingFormat format, const fuzz::RunOutcome& text) {
  fixtures::MemoryFileSystem files = board;
  platform::FixedClock clock(fixtures::FixedTestMoment());
  fixtures::CaptureConsole console;
  int exitCode = 0;
  std::string output;
  {
    RunContext ctx(platform::Host{files, clock, console});
    ctx.commandTail = tail;
    ctx.format = format;
    ctx.web.siteFolder = "site";
    ctx.web.pageSize = 2;  // many pages from a small board
    exitCode = RunProgram(ctx);
    output = ctx.options.outputFileName;
  }
  if (files.OpenHandles() != 0)
    fuzz::Broken("a document's files are closed", std::to_string(files.OpenHandles()));
  // A site refuses a "*" file beside it, and says so.
  if (format == ListingFormat::Site && !output.empty()) {
    if (exitCode != 1) fuzz::Broken("a site with a * file is refused", std::to_string(exitCode));
    return;
  }
  if (exitCode != text.exitCode) {
    fuzz::Broken("a document ends as the text listing does",
                 std::to_string(exitCode) + " against " + std::to_string(text.exitCode));
  }
  const std::string index = "site/index.html";
  const std::string doc = format == ListingFormat::Site
                              ? (files.Has(index) ? files.Contents(index) : "")
                          : output.empty() ? files.standardOutput
                                           : (files.Has(output) ? files.Contents(output) : "");
  if (doc.empty()) return;  // the run stopped before the listing was opened
  auto endsWith = [&doc](std::string_view end) {
    return doc.size() >= end.size() && doc.compare(doc.size() - end.size(), end.size(), end) == 0;
  };
  bool ended = false;
  bool complete = false;
  switch (format) {
    case ListingFormat::Json:
      ended = endsWith("}\n");
      complete = endsWith("\"complete\": true\n}\n");
      break;
    case ListingFormat::JsonLines: {
      const std::size_t last = doc.rfind('\n', doc.size() - 2);
      const std::string_view line =
          std::string_view(doc).substr(last == std::string::npos ? 0 : last + 1);
      ended = line.rfind("{\"type\": \"end\", ", 0) == 0 && endsWith("}\n");
      complete = endsWith("\"complete\": true}\n");
      break;
    }
    case ListingFormat::Html:
    case ListingFormat::Site:
      ended = endsWith("</html>\n");
      complete = ended && doc.find("<div class=\"incomplete\"") == std::string::npos;
      break;
    default:
      return;
  }
  if (!ended)
    fuzz::Broken("a document begun is ended", doc.substr(doc.size() > 400 ? doc.size() - 400 : 0));
  if (complete != (text.exitCode == 0))
    fuzz::Broken("a document is complete when the listing is", doc.substr(0, 400));
}

// The document on standard output of a run over the mapped board, the
// console and the exit code after it.
std::string Document(const fixtures::MemoryFileSystem& board, const std::string& tail,
                     ListingFormat format, const platform::WalkThreads& walk) {
  fixtures::MemoryFileSystem files = board;
  files.mappings = true;
  platform::FixedClock clock(fixtures::FixedTestMoment());
  fixtures::CaptureConsole console;
  int exitCode = 0;
  {
    RunContext ctx(platform::Host{files, clock, console, walk});
    ctx.commandTail = tail;
    ctx.format = format;
    exitCode = RunProgram(ctx);
  }
  return files.standardOutput + "\n--- " + console.console + console.report +
         std::to_string(exitCode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts =
      fuzz::SplitFrames({reinterpret_cast<const char*>(data), size});
  fixtures::MemoryFileSystem files;
  for (std::size_t i = 1; i < parts.size() && i <= std::size(fuzz::kBoardFileNames); ++i) {
    files.AddFile(fuzz::kBoardFileNames[i - 1], parts[i]);
  }
  // DOS hands over at most 127 characters, after the blank behind the name.
  const std::string tail = CutText(" " + parts[0], 127);
  // Catalogues read block by block and mapped whole give the same run.
  // The board as given, before a run writes its listing into it.
  const fixtures::MemoryFileSystem board = files;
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
  // Long areas listed in pieces on threads (every catalogue cut, into
  // pieces of a record) give the same run too, as text and as documents.
  constexpr platform::WalkThreads kInPieces{.workers = 2, .from = 1, .pieceRecords = 1};
  fixtures::MemoryFileSystem cut = board;
  cut.mappings = true;
  const fuzz::RunOutcome inPieces = fuzz::RunBoard(cut, nullptr, tail, kInPieces);
  if (viaMapping.exitCode != inPieces.exitCode || viaMapping.listing != inPieces.listing ||
      viaMapping.console != inPieces.console || viaMapping.report != inPieces.report) {
    fuzz::Broken("a board listed in pieces lists as in one walk",
                 viaMapping.report + " / " + inPieces.report + "\n" +
                     viaMapping.listing.substr(0, 1000) + "\n---\n" +
                     inPieces.listing.substr(0, 1000));
  }
  // --keep-going lists the same areas in the same order up to the first
  // stop, and ends with that stop's code; a run without a stop is the same.
  fixtures::MemoryFileSystem going = board;
  const fuzz::RunOutcome keptGoing = fuzz::RunBoard(going, nullptr, tail, {}, true);
  if (keptGoing.exitCode != read.exitCode) {
    fuzz::Broken("--keep-going ends with the first stop's code",
                 std::to_string(keptGoing.exitCode) + " against " + std::to_string(read.exitCode));
  }
  if (read.exitCode == 0 ? keptGoing.listing != read.listing
                         : keptGoing.listing.compare(0, read.listing.size(), read.listing) != 0) {
    fuzz::Broken("--keep-going lists as without it up to the first stop",
                 read.listing.substr(0, 1000) + "\n---\n" + keptGoing.listing.substr(0, 1000));
  }
  if (keptGoing.console.find("could not be read and w") != std::string::npos &&
      keptGoing.listing.find("\xCD\xCD\x10 Listing contains ") == std::string::npos) {
    fuzz::Broken("--keep-going that passed over areas still ends the listing",
                 keptGoing.listing.substr(0, 1000));
  }
  for (const ListingFormat format : {ListingFormat::Json, ListingFormat::Html}) {
    const std::string one = Document(board, tail, format, {});
    const std::string pieces = Document(board, tail, format, kInPieces);
    if (one != pieces) {
      fuzz::Broken("a document listed in pieces is the one walk's",
                   one.substr(0, 1000) + "\n---\n" + pieces.substr(0, 1000));
    }
  }
  for (const ListingFormat format :
       {ListingFormat::Json, ListingFormat::JsonLines, ListingFormat::Html, ListingFormat::Site}) {
    CheckDocument(board, tail, format, read);
  }
  return 0;
}
