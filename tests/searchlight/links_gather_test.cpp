// A walk down a long left chain takes only the links of the records it will
// come back to. Every host lists such a chain alike, a bad link stops it
// alike, and a catalogue cut short under the walk stops it with error 100
// at the record the walk then reads.
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/memory_host.h"
#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "platform/host.h"
#include "searchlight/data_file.h"
#include "searchlight/file_catalogue.h"
#include "searchlight/records.h"
#include "support/run_stop.h"

namespace vortel::searchlight {
namespace {

// Builds a catalogue whose tree is one chain of 5000 left links, walks it by name through hosts
// with different abilities, and compares the names listed and the way the walk ended.
// WatchedFileSystem sits between the data file and the host, so a test can count gathers, make
// them fail or change the file just before one. WalkCatalogue turns a finished or stopped walk
// into a Walked to compare. No name is listed until the walk reaches the bottom of the chain, so a
// stop on the way down leaves the names empty.
constexpr int kFiles = 5000;

// The walk must list the files in the order they go in here, F1 to F5000, which is not text order:
// F10 follows F9.
fixtures::DataFileImage LeftChain() {
  std::vector<fixtures::FileSpec> files;
  for (int i = 1; i <= kFiles; ++i) files.push_back({.fileName = "F" + std::to_string(i)});
  return fixtures::MakeFileCatalogue(files, fixtures::TreeShape::LeftChain);
}

// A host passed through, that counts the gathers that came and may act
// before one.
class WatchedFileSystem final : public platform::FileSystem {
 public:
  explicit WatchedFileSystem(platform::FileSystem& inner) : inner_(inner) {}
  int OpenData(const std::string& name, platform::FileHandle& handle) override {
    return inner_.OpenData(name, handle);
  }
  int OpenText(const std::string& name, platform::FileHandle& handle) override {
    return inner_.OpenText(name, handle);
  }
  platform::HostStatus CreateListing(const std::string& name,
                                     platform::FileHandle& handle) override {
    return inner_.CreateListing(name, handle);
  }
  int Seek(platform::FileHandle handle, std::uint64_t position) override {
    return inner_.Seek(handle, position);
  }
  int Read(platform::FileHandle handle, void* buffer, std::size_t count,
           std::size_t& got) override {
    return inner_.Read(handle, buffer, count, got);
  }
  int ReadAt(platform::FileHandle handle, std::uint64_t position, void* buffer, std::size_t count,
             std::size_t& got) override {
    return inner_.ReadAt(handle, position, buffer, count, got);
  }
  // The hook runs first, so it can change the file before the host reads it, and it runs even when
  // the gather is then made to fail. A forced failure returns before the inner host is asked, and
  // gathered counts successes alone.
  int GatherAt(platform::FileHandle handle, std::uint64_t position, std::size_t recordLength,
               std::size_t count, std::size_t fieldOffset, std::size_t fieldSize,
               void* out) override {
    if (beforeGather) beforeGather(position, recordLength, count);
    if (failGathers) return platform::kDiskReadError;
    const int err =
        inner_.GatherAt(handle, position, recordLength, count, fieldOffset, fieldSize, out);
    if (err == 0) ++gathered;
    return err;
  }
  platform::HostStatus Write(platform::FileHandle handle, const void* data,
                             std::size_t count) override {
    return inner_.Write(handle, data, count);
  }
  int Close(platform::FileHandle handle) override { return inner_.Close(handle); }
  int Size(platform::FileHandle handle, std::uint64_t& size) override {
    return inner_.Size(handle, size);
  }
  bool IsTerminal(platform::FileHandle handle) override { return inner_.IsTerminal(handle); }

  std::function<void(std::uint64_t, std::size_t, std::size_t)> beforeGather;
  bool failGathers = false;
  int gathered = 0;

