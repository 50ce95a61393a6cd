#include "platform/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "fixtures/memory_host.h"
#include "fixtures/process.h"
#include "platform/dos_error.h"
#include "platform/host.h"

namespace vortel::platform {
namespace {

// Every line of the file, read as the run reads header and list files: a
// line first, then the test for the end.
std::vector<std::string> ReadAllLines(const std::string& contents) {
  fixtures::TempDir dir;
  dir.Write("TEXT.TXT", contents);
  auto files = MakePosixFileSystem();
  TextFile text(*files);
  EXPECT_EQ(text.Open(dir / "TEXT.TXT"), kNoError);
  std::vector<std::string> lines;
  bool atEnd = false;
  do {
    std::string line;
    EXPECT_EQ(text.ReadLine(line, atEnd), kNoError);
    lines.push_back(line);
  } while (!atEnd && lines.size() < 100000);
  EXPECT_EQ(text.Close(), kNoError);
  return lines;
}

TEST(TextFileTest, LinesEndAtCrLfOrCrLfAndTheTextAtCtrlZOrTheEnd) {
  const std::string x255(255, 'x');
  struct Case {
    const char* what;
    std::string contents;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"zero bytes", "", {""}},
      {"carriage returns", "ONE\rTWO\r", {"ONE", "TWO"}},
      {"line feeds", "ONE\nTWO\n", {"ONE", "TWO"}},
      {"CR LF is one line end", "ONE\r\nTWO\r\n", {"ONE", "TWO"}},
      {"LF CR is two", "ONE\n\rTWO", {"ONE", "", "TWO"}},
      {"CR CR LF", "ONE\r\r\nTWO", {"ONE", "", "TWO"}},
      {"last line without line end", "ONE\r\nTWO", {"ONE", "TWO"}},
      {"trailing empty line", "ONE\r\n\r\n", {"ONE", ""}},
      {"only a line end", "\r\n", {""}},
      {"blank lines kept as they are", "  A \r\n\r\n B\r\n", {"  A ", "", " B"}},
      {"Ctrl-Z ends the text", "ONE\r\nTW\x1AO\r\nTHREE\r\n", {"ONE", "TW"}},
      {"Ctrl-Z after a line end",
       "ONE\r\n\x1A"
       "TWO\r\n",
       {"ONE"}},
      {"Ctrl-Z first",
       "\x1A"
       "ONE",
       {""}},
      {"255 characters fit", x255 + "\r\nB", {x255, "B"}},
      {"longer lines are cut, the rest skipped", x255 + "yyyy\r\nB", {x255, "B"}},
      {"cut line ended by LF", x255 + "yyyy\nB", {x255, "B"}},
      {"cut line that reaches the end", x255 + "yyyy", {x255}},
      {"Ctrl-Z in the skipped rest",
       x255 + "yy\x1A"
              "yy\r\nB",
       {x255}},
      {"other control characters belong to the line", "A\tB\x01\x7f\xb2\r", {"A\tB\x01\x7f\xb2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadAllLines(c.contents), c.lines);
  }
}

TEST(TextFileTest, LineEndsAndCutsHoldAcrossReadChunks) {
  // The file is read in blocks; a line end split between two of them is
  // still one line end, and a long line is skipped across them.
  constexpr std::size_t kChunk = TextFile::kChunk;
  for (std::size_t before : {std::size_t{16383}, std::size_t{40000}, kChunk - 1, kChunk, kChunk + 1,
                             3 * kChunk - 1, 3 * kChunk + 254, 3 * kChunk + 255}) {
    SCOPED_TRACE(before);
    const std::string contents = std::string(before, 'x') + "\r\nNEXT\r\n";
    EXPECT_EQ(ReadAllLines(contents), (std::vector<std::string>{std::string(255, 'x'), "NEXT"}));
  }
  std::string many;
  std::vector<std::string> expected;
  for (int i = 0; i < 5000; ++i) {
    expected.push_back("LINE" + std::to_string(i));
    many += expected.back() + (i % 2 == 0 ? "\r\n" : "\n");
  }
  EXPECT_EQ(ReadAllLines(many), expected);
}

// An over-long line's rest is skipped a block at a time, whatever its
// length: the reads are as many as the blocks, and a sparse file's hole
// (NUL bytes, no line end among them) is not read at all, so a header of
// 64 GiB that is nearly all hole is no longer read for minutes.
TEST(TextFileTest, LongLineIsSkippedByTheBlockAndOverHoles) {
  struct Case {
    const char* what;
    bool sparse;
    std::size_t rest;  // the bytes after the line's first 255
    int mostReads;
  };
  const Case cases[] = {
      {"a long line of letters", false, 8 * TextFile::kChunk, 8 + 2},
      {"a gigabyte of hole", true, std::size_t{1} << 30, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::TempDir dir;
    const std::string name = dir / "LONG.HDR";
    dir.Write("LONG.HDR", "A\r\n");
    const std::size_t tailAt = 3 + 255 + c.rest;
    if (c.sparse) {
      ASSERT_EQ(::truncate(name.c_str(), static_cast<off_t>(tailAt)), 0);
    } else {
      dir.Write("LONG.HDR", "A\r\n" + std::string(tailAt - 3, 'x'));
    }
    std::FILE* out = std::fopen(name.c_str(), "ab");
    std::fputs("TAIL\r\nB\r\n", out);
    std::fclose(out);
    if (c.sparse) {
      const int fd = ::open(name.c_str(), O_RDONLY);
      const off_t data = ::lseek(fd, TextFile::kChunk, SEEK_DATA);
      ::close(fd);
      if (data <= static_cast<off_t>(TextFile::kChunk))
        GTEST_SKIP() << "this file system shows no holes";
    }
    auto host = MakePosixFileSystem();
    fixtures::FaultFileSystem files(*host);
    std::vector<std::string> lines;
    ASSERT_TRUE(ForEachLine(files, name, "the header",
                            [&](const std::string& line) { lines.push_back(line); }));
    EXPECT_EQ(lines, (std::vector<std::string>{"A", std::string(255, c.sparse ? '\0' : 'x'), "B"}));
    EXPECT_LE(files.Count(fixtures::FileOperation::Read), c.mostReads);
  }
}

TEST(TextFileTest, MissingFileDoesNotOpen) {
  fixtures::TempDir dir;
  auto files = MakePosixFileSystem();
  TextFile text(*files);
  EXPECT_EQ(text.Open(dir / "NONE.TXT"), kFileNotFound);
}

// ForEachLine, the one loop over the lines of a header or list file.
TEST(ForEachLineTest, HandsEveryLineOverOrStopsWithThePlace) {
  struct Case {
    const char* what;
    fixtures::FileOperation failing;  // Open: nothing fails
    bool opens;
    std::vector<std::string> lines;
    std::string stop;  // Describe() of the stop, "" for none
  };
  const std::vector<Case> cases = {
      {"ReadsEveryLine", fixtures::FileOperation::Open, true, {"one", "two"}, ""},
      {"FailedReadStops",
       fixtures::FileOperation::Read,
       true,
       {},
       "Runtime error 100 reading the list file LIST.TXT."},
      {"FailedCloseStopsAfterTheLines",
       fixtures::FileOperation::Close,
       true,
       {"one", "two"},
       "Runtime error 100 closing the list file LIST.TXT."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::MemoryFileSystem memory;
    memory.AddFile("LIST.TXT", "one\r\ntwo\r\n");
    fixtures::FaultFileSystem files(memory);
    if (c.failing != fixtures::FileOperation::Open)
      files.FailAt(c.failing, 1, true, kDiskReadError);
    std::vector<std::string> lines;
    std::string stop;
    try {
      EXPECT_EQ(ForEachLine(files, "LIST.TXT", "the list file LIST.TXT",
                            [&lines](const std::string& line) { lines.push_back(line); }),
                c.opens);
    } catch (const RunStop& s) {
      stop = Describe(s);
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(stop, c.stop);
  }
}

TEST(ForEachLineTest, FileThatDoesNotOpenCallsNothing) {
  fixtures::MemoryFileSystem files;
  int calls = 0;
  EXPECT_FALSE(ForEachLine(files, "NONE.TXT", "the header file NONE.TXT",
                           [&calls](const std::string&) { ++calls; }));
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace vortel::platform
