// The site with its search index fed on a thread of its own against the
// site made on the run's thread alone: every file the same, byte for byte,
// and the thread known to have run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "listing/renderer.h"
#include "run/in_process_run.h"

namespace vortel::weblisting {
namespace {

using fixtures::FileSpec;

// count files of their own names, a name repeated now and then, words of
// their own and shared ones, extended lines on some.
std::vector<FileSpec> Files(const char* prefix, int count, std::uint8_t month) {
  std::vector<FileSpec> files;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%05d.ZIP", prefix, i % 7 == 3 ? i - 1 : i);
    FileSpec file{.fileName = name,
                  .description = "Word" + std::to_string(i * 37 % 1001) + " shared archive",
                  .fileSize = i + 1,
                  .year = 126,
                  .month = month,
                  .day = static_cast<std::uint8_t>(1 + i % 28)};
    if (i % 5 == 0) file.extendedLine1 = "line " + std::to_string(i);
    if (i % 11 == 0)
      file.extendedLine2 =
          "STRA\xE1"
          "E " +
          std::to_string(i / 11);
    files.push_back(file);
  }
  return files;
}

std::map<std::string, std::string> SiteFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[entry.path().lexically_relative(folder).string()] =
          fixtures::ReadFileBytes(entry.path().string());
    }
  }
  return files;
}

TEST(SiteThreads, TheSearchThreadMakesTheSameSite) {
  // More files than a batch handed to the thread, in three areas, pages
  // of 300: chunks, shards and a prefix's union cut across the batches.
  fixtures::TempDir board;
  test::WriteBoard(board, {{{"GAMES", "games/", "Games", 0}, Files("G", 1500, 1)},
                           {{"TOOLS", "tools/", "Tools", 0}, Files("T", 40, 2)},
                           {{"TEXTS", "texts/", "Texts", 0}, Files("X", 700, 3)}});
  std::map<std::string, std::string> plain;
  for (const char* threads : {"--threads=1", "--threads=2", "--threads=5"}) {
    const std::uint64_t before = listing::SiteSearchRecordsBeside();
    ASSERT_EQ(test::RunInProcess(board, {"--site=out", "--page-size=300", threads}).exitCode, 0);
    const std::uint64_t beside = listing::SiteSearchRecordsBeside() - before;
    const std::map<std::string, std::string> site = SiteFiles(board / "out");
    std::filesystem::remove_all(board / "out");
    if (plain.empty()) {
      EXPECT_EQ(beside, 0u) << "one thread feeds the index itself";
      plain = site;
      EXPECT_GT(plain.size(), 80u);  // 70 chunks of records among them
      continue;
    }
    EXPECT_EQ(beside, 2240u) << threads;
    EXPECT_EQ(site.size(), plain.size()) << threads;
    for (const auto& [name, bytes] : plain) {
      const auto it = site.find(name);
      ASSERT_NE(it, site.end()) << threads << ": " << name;
      EXPECT_EQ(it->second, bytes) << threads << ": " << name;
    }
  }
}

}  // namespace
}  // namespace vortel::weblisting
