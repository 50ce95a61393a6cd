// A collection of boards in one run: the sample board, the wild board, the
// sample board in a ZIP and one folder deep in a tar file, and a board whose
// FILEDIR.SL2 is cut short. Every output holds each board's bytes as a run
// of that board alone gives them; the damaged board is told and the rest
// listed; the output is the same for any number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/listing_schema.h"
#include "fixtures/process.h"
#include "run/collection.h"

namespace vortel::e2e {
namespace {

namespace fs = std::filesystem;
using fixtures::ProcessOptions;
using fixtures::ProcessResult;
using fixtures::ReadFileBytes;
using fixtures::RunVortel;
using fixtures::TempDir;

constexpr const char* kFixedTime = "@2026-12-22 21:05:00";

struct Board {
  std::string path;
  std::string name;
};

class Collection : public ::testing::Test {
 protected:
  void SetUp() override {
    if (fixtures::FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
    const std::string sample = VORTEL_SAMPLE_BOARD;
    const std::string wild = fs::path(sample).parent_path() / "wild";
    fs::create_directories(work_ / "tree/sl");
    fs::copy(sample, work_ / "tree/sl", fs::copy_options::recursive);
    ASSERT_EQ(
        fixtures::RunShell("cd tree/sl && bsdtar --format zip -cf ../../BOARD.ZIP *", work_.path())
            .exitCode,
        0);
    ASSERT_EQ(fixtures::RunShell("cd tree && bsdtar -cf ../DEEP.TAR sl", work_.path()).exitCode, 0);
    fs::create_directories(work_ / "damaged");
    std::ofstream(work_ / "damaged/FILEDIR.SL2", std::ios::binary)
        << ReadFileBytes(sample + "/FILEDIR.SL2").substr(0, 40);
    boards_ = {{sample, "sample"},
               {work_ / "damaged", "damaged"},
               {wild + "/slbbs", "slbbs"},
               {work_ / "BOARD.ZIP", "BOARD.ZIP"},
               {work_ / "DEEP.TAR", "DEEP.TAR"}};
    env_ = {"VORTEL_DRIVE_C=" + wild};
  }

  ProcessResult Run(std::vector<std::string> args, const std::string& stdinData = "") {
    ProcessOptions options;
    options.workDir = work_.path();
    options.fakeTime = kFixedTime;
    options.env = env_;
    options.stdinData = stdinData;
    args.insert(args.begin(), "--quiet");
    return RunVortel(args, options);
  }

  ProcessResult Single(const Board& board, std::vector<std::string> args) {
    args.insert(args.begin(), "--board=" + board.path);
    return Run(args);
  }

  // The collection of every board, with args after the --board options.
  ProcessResult All(std::vector<std::string> args) {
    std::vector<std::string> all;
    for (const Board& board : boards_) all.push_back("--board=" + board.path);
    all.insert(all.end(), args.begin(), args.end());
    return Run(all);
  }

  // What the console shows for one board of a quiet collection.
  std::string ConsoleOf(const Board& board, const ProcessResult& single) {
    if (single.err.empty()) return "";
    return "vortel: board " + board.name + " (" + board.path + ")\r\n" + single.err;
  }

  TempDir work_;
  // The first line a run of the damaged board alone tells: the stop's words.
  std::string DamagedReason() {
    const std::string err = Single(boards_[1], {}).err;
    return err.substr(0, err.find("\r\n"));
  }

  std::vector<Board> boards_;
  std::vector<std::string> env_;
};

TEST_F(Collection, TextListingsUnderOutDirAreEachSingleRunsBytes) {
  for (const std::vector<std::string>& dos :
       {std::vector<std::string>{}, std::vector<std::string>{"/E", "-GAMES"}}) {
    fs::remove_all(work_ / "out");
    fs::create_directories(work_ / "out");
    std::vector<std::string> args = {"--out-dir=out"};
    args.insert(args.end(), dos.begin(), dos.end());
    const ProcessResult all = All(args);
    std::string console;
    int firstError = 0;
    for (const Board& board : boards_) {
      const ProcessResult single = Single(board, dos);
      if (firstError == 0) firstError = single.exitCode;
      console += ConsoleOf(board, single);
      if (board.name == "damaged") {
        EXPECT_NE(single.exitCode, 0);
        EXPECT_FALSE(fs::exists(work_ / "out/damaged.TXT"));
        continue;
      }
      EXPECT_EQ(single.exitCode, 0) << board.name << single.err;
      ASSERT_NE(single.out.find("This listing was created using VORTEL"), std::string::npos)
          << board.name;
      EXPECT_EQ(ReadFileBytes(work_ / ("out/" + board.name + ".TXT")), single.out) << board.name;
    }
    EXPECT_EQ(all.exitCode, firstError);
    EXPECT_EQ(all.out, "");
    EXPECT_EQ(all.err, console + "vortel: 1 of 5 boards could not be listed: damaged\r\n");
  }
}

TEST_F(Collection, JsonLinesAreOneStreamWithEveryRecordNamingItsBoard) {
  const ProcessResult all = All({"--json-lines"});
  EXPECT_EQ(All({"--json-lines", "--threads=1"}).out, all.out);
  EXPECT_EQ(All({"--json-lines", "--threads=3"}).out, all.out);
  std::ofstream(work_ / "all.jsonl", std::ios::binary) << all.out;
  EXPECT_EQ(fixtures::SchemaMisfit(work_ / "all.jsonl", fixtures::JsonForm::CollectionLines), "");
  std::string expected;
  for (const Board& board : boards_) {
    const ProcessResult single = Single(board, {"--json-lines"});
    const std::string tag = "\"" + board.name + "\"";
    if (board.name == "damaged") {
      expected += "{\"board\": " + tag + ", \"type\": \"board\", \"path\": \"" + board.path +
                  "\", \"listed\": false, \"exitCode\": 100, \"reason\": \"" + DamagedReason() +
                  "\"}\n";
    } else {
      expected += "{\"board\": " + tag + ", \"type\": \"board\", \"path\": \"" + board.path +
                  "\", \"listed\": true, \"exitCode\": 0}\n";
    }
    expected += TagRecords(single.out, tag);
  }
  EXPECT_EQ(all.out, expected);
  EXPECT_EQ(all.exitCode, 100);
}

TEST_F(Collection, JsonIsOneDocumentWithABoardsArray) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--json"}, std::vector<std::string>{"--json", "--audit"}}) {
    const ProcessResult all = All(args);
    std::ofstream(work_ / "all.json", std::ios::binary) << all.out;
    EXPECT_EQ(fixtures::SchemaMisfit(work_ / "all.json", fixtures::JsonForm::Collection), "");
    const std::string key = args.size() == 1 ? "listing" : "audit";
    for (const Board& board : boards_) {
      if (board.name == "damaged") continue;
      const std::string single = Single(board, args).out;
      EXPECT_NE(all.out.find("      \"board\": \"" + board.name + "\",\n      \"path\": \"" +
                             board.path + "\",\n      \"listed\": true,\n      \"exitCode\": " +
                             (args.size() == 1 || board.name != "slbbs" ? "0" : "10") +
                             ",\n      \"" + key + "\": " + IndentDocument(single, 6) + "\n    }"),
                std::string::npos)
          << board.name << " " << key;
    }
    EXPECT_NE(all.out.find("\"board\": \"damaged\",\n      \"path\": \"" + boards_[1].path +
                           "\",\n      \"listed\": false,\n      \"exitCode\": 100,\n"),
              std::string::npos);
  }
}

TEST_F(Collection, AuditNamesTheBoardOnEveryLine) {
  const ProcessResult all = All({"--audit"});
  std::string expected = "board\tfinding\tarea\tfile\tdetail\n";
  for (const Board& board : boards_) {
    if (board.name == "damaged") {
      expected += "damaged\tunlisted\t\t\t" + DamagedReason() + "\n";
      continue;
    }
    const std::string single = Single(board, {"--audit"}).out;
    ASSERT_EQ(single.substr(0, single.find('\n') + 1), "finding\tarea\tfile\tdetail\n");
    std::size_t at = single.find('\n') + 1;
    while (at < single.size()) {
      const std::size_t end = single.find('\n', at) + 1;
      expected += board.name + "\t" + single.substr(at, end - at);
      at = end;
    }
  }
  EXPECT_EQ(all.out, expected);
  EXPECT_NE(all.out.find("slbbs\tmissing\tGAMES\tDOOM19S.ZIP\t\n"), std::string::npos);
  EXPECT_EQ(all.exitCode, 100);  // the damaged board's, the first error in the list
}

TEST_F(Collection, BoardsFromAListOrStandardInputAfterTheBoardOptions) {
  std::string list;
  for (std::size_t i = 1; i < boards_.size(); ++i)
    list += boards_[i].path + (i % 2 ? "\r\n" : "\n\n");
  std::ofstream(work_ / "boards.lst", std::ios::binary) << list;
  const std::string expected = All({"--json-lines"}).out;
  EXPECT_EQ(Run({"--board=" + boards_[0].path, "--boards=boards.lst", "--json-lines"}).out,
            expected);
  EXPECT_EQ(Run({"--board=" + boards_[0].path, "--boards=-", "--json-lines"}, list).out, expected);
}

// Every file below folder, by its path from there, with its bytes.
std::vector<std::pair<std::string, std::string>> Tree(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files.emplace_back(fs::relative(entry.path(), folder).string(),
                         ReadFileBytes(entry.path().string()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(Collection, SiteIndexesTheBoardsAndHoldsEachBoardsOwnSite) {
  fs::create_directories(work_ / "site");
  const ProcessResult all = All({"--site=site"});
  EXPECT_EQ(all.exitCode, 100);
  for (const Board& board : boards_) {
    if (board.name == "damaged") continue;
    const std::string alone = work_ / ("alone-" + board.name);
    fs::create_directories(alone);
    ASSERT_EQ(Single(board, {"--site=" + alone}).exitCode, 0);
    EXPECT_EQ(Tree(work_ / ("site/boards/" + board.name)), Tree(alone)) << board.name;
  }
  const std::string index = ReadFileBytes(work_ / "site/index.html");
  // A reader finds the feed from the index's head, as from a board's.
  EXPECT_NE(index.find("<link rel=\"alternate\" type=\"application/atom+xml\" href=\"new.xml\" "
                       "title=\"Boards: new files\">\n</head>"),
            std::string::npos);
  // The sample board's header: its first line with words, out of its box,
  // names it; the next is the excerpt. 36 files in 4 areas, the newest of
  // 2026-12-20 (RETRO26.ZIP).
  const std::string sampleRow =
      "<td>36</td><td>4</td><td>2026-12-20</td><td>Node 1: (555) 013-4400   \xC2\xB7   Node 2: "
      "(555) 013-4401</td></tr>\n";
  EXPECT_NE(index.find("<tr><td><a href=\"boards/sample/index.html\">T H E   L O S T   L O G I C   "
                       "B B S</a></td>" +
                       sampleRow),
            std::string::npos);
  EXPECT_NE(index.find("<tr><td><a href=\"boards/BOARD.ZIP/index.html\">T H E   L O S T   L O G I "
                       "C   B B S</a></td>" +
                       sampleRow),
            std::string::npos);
  EXPECT_NE(index.find("<a href=\"boards/DEEP.TAR/index.html\">"), std::string::npos);
  EXPECT_NE(index.find("<a href=\"boards/slbbs/index.html\">"), std::string::npos);
  EXPECT_NE(index.find("<p>4 boards, 118 files</p>"), std::string::npos);
  EXPECT_NE(index.find("<li>" + boards_[1].path + ": " + DamagedReason() + "</li>"),
            std::string::npos);
  // One feed across the boards: the 100 newest of their 118 files, newest
  // first, a tie in the boards' order; the same with one thread.
  const std::string feed = ReadFileBytes(work_ / "site/new.xml");
  std::size_t entries = 0;
  for (std::size_t at = feed.find("<entry>"); at != std::string::npos;
       at = feed.find("<entry>", at + 1)) {
    ++entries;
  }
  EXPECT_EQ(entries, 100u);
  // Each entry leads to the file's permalink in its board's site.
  EXPECT_NE(feed.find("<author><name>Boards</name></author>\n<entry>\n<title>RETRO26.ZIP</title>\n"
                      "<id>urn:vortel:collection:file:sample:games:RETRO26.ZIP</id>\n"
                      "<updated>2026-12-20T00:00:00Z</updated>\n<link rel=\"alternate\" "
                      "type=\"text/html\" href=\"boards/sample/file.html#games/RETRO26.ZIP\"/>\n"),
            std::string::npos);
  EXPECT_NE(feed.find("<id>urn:vortel:collection:file:BOARD.ZIP:games:RETRO26.ZIP</id>"),
            std::string::npos);
  // And is its board's own entry: the same link and id from the
  // collection's folder, the board named in its summary.
  for (std::size_t at = feed.find("<entry>"); at != std::string::npos;
       at = feed.find("<entry>", at + 1)) {
    std::string entry = feed.substr(at, feed.find("<summary", at) - at);
    const std::string idStart = "<id>urn:vortel:collection:file:";
    const std::size_t from = entry.find(idStart) + idStart.size();
    const std::string name = entry.substr(from, entry.find(':', from) - from);
    entry.replace(entry.find(idStart), idStart.size() + name.size() + 1, "<id>urn:vortel:file:");
    const std::string path = "href=\"boards/" + name + "/";
    entry.replace(entry.find(path), path.size(), "href=\"");
    EXPECT_NE(ReadFileBytes(work_ / ("site/boards/" + name + "/new.xml")).find(entry),
              std::string::npos)
        << entry;
  }
  EXPECT_NE(feed.find("<summary type=\"text\">RETRO26.ZIP in GAMES (Shareware Games &amp; BBS "
                      "Doors) of T H E   L O S T   L O G I C   B B S, 1.2 MB (1,212,416 bytes), "
                      "2026-12-20: "),
            std::string::npos);
  fs::create_directories(work_ / "site1");
  All({"--site=site1", "--threads=1"});
  EXPECT_EQ(ReadFileBytes(work_ / "site1/new.xml"), feed);
  EXPECT_EQ(ReadFileBytes(work_ / "site1/index.html"), index);
}

// The index's search asks each listed board's own search index in turn:
// search.js names them in the collection's order, each by its folder,
// its title, the index its own pages search and that index's manifest;
// the damaged board is left out. Whether the answers are a scan's is the browser suite's
// check (search_truth.sh).
TEST_F(Collection, SearchNamesEveryListedBoardsOwnIndex) {
  fs::create_directories(work_ / "site");
  EXPECT_EQ(All({"--site=site"}).exitCode, 100);
  auto indexOf = [this](const std::string& board) {
    const std::string page = ReadFileBytes(work_ / ("site/boards/" + board + "/index.html"));
    const std::size_t at = page.find("data-base=\"search-");
    if (at == std::string::npos) return std::string("(none)");
    return page.substr(at + 11, 23);  // search- and 16 hexadecimal digits
  };
  // A board's entry ends with its own index's manifest: the data of its
  // search.js without the call around it.
  auto entry = [this, &indexOf](const std::string& board, const std::string& title) {
    const std::string file =
        ReadFileBytes(work_ / ("site/boards/" + board + "/" + indexOf(board) + "/search.js"));
    const std::string call = "vortelSearch(\"m\",0,";
    const std::size_t at = file.find(call);
    if (at == std::string::npos || file.size() < at + call.size() + 3) return std::string("?");
    std::string line = "[\"boards/" + board + "\",\"" + title + "\",\"" + indexOf(board) + "\",";
    line += file.substr(at + call.size(), file.size() - at - call.size() - 3);
    return line + "]";
  };
  const std::string lost = "T H E   L O S T   L O G I C   B B S";
  // The wild board's first header line with words, its box cut away; its
  // double bar, code page 437's 0xCD, is U+2550 in UTF-8.
  const std::string back = "The Back Room BBS \xE2\x95\x90 Files for download";
  std::string expected =
      "// Made by vortel --site, which replaces it when it makes the site again.\n"
      "vortelSearch(\"c\",0,{\"version\":3,\"boards\":[\n";
  expected += entry("sample", lost) + ",\n" + entry("slbbs", back) + ",\n";
  expected += entry("BOARD.ZIP", lost) + ",\n" + entry("DEEP.TAR", lost) + "]});\n";
  EXPECT_EQ(ReadFileBytes(work_ / "site/search.js"), expected);
  // The sample board and its copies in the ZIP and the tar have one index.
  EXPECT_EQ(indexOf("BOARD.ZIP"), indexOf("sample"));
  const std::string index = ReadFileBytes(work_ / "site/index.html");
  EXPECT_NE(index.find("<form class=\"across\" role=\"search\" hidden><label for=\"search-words\">"
                       "Search the files of every board</label>"),
            std::string::npos);
  EXPECT_NE(index.find("find.across = across;"), std::string::npos);
}

struct Refusal {
  const char* name;
  std::vector<std::string> args;
  const char* line;
};

class CollectionRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(CollectionRefuses, WithOneLineAndExitOne) {
  const Refusal& refusal = GetParam();
  TempDir work;
  ProcessOptions options;
  options.workDir = work.path();
  std::vector<std::string> args = refusal.args;
  args.insert(args.begin(), "--quiet");
  const ProcessResult r = RunVortel(args, options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("vortel: ") + refusal.line + "\r\n");
}

const Refusal kRefusals[] = {
    {"TextWithoutOutDir",
     {"--board=a", "--board=b"},
     "a collection writes one text listing a board: give --out-dir=DIR, and each board's "
     "listing is DIR/NAME.TXT"},
    {"OutDirForJson",
     {"--board=a", "--board=b", "--json", "--out-dir=."},
     "--out-dir is for the text listings; a collection's JSON, JSON lines and audit are one "
     "stream on standard output"},
    {"OutputFile",
     {"--board=a", "--board=b", "--json", "*ALL.JSN"},
     "a collection writes each board's text listing under --out-dir, and its JSON or audit to "
     "standard output; leave out *ALL.JSN"},
    {"Html",
     {"--board=a", "--board=b", "--html"},
     "--html writes one board's page; give one --board (or --site for a collection)"},
    {"BoardTwice", {"--board=x/a", "--board=x/a/", "--json"}, "the board x/a/ is named twice"},
    {"OutDirMissing",
     {"--board=a", "--board=b", "--out-dir=nowhere"},
     "--out-dir=nowhere is no folder; make it first"},
    {"OutDirForOneBoard",
     {"--board=a", "--out-dir=."},
     "--out-dir is for a collection of boards (--board more than once, or --boards); one "
     "board's listing goes where *FILE says"},
    {"EmptyList", {"--boards=-", "--json"}, "the list of boards - names none"},
};

INSTANTIATE_TEST_SUITE_P(Usage, CollectionRefuses, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vortel::e2e