 private:
  // Held by reference, so the wrapped host must outlive this object.
  platform::FileSystem& inner_;
};

struct Walked {
  std::vector<std::string> names;
  int exitCode = 0;
  std::string stopText;
};

Walked WalkCatalogue(platform::FileSystem& files, const std::string& name) {
  // Declared outside the try block, so names listed before a stop are returned along with it.
  Walked walked;
  DataFile file(files, files, nullptr, StopKind::ConsoleMessage);
  try {
    RootBlock root;
    OpenFileCatalogue(file, name, root);
    FileRecord buffer;
    WalkByName(file, root.treeRoot(), buffer,
               [&] { walked.names.emplace_back(buffer.fileName()); });
  } catch (const RunStop& stop) {
    walked.exitCode = stop.exitCode;
    walked.stopText = stop.text;
  }
  return walked;
}

TEST(LinksGatherTest, EveryHostWalksALeftChainAlike) {
  std::vector<std::string> inOrder;
  for (int i = 1; i <= kFiles; ++i) inOrder.push_back("F" + std::to_string(i));
  fixtures::DataFileImage badLink = LeftChain();
  // Links are stored low byte first: 0x28, 0x23 is 0x2328, or 9000. The bytes above are already
  // zero, as the old link was at most 5000.
  badLink.records[2999][1] = 0x28;  // record 3000's left link: record 9000, past the end
  badLink.records[2999][2] = 0x23;
  struct Case {
    const char* what;
    std::string bytes;
    Walked expected;
  };
  fixtures::TempDir dir;
  // The bad link at record 3000 is met on the way down from the root, before a name is listed,
  // hence the empty list.
  const std::vector<Case> cases = {
      {"whole", LeftChain().Bytes(), {inOrder, 0, ""}},
      {"a link past the end",
       badLink.Bytes(),
       {{}, 100, "reading record 9000 of " + (dir / "CAT.SL2")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("CAT.SL2", c.bytes);
    std::unique_ptr<platform::FileSystem> posix = platform::MakePosixFileSystem();
    fixtures::MemoryFileSystem gathering, reading, seeking;
    reading.gathers = false;
    seeking.gathers = seeking.positionalReads = false;
    for (fixtures::MemoryFileSystem* memory : {&gathering, &reading, &seeking}) {
      // The memory hosts hold the file under its path on disk, so one expected stop text fits all
      // the hosts.
      memory->AddFile(dir / "CAT.SL2", c.bytes);
    }
    struct Host {
      const char* what;
      platform::FileSystem& files;
      bool gathers;
      bool failGathers = false;
    };
    // A gather that fails is no error: the records are read whole instead.
    for (Host host : {Host{"posix", *posix, true}, Host{"memory", gathering, true},
                      Host{"memory, whole records", reading, false},
                      Host{"memory, seek and read", seeking, false},
                      Host{"memory, every gather failing", gathering, false, true}}) {
      SCOPED_TRACE(host.what);
      WatchedFileSystem watched(host.files);
      watched.failGathers = host.failGathers;
      const Walked walked = WalkCatalogue(watched, dir / "CAT.SL2");
      EXPECT_EQ(walked.names, c.expected.names);
      EXPECT_EQ(walked.exitCode, c.expected.exitCode);
      EXPECT_EQ(walked.stopText, c.expected.stopText);
      // A forced failure is not counted, so the last host must show 0 although the memory host
      // under it can gather.
      EXPECT_EQ(watched.gathered > 0, host.gathers);
    }
  }
}

TEST(LinksGatherTest, CatalogueCutShortUnderTheWalkStopsAtTheRecordReadThen) {
  fixtures::TempDir dir;
  const fixtures::DataFileImage image = LeftChain();
  dir.Write("CAT.SL2", image.Bytes());
  const std::string name = dir / "CAT.SL2";
  std::unique_ptr<platform::FileSystem> posix = platform::MakePosixFileSystem();
  WatchedFileSystem watched(*posix);
  // Cut to the first 1500 records (and a part of the next) once the walk is
  // well under way; the record then wanted is the last of that gather.
  std::int32_t wanted = 0;
  int calls = 0;
  watched.beforeGather = [&](std::uint64_t position, std::size_t length, std::size_t count) {
    // The cut is made once, before the fourth gather. Should fewer come, wanted stays 0 and the
    // check after the walk fails.
    if (++calls != 4) return;
    ASSERT_EQ(::truncate(name.c_str(), image.firstRecordOffset + 1500 * 256 + 100), 0);
    // The division gives the gather's first record counted from 0; adding count gives its last
    // counted from 1. A first index of 2000 and a count of 100 give record 2100. The chain runs
    // from high numbers to low, so the last record is the one needed first.
    wanted = static_cast<std::int32_t>((position - image.firstRecordOffset) / length + count);
  };
  const Walked walked = WalkCatalogue(watched, name);
  // Record 1501 is cut in part; a higher number lies wholly past the cut.
  ASSERT_GT(wanted, 1501);
  EXPECT_EQ(walked.exitCode, 100);
  EXPECT_EQ(walked.stopText, "reading record " + std::to_string(wanted) + " of " + name);
  EXPECT_TRUE(walked.names.empty());
}

}  // namespace
}  // namespace vortel::searchlight
