// The site's search index: the words a text is searched by, the records in
// chunks, the words in sorted shards with their counts and first files,
// and the manifest that names them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "listing/site_search.h"
#include "run/in_process_run.h"

namespace vortel::weblisting {
namespace {

using fixtures::FileSpec;
using listing::SiteSearch;

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  SiteSearch::ForEachWord(text, [&](std::string_view w) { words.emplace_back(w); });
  return words;
}

TEST(SiteSearch, WordsAreRunsOfLettersAndDigitsInLowerCase) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  for (const Case& c : std::vector<Case>{
           {"F0049001.ZIP", {"f0049001", "zip"}},
           {"PKZIP/PKUNZIP 2.04g archiver", {"pkzip", "pkunzip", "2", "04g", "archiver"}},
           {"  --  ", {}},
           {"", {}},
           // A byte of the code page's upper half parts words, as in the query.
           {"caf\x82 au lait", {"caf", "au", "lait"}}}) {
    EXPECT_EQ(Words(c.text), c.words) << c.text;
  }
}

std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) return "";
  return text.substr(at, text.find(to, at + from.size()) + to.size() - at);
}

TEST(SiteSearch, IndexFilesOfASite) {
  std::vector<FileSpec> files;
  // More files than a chunk holds, and a word in more of them than a
  // word keeps the files of.
  for (std::size_t i = 0; i < SiteSearch::kRecordsPerChunk + 2; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04zu.ZIP", i);
    files.push_back(FileSpec{.fileName = name,
                             .description = i == 5 ? "Rare Needle" : "Common words",
                             .fileSize = 8,
                             .year = 126,
                             .month = 1,
                             .day = 2});
  }
  files[7].extendedLine2 = "  extended LINE ";
  fixtures::TempDir board;
  test::WriteBoard(board, {{{"GAMES", "games/", "Games & more", 0}, files}});
  ASSERT_EQ(test::RunInProcess(board, {"--site=out", "--page-size=100"}).exitCode, 0);
  // The index's search box names the folder of its search index.
  const std::string index = fixtures::ReadFileBytes(board / "out/index.html");
  const std::size_t base = index.find("data-base=\"") + 11;
  const std::string folder = board / ("out/" + index.substr(base, index.find('"', base) - base));
  const std::string manifest = fixtures::ReadFileBytes(folder + "search.js");
  EXPECT_EQ(manifest.rfind(
                "// Made by vortel --site, which replaces it when it makes the site again.\n"
                "vortelSearch(\"m\",0,{\"version\":1,\"records\":130,\"chunk\":128,\"postings\":64,"
                "\"areas\":[[\"GAMES\",\"Games & more\",\"../games/games\"]],\"shards\":[\"",
                0),
            0u)
      << manifest;
  // Two chunks of records: file 7 with its extended line, file 128 on page 2.
  const std::string first = fixtures::ReadFileBytes(folder + "search-r0.js");
  EXPECT_NE(first.find("vortelSearch(\"r\",0,[[0,1,\"F0000.ZIP\",1024,\"1.0 "
                       "KB\",\"2026-01-02\",\"Common words\",\"\"],"),
            std::string::npos);
  EXPECT_NE(
      first.find(
          "[0,1,\"F0007.ZIP\",1024,\"1.0 KB\",\"2026-01-02\",\"Common words\",\"extended LINE\"]"),
      std::string::npos);
  EXPECT_NE(fixtures::ReadFileBytes(folder + "search-r1.js")
                .find("vortelSearch(\"r\",1,[[0,2,\"F0128.ZIP\""),
            std::string::npos);
  std::string shards;
  for (std::size_t n = 0;; ++n) {
    const std::string name = folder + "search-w" + std::to_string(n) + ".js";
    if (!fixtures::PathExists(name)) break;
    shards += fixtures::ReadFileBytes(name);
  }
  // A rare word names its file; a common one its count and the first files only.
  EXPECT_NE(shards.find("[\"needle\",1,[5]]"), std::string::npos);
  EXPECT_NE(shards.find("[\"rare\",1,[5]]"), std::string::npos);
  EXPECT_NE(shards.find("[\"extended\",1,[7]]"), std::string::npos);
  const std::string common = Between(shards, "[\"common\",129,[", "]]");
  ASSERT_FALSE(common.empty());
  // Two commas before the files, one between each two of them.
  EXPECT_EQ(static_cast<std::size_t>(std::count(common.begin(), common.end(), ',')),
            2 + SiteSearch::kPostingsPerWord - 1);
  EXPECT_NE(shards.find("[\"zip\",130,[0,1,2,"), std::string::npos);
  EXPECT_NE(shards.find("[\"f0128\",1,[128]]"), std::string::npos);
}

}  // namespace
}  // namespace vortel::weblisting
