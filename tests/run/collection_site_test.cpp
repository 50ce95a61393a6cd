// A collection's site as readers meet it: its index and feed are put in
// place together and last, so a failed create, write, rename or close of
// either leaves the published pair as it was; one run at a time writes
// the folder; the site of a board that left goes once no index links it;
// and every feed entry leads to its file's permalink in its board's site.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/memory_host.h"
#include "fixtures/sl2_writer.h"
#include "in_process_run.h"

namespace vortel {
namespace {

namespace fs = std::filesystem;
using fixtures::FileOperation;
using fixtures::FileSpec;
using fixtures::ReadFileBytes;
using fixtures::TempDir;

// A board of one area, GAMES, in folder: SAME.ZIP of 2026-12-20 and a file
// of its own a day older.
void WriteBoardIn(const TempDir& dir, const std::string& folder, const std::string& own) {
  dir.Write(folder + "/FILEDIR.SL2",
            fixtures::MakeDirectoryCatalogue({{"GAMES", "", "Games", 0}}).Bytes());
  const std::vector<FileSpec> files = {{"SAME.ZIP", "Alike", 8, 126, 12, 20, "", ""},
                                       {own, "Own", 16, 126, 12, 19, "", ""}};
  dir.Write(folder + "/GAMES.SL2", fixtures::MakeFileCatalogue(files).Bytes());
}

class CollectionSite : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBoardIn(dir_, "a", "A.ZIP");
    WriteBoardIn(dir_, "b", "B.ZIP");
    WriteBoardIn(dir_, "c", "C.ZIP");
    fs::create_directories(dir_ / "site");
  }

  test::InProcessRun Run(std::vector<std::string> args, platform::FileSystem* files = nullptr) {
    args.insert(args.begin(), {"--quiet", "--site=site", "--no-disk"});
    return test::RunInFolder(dir_.path(), args, files);
  }

  // Every file below the site's folder, by its path, with its bytes.
  std::map<std::string, std::string> Tree() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / "site")) {
      if (entry.is_regular_file())
        files[fs::relative(entry.path(), dir_ / "site").string()] =
            ReadFileBytes(entry.path().string());
    }
    return files;
  }

  TempDir dir_;
};

TEST_F(CollectionSite, FeedEntriesLeadToEachFilesPermalinkWithIdsOfTheirBoard) {
  const test::InProcessRun run = Run({"--board=a", "--board=b", "--link-base=https://x.org/f/"});
  ASSERT_EQ(run.exitCode, 0) << run.console;
  const std::string feed = ReadFileBytes(dir_ / "site/new.xml");
  // The board's own entry, its link and id from the collection's folder,
  // and the board named; the one name on one date in two boards is two
  // entries, the first board's first.
  const std::string entryOfA =
      "<entry>\n<title>SAME.ZIP</title>\n<id>urn:vortel:collection:file:a:games:SAME.ZIP</id>\n"
      "<updated>2026-12-20T00:00:00Z</updated>\n"
      "<link rel=\"alternate\" type=\"text/html\" href=\"boards/a/file.html#games/SAME.ZIP\"/>\n"
      "<link rel=\"enclosure\" href=\"https://x.org/f/SAME.ZIP\" length=\"1024\"/>\n"
      "<category term=\"GAMES\"/>\n"
      "<summary type=\"text\">SAME.ZIP in GAMES (Games) of a, 1.0 KB (1,024 bytes), 2026-12-20: "
      "Alike</summary>\n</entry>\n";
  const std::size_t a = feed.find(entryOfA);
  ASSERT_NE(a, std::string::npos) << feed;
  const std::size_t b = feed.find("<id>urn:vortel:collection:file:b:games:SAME.ZIP</id>");
  EXPECT_GT(b, a);
  EXPECT_NE(feed.find("href=\"boards/b/file.html#games/SAME.ZIP\""), std::string::npos);
  EXPECT_NE(feed.find("<link rel=\"self\" type=\"application/atom+xml\" href=\"new.xml\"/>"),
            std::string::npos);
  // The permalink is the board's own: its feed has the same entry.
  const std::string own = ReadFileBytes(dir_ / "site/boards/a/new.xml");
  EXPECT_NE(own.find("<id>urn:vortel:file:games:SAME.ZIP</id>"), std::string::npos);
  EXPECT_NE(own.find("href=\"file.html#games/SAME.ZIP\""), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "site/boards/a/file.html"));
}

