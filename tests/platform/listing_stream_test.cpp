#include "platform/listing_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "platform/dos_error.h"
#include "platform/host.h"
#include "run/in_process_run.h"

namespace vortel::platform {
namespace {

// The real file system, counting the writes that reach it.
class CountingFileSystem final : public FileSystem {
 public:
  int OpenData(const std::string& name, FileHandle& handle) override {
    return real_->OpenData(name, handle);
  }
  int OpenText(const std::string& name, FileHandle& handle) override {
    return real_->OpenText(name, handle);
  }
  platform::HostStatus CreateListing(const std::string& name, FileHandle& handle) override {
    return real_->CreateListing(name, handle);
  }
  int Seek(FileHandle handle, std::uint64_t position) override {
    return real_->Seek(handle, position);
  }
  int Read(FileHandle handle, void* buffer, std::size_t count, std::size_t& got) override {
    return real_->Read(handle, buffer, count, got);
  }
  platform::HostStatus Write(FileHandle handle, const void* data, std::size_t count) override {
    ++writes;
    return real_->Write(handle, data, count);
  }
  int Close(FileHandle handle) override { return real_->Close(handle); }
  int Size(FileHandle handle, std::uint64_t& size) override { return real_->Size(handle, size); }
  bool IsTerminal(FileHandle handle) override { return terminal || real_->IsTerminal(handle); }
  bool TakesUtf8(FileHandle handle) override { return utf8Terminal || real_->TakesUtf8(handle); }

  int writes = 0;
  // The listing's file stands in for a terminal, one under a UTF-8 locale or not.
  bool terminal = false;
  bool utf8Terminal = false;

