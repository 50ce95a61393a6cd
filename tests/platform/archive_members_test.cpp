// The archive's table and the members read from it: names decoded as the
// archive says (ZIP's UTF-8 flag) or else as code page 437, catalogues read
// in the one pass that reads the table, and header and list files in one
// pass more, however many.
#include "platform/archive/archive_members.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/process.h"

namespace vortel::platform::archive {
namespace {

using fixtures::ProcessOptions;
using fixtures::ProcessResult;
using fixtures::RunProcess;
using fixtures::TempDir;

void Shell(const std::string& command, const std::string& workDir,
           const std::vector<std::string>& env = {}) {
  ProcessOptions options;
  options.workDir = workDir;
  options.env = env;
  const ProcessResult r = RunProcess("/bin/sh", {"-c", command}, options);
  ASSERT_EQ(r.exitCode, 0) << command << "\n" << r.err;
}

std::string Bytes(ArchiveMembers& members, const std::string& path) {
  for (std::size_t i = 0; i < members.members().size(); ++i) {
    if (members.members()[i].path != path) continue;
    const auto bytes = members.Bytes(i);
    if (bytes == nullptr) return "(fault)";
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }
  return "(none)";
}

// "CAFÉ.TXT" as DOS wrote it (byte 0x82, no flag: bsdtar in the C locale
// keeps the bytes) and as a UTF-8 host packs it (the UTF-8 flag set): the
// same code page 437 name either way.
TEST(ArchiveMembers, ZipNamesAreUtf8WhenFlaggedElseCodePage437) {
  TempDir work;
  work.Write("raw/CAF\x82.TXT", "dos");
  work.Write("utf8/CAF\xC3\x89.TXT", "unix");
  ASSERT_NO_FATAL_FAILURE(
      Shell("cd raw && bsdtar --format zip -cf ../RAW.ZIP *", work.path(), {"LC_ALL=C"}));
  ASSERT_NO_FATAL_FAILURE(
      Shell("cd utf8 && bsdtar --format zip -cf ../UTF8.ZIP *", work.path(), {"LC_ALL=C.UTF-8"}));
  ArchiveMembers raw(work / "RAW.ZIP");
  ArchiveMembers utf8(work / "UTF8.ZIP");
  ASSERT_EQ(raw.fault(), Fault::None) << raw.words();
  ASSERT_EQ(utf8.fault(), Fault::None) << utf8.words();
  ASSERT_EQ(raw.members().size(), 1u);
  ASSERT_EQ(utf8.members().size(), 1u);
  EXPECT_EQ(raw.members()[0].path, "CAF\x82.TXT");
  EXPECT_EQ(utf8.members()[0].path, "CAF\x90.TXT");  // É is 0x90 in code page 437
}

TEST(ArchiveMembers, CataloguesComeWithTheTableTextsInOnePassMore) {
  TempDir work;
  work.Write("tree/FILEDIR.SL2", "directory");
  work.Write("tree/files/games.sl2", "games");
  work.Write("tree/VORTEL.HDR", "header\r\n");
  work.Write("tree/AREAS.LST", "GAMES\r\n");
  work.Write("tree/files/UPLOAD.ZIP", "not read");
  // Large enough for its pages to be taken on a thread ahead of the reads.
  const std::string big(std::size_t{3} << 20, 'B');
  work.Write("tree/files/BIG.SL2", big);
  ASSERT_NO_FATAL_FAILURE(Shell("cd tree && bsdtar -czf ../BOARD.TGZ *", work.path()));
  ArchiveMembers members(work / "BOARD.TGZ");
  ASSERT_EQ(members.fault(), Fault::None) << members.words();
  EXPECT_EQ(members.passes(), 1u);
  std::vector<std::size_t> texts;
  for (std::size_t i = 0; i < members.members().size(); ++i) {
    const Member& member = members.members()[i];
    EXPECT_EQ(member.bytes != nullptr, IsCatalogueName(member.path)) << member.path;
    if (member.path == "VORTEL.HDR" || member.path == "AREAS.LST") texts.push_back(i);
  }
  EXPECT_EQ(Bytes(members, "FILEDIR.SL2"), "directory");
  EXPECT_EQ(Bytes(members, "files/games.sl2"), "games");
  EXPECT_EQ(Bytes(members, "files/BIG.SL2"), big);
  EXPECT_EQ(members.passes(), 1u);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(members.ReadMembers(texts));
  EXPECT_EQ(members.passes(), 2u);
  EXPECT_EQ(Bytes(members, "VORTEL.HDR"), "header\r\n");
  EXPECT_EQ(Bytes(members, "AREAS.LST"), "GAMES\r\n");
  EXPECT_EQ(members.passes(), 2u);
  for (const Member& member : members.members()) {
    if (member.path == "files/UPLOAD.ZIP") {
      EXPECT_EQ(member.bytes, nullptr);
    }
  }
}

}  // namespace
}  // namespace vortel::platform::archive