// Regression: the collection's index and feed were written in place
// outside the site's lock, so a failed write left a fragment published.
TEST_F(CollectionSite, AFailureOfTheIndexOrFeedLeavesThePublishedPairAsItWas) {
  ASSERT_EQ(Run({"--board=a", "--board=b"}).exitCode, 0);
  for (const FileOperation op :
       {FileOperation::Open, FileOperation::Write, FileOperation::Rename, FileOperation::Close}) {
    for (int k = 1;; ++k) {
      SCOPED_TRACE(std::string(fixtures::FileOperationName(op)) + " " + std::to_string(k));
      // What is published before this run: the first run's pair, or the
      // new one where a run before this got it in place.
      const std::string oldIndex = ReadFileBytes(dir_ / "site/index.html");
      const std::string oldFeed = ReadFileBytes(dir_ / "site/new.xml");
      const std::string oldSearch = ReadFileBytes(dir_ / "site/search.js");
      std::unique_ptr<platform::FileSystem> posix;
      {
        // Made in the folder, where the run's relative names start.
        const test::WorkingDirectory in(dir_.path());
        posix = platform::MakePosixFileSystem();
      }
      fixtures::FaultFileSystem faulty(*posix);
      faulty.FailAt(op, k, false, op == FileOperation::Write ? 29 : 5);
      // A title of its own, so that its pair differs from any before.
      const std::string title = std::string(fixtures::FileOperationName(op)) + std::to_string(k);
      const test::InProcessRun run =
          Run({"--board=a", "--board=b", "--board=c", "--title=" + title}, &faulty);
      if (faulty.Injected() == 0) {
        EXPECT_GT(k, 2) << run.console;  // the pair's two files at least
        break;
      }
      std::string failed;
      int seen = 0;
      for (const fixtures::TracedOperation& traced : faulty.Trace()) {
        if (traced.op == op && ++seen == k) failed = traced.name;
      }
      const std::string index = ReadFileBytes(dir_ / "site/index.html");
      const std::string feed = ReadFileBytes(dir_ / "site/new.xml");
      // The search that names the boards goes in place with the pair.
      const std::string search = ReadFileBytes(dir_ / "site/search.js");
      const bool old = index == oldIndex && feed == oldFeed && search == oldSearch;
      if (failed == "site/index.html" || failed == "site/new.xml" || failed == "site/search.js") {
        EXPECT_NE(run.exitCode, 0) << failed;
        EXPECT_TRUE(old) << failed;
      } else {
        // Not a file of the pair (the boards' folder, made before and
        // there already): the pair is the old or the new, never a mix.
        EXPECT_TRUE(old || (index.find("<h1>" + title + "</h1>") != std::string::npos &&
                            feed.find("<title>" + title + ": ") != std::string::npos &&
                            search.find("[\"boards/c\",") != std::string::npos))
            << failed;
      }
      for (const auto& [name, bytes] : Tree()) {
        EXPECT_EQ(fs::path(name).filename().string()[0] == '.', false) << name;
      }
    }
  }
  // The next clean run makes the whole new pair.
  ASSERT_EQ(Run({"--board=a", "--board=b", "--board=c"}).exitCode, 0);
  EXPECT_NE(ReadFileBytes(dir_ / "site/index.html").find("boards/c/index.html"), std::string::npos);
  EXPECT_NE(ReadFileBytes(dir_ / "site/new.xml").find("urn:vortel:collection:file:c:"),
            std::string::npos);
}

// Regression: two collection runs on one folder wrote its index at once.
TEST_F(CollectionSite, OneRunAtATimeWritesTheCollection) {
  ASSERT_EQ(Run({"--board=a", "--board=b"}).exitCode, 0);
  const auto before = Tree();
  const int held = ::open((dir_ / "site/vortel.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const test::InProcessRun refused = Run({"--board=a", "--board=c", "--no-wait"});
  EXPECT_EQ(refused.exitCode, 5);
  EXPECT_EQ(refused.console,
            "vortel: another run is writing the site in site; with --no-wait this one stops and "
            "leaves it be\r\n");
  EXPECT_EQ(Tree(), before);
  // Two at once (processes of their own) wait for the lock, each told so
  // at most once, and then run one after the other: both end whole, and
  // the published pair is one run's.
  auto process = [this](const std::string& board, const std::string& title) {
    fixtures::ProcessOptions options;
    options.workDir = dir_.path();
    options.timeoutSeconds = 60;
    return fixtures::RunVortel({"--quiet", "--site=site", "--no-disk", "--board=" + board,
                                "--board=c", "--title=" + title},
                               options);
  };
  fixtures::ProcessResult first;
  fixtures::ProcessResult second;
  std::thread one([&] { first = process("a", "One"); });
  std::thread two([&] { second = process("b", "Two"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(Tree(), before);
  ::close(held);
  one.join();
  two.join();
  const std::string waiting =
      "vortel: another run is writing the site in site; waiting for it to end\r\n";
  for (const fixtures::ProcessResult* run : {&first, &second}) {
    EXPECT_EQ(run->exitCode, 0) << run->err;
    EXPECT_TRUE(run->err.empty() || run->err == waiting) << run->err;
  }
  const std::string index = ReadFileBytes(dir_ / "site/index.html");
  const std::string feed = ReadFileBytes(dir_ / "site/new.xml");
  const bool oneLast = index.find("<h1>One</h1>") != std::string::npos;
  EXPECT_NE(index.find(oneLast ? "boards/a/index.html" : "boards/b/index.html"), std::string::npos);
  EXPECT_NE(feed.find(oneLast ? "<title>One: new files</title>" : "<title>Two: new files</title>"),
            std::string::npos);
  EXPECT_EQ(feed.find(oneLast ? "collection:file:b:" : "collection:file:a:"), std::string::npos);
}

// A board that left the collection: its site stays while the index
// before links it, then goes, but for what is not the site's.
TEST_F(CollectionSite, ABoardThatLeftGoesOnceNoIndexLinksIt) {
  ASSERT_EQ(Run({"--board=a", "--board=b", "--board=c"}).exitCode, 0);
  dir_.Write("site/boards/c/notes.txt", "mine");
  ASSERT_EQ(Run({"--board=a", "--board=b"}).exitCode, 0);
  EXPECT_TRUE(fs::exists(dir_ / "site/boards/c/games/games.html"));
  ASSERT_EQ(Run({"--board=b", "--board=a"}).exitCode, 0);
  EXPECT_EQ(fixtures::NamesIn(dir_ / "site/boards/c"), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(fixtures::NamesIn(dir_ / "site/boards"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(fs::exists(dir_ / "site/boards/a/games/games.html"));
  fs::remove(dir_ / "site/boards/c/notes.txt");
  ASSERT_EQ(Run({"--board=a", "--board=b"}).exitCode, 0);
  EXPECT_FALSE(fs::exists(dir_ / "site/boards/c"));
}

}  // namespace
}  // namespace vortel