 private:
  std::unique_ptr<FileSystem> real_ = MakePosixFileSystem();
};

TEST(ListingStreamTest, BuffersUntilFullOrFlushed) {
  fixtures::TempDir dir;
  CountingFileSystem files;
  ListingStream out(files);
  ASSERT_EQ(out.Open(dir / "OUT.TXT").error(), kNoError);
  for (int i = 0; i < 1000; ++i) out.WriteLine("a line of the listing");
  EXPECT_EQ(files.writes, 0);
  const std::string big(ListingStream::kBufferSize, 'b');
  out.Write(big);
  EXPECT_EQ(out.Close().error(), kNoError);
  EXPECT_LE(files.writes, 2);
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += "a line of the listing\r\n";
  EXPECT_EQ(fixtures::ReadFileBytes(dir / "OUT.TXT"), expected + big);
}

// The listing's code: translated to UTF-8 where the destination takes it or
// where it is asked for, and otherwise the bytes as made. An escape byte is
// kept from a terminal, whatever the code.
TEST(ListingStreamTest, EncodingDecidesTheBytesThatGoOut) {
  const std::string made = "\xB2\xB1\xB0 Caf\x82 \x1B \xCD\x10 x\r\n";
  const std::string utf8 =
      "\xE2\x96\x93\xE2\x96\x92\xE2\x96\x91 Caf\xC3\xA9 \x1B \xE2\x95\x90\xE2\x96\xBA x\r\n";
  const std::string utf8OnTerminal =
      "\xE2\x96\x93\xE2\x96\x92\xE2\x96\x91 Caf\xC3\xA9 \xE2\x86\x90 \xE2\x95\x90\xE2\x96\xBA "
      "x\r\n";
  // No control byte reaches a terminal raw, the triangle's included; to a
  // terminal that does not decode UTF-8, bytes 0x80 to 0x9F are commands too.
  const std::string cp437OnTerminal = "\xB2\xB1\xB0 Caf? ? \xCD? x\r\n";
  // A terminal that takes UTF-8 is sent nothing else: the code page 437
  // bytes are no UTF-8, and one pair of them may be a C1 control's.
  const std::string cp437OnUtf8Terminal = "??? Caf? ? ?? x\r\n";
  // One that does not is sent no UTF-8 either, only ASCII.
  const std::string asciiOnTerminal = "??? Caf? ? ?? x\r\n";
  struct Case {
    const char* what;
    ListingEncoding encoding;
    bool terminal;
    bool utf8Terminal;
    std::string want;
  };
  const Case cases[] = {
      {"automatic to a file", ListingEncoding::Automatic, false, false, made},
      {"automatic to a UTF-8 terminal", ListingEncoding::Automatic, true, true, utf8OnTerminal},
      {"automatic to another terminal", ListingEncoding::Automatic, true, false, cp437OnTerminal},
      {"utf-8 to a file", ListingEncoding::Utf8, false, false, utf8},
      {"utf-8 to a terminal that is not UTF-8", ListingEncoding::Utf8, true, false,
       asciiOnTerminal},
      {"cp437 to a file", ListingEncoding::Cp437, false, false, made},
      {"cp437 to a UTF-8 terminal", ListingEncoding::Cp437, true, true, cp437OnUtf8Terminal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::TempDir dir;
    CountingFileSystem files;
    files.terminal = c.terminal;
    files.utf8Terminal = c.utf8Terminal;
    ListingStream out(files);
    out.SetEncoding(c.encoding);
    ASSERT_EQ(out.Open(dir / "OUT.TXT").error(), kNoError);
    out.Write(made);
    ASSERT_EQ(out.Close().error(), kNoError);
    EXPECT_EQ(fixtures::ReadFileBytes(dir / "OUT.TXT"), c.want);
  }
}

TEST(ListingStreamTest, FailedWriteIsStickyAndStopsAllOutput) {
  struct Case {
    const char* what;
    std::size_t bytesBeforeTest;  // enough to overflow the buffer, or a few
  };
  for (const Case c : {Case{"surfaces at close", 10},
                       Case{"surfaces when the buffer fills", ListingStream::kBufferSize + 10}}) {
    SCOPED_TRACE(c.what);
    CountingFileSystem files;
    ListingStream out(files);
    ASSERT_EQ(out.Open("/dev/full").error(), kNoError);
    out.Write(std::string(c.bytesBeforeTest, 'x'));
    if (c.bytesBeforeTest > ListingStream::kBufferSize) {
      EXPECT_EQ(out.PendingError(), kDiskWriteError);
    } else {
      EXPECT_EQ(out.PendingError(), kNoError);
    }
    const int writesAtError = c.bytesBeforeTest > ListingStream::kBufferSize ? files.writes : -1;
    out.WriteLine("more");
    out.Write(std::string(ListingStream::kBufferSize * 2, 'y'));
    // The first failure is kept with the host's words for it, which the
    // stop carries to the line after its report.
    const HostStatus closed = out.Close();
    EXPECT_EQ(closed.error(), kDiskWriteError);
    EXPECT_NE(closed.words().find("/dev/full"), std::string::npos) << closed.words();
    EXPECT_EQ(out.PendingFailure().words(), closed.words());
    EXPECT_EQ(out.Close().error(), kDiskWriteError);  // a second close changes nothing
    if (writesAtError >= 0) {
      EXPECT_EQ(files.writes, writesAtError);
    }
    EXPECT_EQ(files.writes, 1);  // the one write that failed
  }
}

// A stream given no SiteFolder says so to a page's open, rather than
// opening nothing and answering 0.
TEST(ListingStreamTest, PageOpenWithoutASiteFolderIsNotSupported) {
  fixtures::TempDir dir;
  CountingFileSystem files;
  ListingStream listingOnly(files);
  EXPECT_EQ(listingOnly.OpenStaged(dir.path(), "index.html", "<!--").error(), kNotSupported);
  EXPECT_EQ(listingOnly.OpenInFolder(dir.path(), "a.js", "//").error(), kNotSupported);
  EXPECT_FALSE(listingOnly.IsOpen());
  ListingStream pages(files, files);
  ASSERT_EQ(pages.OpenInFolder(dir.path(), "a.js", "//").error(), kNoError);
  pages.Write("//");
  EXPECT_EQ(pages.Close().error(), kNoError);
  EXPECT_EQ(fixtures::ReadFileBytes(dir / "a.js"), "//");
}

TEST(ListingStreamTest, RunToAFullDiskEndsWithRuntimeError101) {
  // A small listing fails when it is closed; a large one at the first test
  // after its buffer went out, in the middle of the walk.
  for (int files : {1, 3000}) {
    SCOPED_TRACE(files);
    fixtures::TempDir dir;
    std::vector<fixtures::FileSpec> wanted;
    for (int i = 0; i < files; ++i) {
      wanted.push_back({.fileName = "F" + std::to_string(i) + ".ZIP",
                        .description = "A description long enough to fill lines",
                        .fileSize = 8});
    }
    test::WriteBoard(dir, {{{.name = "GAMES", .description = "Games"}, wanted},
                           {{.name = "MORE", .description = "More"}, wanted}});
    const test::InProcessRun run = test::RunInProcess(dir, {"*/dev/full"});
    EXPECT_EQ(run.exitCode, kDiskWriteError);
    EXPECT_EQ(run.report.rfind("Runtime error 101 ", 0), 0u) << run.report;
    ASSERT_EQ(test::SplitLines(run.report).size(), 1u);
    EXPECT_EQ(run.report.substr(run.report.size() - 3), ".\r\n");
  }
}

}  // namespace
}  // namespace vortel::platform
