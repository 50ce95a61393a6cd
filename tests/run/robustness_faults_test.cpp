// I/O faults injected through the host layer, the way SQLite tests its own
// I/O: for a few boards, the k-th file operation of each kind fails, once or
// for ever, for every k up to the count of a clean run. Each run must end as
// the rules give for the operation that failed, and never exit 0 without a
// complete listing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fixtures/expected_console.h"
#include "fixtures/memory_host.h"
#include "fixtures/sl2_writer.h"
#include "run/run_context.h"
#include "support/settings.h"
#include "support/text.h"

namespace vortel::fixtures {
namespace {

struct Outcome {
  int exitCode = 0;
  std::string listing, console, report;
  std::vector<TracedOperation> trace;
};

struct FaultBoard {
  const char* name;
  MemoryFileSystem files;
  std::vector<std::string> args;
  std::string listingName;  // "" for standard output
  platform::WalkThreads walk = {};
};

Outcome RunWith(MemoryFileSystem files, const FaultBoard& board, FileOperation op, int k,
                bool forever, int error) {
  FaultFileSystem faulty(files);
  if (k > 0) faulty.FailAt(op, k, forever, error);
  platform::FixedClock clock(FixedTestMoment());
  CaptureConsole console;
  Outcome r;
  r.exitCode = Main({faulty, clock, console, board.walk}, board.args);
  EXPECT_EQ(files.OpenHandles(), 0u) << "a handle left open";
  if (board.listingName.empty()) {
    r.listing = files.standardOutput;
  } else if (files.Has(board.listingName)) {
    r.listing = files.Contents(board.listingName);
  }
  r.console = console.console;
  r.report = console.report;
  r.trace = faulty.Trace();
  return r;
}

Outcome Clean(const MemoryFileSystem& files, const FaultBoard& board) {
  return RunWith(files, board, FileOperation::Open, 0, false, 0);
}

// The DOS error a failing operation gives: access denied for an open, the
// seek error, a general failure for reads and closes, disk full for writes.
int InjectedError(FileOperation op) {
  switch (op) {
    case FileOperation::Open:
      return platform::kAccessDenied;
    case FileOperation::Seek:
      return platform::kSeekError;
    case FileOperation::Read:
      return platform::kGeneralFailure;
    case FileOperation::Write:
      return platform::kDiskWriteError;
    case FileOperation::Close:
      return platform::kGeneralFailure;
    case FileOperation::Size:
      return platform::kSeekError;
    case FileOperation::Rename:
      return platform::kAccessDenied;
  }
  return 0;
}

bool IsPrefix(const std::string& prefix, const std::string& of) {
  return prefix.size() <= of.size() && of.compare(0, prefix.size(), prefix) == 0;
}

bool Complete(const std::string& listing) {
  const std::string end = CenterText(settings::kClosingNotice, 79) + "\r\n";
  return listing.find("\xCD\xCD\x10 Listing contains ") != std::string::npos &&
         listing.size() >= end.size() &&
         listing.compare(listing.size() - end.size(), end.size(), end) == 0;
}

// The index among opens of each traced open.
std::vector<const TracedOperation*> Opens(const std::vector<TracedOperation>& trace) {
  std::vector<const TracedOperation*> opens;
  for (const TracedOperation& t : trace) {
    if (t.op == FileOperation::Open) opens.push_back(&t);
  }
  return opens;
}

const std::string kProgress = "VORTEL -  Processing directories.  Please be patient...\r\n";

// A failed open of a data file or the listing ends the run at once.
void ExpectFailedOpen(const TracedOperation& open, const Outcome& r, const Outcome& reference,
                      const std::string& what) {
  const int error = InjectedError(FileOperation::Open);
  if (open.openKind == OpenKind::Data && open.name == "FILEDIR.SL2") {
    EXPECT_EQ(r.exitCode, 1) << what;
    EXPECT_EQ(r.console, fixtures::ExpectedFiledirNotFound("")) << what;
    EXPECT_EQ(r.listing, "") << what;
    EXPECT_EQ(r.report, "") << what;
  } else if (open.openKind == OpenKind::Data) {
    const std::string message = "Error opening " + open.name + ".....\r\n";
    EXPECT_EQ(r.exitCode, 1) << what;
    ASSERT_GE(r.listing.size(), message.size()) << what;
    EXPECT_EQ(r.listing.substr(r.listing.size() - message.size()), message) << what;
    EXPECT_TRUE(IsPrefix(r.listing.substr(0, r.listing.size() - message.size()), reference.listing))
        << what;
    EXPECT_EQ(r.report, "") << what;
    // Told on the console too, the listing being no terminal.
    EXPECT_EQ(r.console, kProgress + message) << what;
  } else {
    ASSERT_EQ(open.openKind, OpenKind::Listing) << what;
    EXPECT_EQ(r.exitCode, error) << what;
    EXPECT_EQ(r.listing, "") << what;
    EXPECT_EQ(r.report.rfind("Runtime error " + std::to_string(error) + " ", 0), 0u)
        << what << r.report;
    EXPECT_EQ(r.console, kProgress + fixtures::ExpectedStopWords(r.report)) << what;
  }
}

void CheckFaultedRunsOneWay(FaultBoard& board) {
  const Outcome clean = Clean(board.files, board);
  ASSERT_EQ(clean.exitCode, 0) << clean.console << clean.report;
  ASSERT_TRUE(Complete(clean.listing));
  std::map<FileOperation, std::vector<const TracedOperation*>> byKind;
  for (const TracedOperation& t : clean.trace) byKind[t.op].push_back(&t);
  for (FileOperation op : kAllFileOperations) {
    const std::vector<const TracedOperation*>& calls = byKind[op];
    // Seeks and sizes may all be done by reads at a position.
    if (op != FileOperation::Size && op != FileOperation::Seek && op != FileOperation::Rename) {
      ASSERT_FALSE(calls.empty()) << FileOperationName(op);
    }
    const int error = InjectedError(op);
    for (int k = 1; k <= static_cast<int>(calls.size()); ++k) {
      for (bool forever : {false, true}) {
        const std::string what = std::string(board.name) + ": " + FileOperationName(op) + " " +
                                 std::to_string(k) + (forever ? " and after" : " only") + " on '" +
                                 calls[k - 1]->name + "'";
        const Outcome r = RunWith(board.files, board, op, k, forever, error);
        if (r.exitCode == 0) {
          EXPECT_TRUE(Complete(r.listing)) << what;
        }
        if (op == FileOperation::Read && calls[k - 1]->positional && !forever) {
          // A block read that fails is retried record by record, and that
          // read succeeds: nothing shows.
          EXPECT_EQ(r.exitCode, clean.exitCode) << what;
          EXPECT_EQ(r.listing, clean.listing) << what;
          EXPECT_EQ(r.report, clean.report) << what;
          continue;
        }
        if (op != FileOperation::Open) {
          // Every other failure is reported, with its number as exit code.
          EXPECT_EQ(r.exitCode, error) << what;
          EXPECT_EQ(r.report.rfind("Runtime error " + std::to_string(error) + " ", 0), 0u) << what;
          EXPECT_EQ(r.report.find('\n'), r.report.size() - 1) << what;
          EXPECT_TRUE(IsPrefix(r.listing, clean.listing)) << what;
          // The console holds what the clean run had told by then (the
          // progress message and any warnings), and the stop in words.
          const std::string words = fixtures::ExpectedStopWords(r.report);
          ASSERT_GE(r.console.size(), words.size()) << what;
          EXPECT_EQ(r.console.substr(r.console.size() - words.size()), words) << what;
          EXPECT_TRUE(IsPrefix(r.console.substr(0, r.console.size() - words.size()), clean.console))
              << what;
          continue;
        }
        const TracedOperation& open = *calls[k - 1];
        if (open.openKind != OpenKind::Text) {
          ExpectFailedOpen(open, r, clean, what);
          continue;
        }
        // A text file that cannot be opened is passed over: the run is the
        // run of a board without it (and, for ever, without every text file
        // opened from then on), up to the next open that may not fail.
        MemoryFileSystem without = board.files;
        const std::vector<const TracedOperation*> opens = Opens(clean.trace);
        for (std::size_t i = k - 1; i < opens.size(); ++i) {
          if (opens[i]->openKind == OpenKind::Text && (forever || i == std::size_t(k - 1))) {
            without.Remove(opens[i]->name);
          }
        }
        const Outcome reference = Clean(without, board);
        const std::vector<const TracedOperation*> referenceOpens = Opens(reference.trace);
        const TracedOperation* next = nullptr;
        for (std::size_t i = k; forever && i < referenceOpens.size(); ++i) {
          if (referenceOpens[i]->openKind != OpenKind::Text) {
            next = referenceOpens[i];
            break;
          }
        }
        if (next != nullptr) {
          ExpectFailedOpen(*next, r, reference, what);
        } else {
          EXPECT_EQ(r.exitCode, reference.exitCode) << what;
          EXPECT_EQ(r.listing, reference.listing) << what;
          EXPECT_EQ(r.report, reference.report) << what;
          EXPECT_EQ(r.console, reference.console) << what;
        }
      }
    }
  }
}

// With catalogues mapped whole and reads at a position, as the real host
// has them, with reads at a position alone, and with neither.
void CheckFaultedRuns(FaultBoard& board) {
  struct Way {
    const char* name;
    bool mapped, positional, inPieces;
  };
  for (Way way : {Way{"mapped catalogues", true, true, false},
                  Way{"mapped catalogues walked in pieces", true, true, true},
                  Way{"reads at a position", false, true, false},
                  Way{"a seek and a read per record", false, false, false}}) {
    SCOPED_TRACE(way.name);
    board.files.mappings = way.mapped;
    board.files.positionalReads = way.positional;
    board.walk = way.inPieces ? platform::WalkThreads{.workers = 2, .from = 1, .pieceRecords = 1}
                              : platform::WalkThreads{};
    CheckFaultedRunsOneWay(board);
  }
}

DataFileImage Catalogue(const std::string& prefix, int count) {
  std::vector<FileSpec> files;
  for (int i = 0; i < count; ++i) {
    files.push_back({prefix + std::to_string(i) + ".ZIP", "File number " + std::to_string(i), 8 * i,
                     static_cast<std::uint8_t>(80 + i % 20), static_cast<std::uint8_t>(1 + i % 12),
                     static_cast<std::uint8_t>(1 + i % 28),
                     "An extended line for file " + std::to_string(i),
                     i % 3 == 0 ? "and a second one" : ""});
  }
  return MakeFileCatalogue(files);
}

MemoryFileSystem SmallBoard() {
  MemoryFileSystem files;
  files.AddFile("FILEDIR.SL2",
                MakeDirectoryCatalogue(
                    {{"A", "", "Area A", 0}, {"B", "SUB/", "Area B", 0}, {"C", "", "Area C", 300}})
                    .Bytes());
  files.AddFile("A.SL2", Catalogue("A", 3).Bytes());
  files.AddFile("SUB/B.SL2", Catalogue("B", 2).Bytes());
  files.AddFile("VORTEL.HDR", "Welcome to the board\r\nSecond line\r\n");
  return files;
}

TEST(RobustnessFaults, EveryOperationOfAPlainRun) {
  FaultBoard board{"plain", SmallBoard(), {}, ""};
  CheckFaultedRuns(board);
}

TEST(RobustnessFaults, EveryOperationOfARunWithListFilesAndAListingFile) {
  FaultBoard board{
      "lists", SmallBoard(), {"-@X.LST", "+@L.LST", "*OUT.TXT", "/ER", "!HEAD.TXT"}, "OUT.TXT"};
  board.files.AddFile("X.LST", "C\r\n");
  board.files.AddFile("L.LST", "B\r\nA\r\nC\r\n");
  board.files.AddFile("HEAD.TXT", "Header from HEAD.TXT");
  CheckFaultedRuns(board);
}

TEST(RobustnessFaults, EveryOperationOfARunByDateWithALongListing) {
  // A header longer than the reader's and the listing's buffers, so reads
  // and writes fail part-way too.
  FaultBoard board{"long", SmallBoard(), {"/D", "/E"}, ""};
  std::string header;
  for (int i = 0; i < 1000; ++i)
    header += "Header line " + std::to_string(i) + std::string(60, '-') + "\r\n";
  board.files.AddFile("VORTEL.HDR", header);
  board.files.AddFile("A.SL2", Catalogue("A", 30).Bytes());
  CheckFaultedRuns(board);
}

}  // namespace
}  // namespace vortel::fixtures
