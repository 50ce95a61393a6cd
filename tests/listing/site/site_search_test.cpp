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
#include "listing/site/site_search.h"
#include "run/in_process_run.h"

namespace vortel::weblisting {
namespace {

using fixtures::FileSpec;
using listing::SiteSearch;

// Copies each view into a string of its own, so the words outlast the callback. Order and repeats
// stay as ForEachWord gives them.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  SiteSearch::ForEachWord(text, [&](std::string_view w) { words.emplace_back(w); });
  return words;
}

TEST(SiteSearch, WordsAreRunsOfLettersAndDigitsFolded) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  // The texts are code page 437 bytes, the expected words UTF-8. "STRA\xE1" stops before "E"
  // because a hex escape takes in as many hex digits as follow, so the two in one literal would
  // read as \xE1E. Case folding reaches Greek too: 0xE4 (Σ) and 0xE5 (σ) both come out as σ.
  for (const Case& c : std::vector<Case>{
           {"F0049001.ZIP", {"f0049001", "zip"}},
           {"PKZIP/PKUNZIP 2.04g archiver", {"pkzip", "pkunzip", "2", "04g", "archiver"}},
           {"  --  ", {}},
           {"", {}},
           // Letters of the upper half are letters, capitals fold.
           {"caf\x82 au lait, CAF\x90", {"café", "au", "lait", "café"}},
           {"STRA\xE1"
            "E M\x9ALLER \x8E\x99\x9A",
            {"straße", "müller", "äöü"}},
           {"\xE4\xEA\xE8\xE9\xE2 \xE5\xE6m", {"σωφθγ", "σμm"}},
           {"\xA6\xA7\xFC\x9F", {"ªºⁿƒ"}},
           // Signs, boxes, numbers that are no digits and control bytes part words.
           {"x\xABy\xFDz\xC4w\x01v\x9B"
            "u",
            {"x", "y", "z", "w", "v", "u"}}}) {
    // Compares whole lists, so a repeated word counts: "café" is expected twice from the one text.
    EXPECT_EQ(Words(c.text), c.words) << c.text;
  }
}

// The first character names the form: "+" for gaps between files, "*" for a bitmap, "-" for the
// files without the word. Numbers use the URL-safe base64 alphabet, A for 0 up to _ for 63, five
// bits a character, high bits first, with 32 added while more follow. So 1000 = 31 * 32 + 8 is
// written 63, 8: "_I".
TEST(SiteSearch, PostingsTakeTheShortestForm) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> files;
    std::uint32_t records;
    std::string postings;
  };
  std::vector<std::uint32_t> all(100);
  for (std::uint32_t r = 0; r < 100; ++r) all[r] = r;
  std::vector<std::uint32_t> allBut = all;
  // Index 40 holds the value 40, so file 40 is the one left out: 40 = 1 * 32 + 8, written 33, 8,
  // which is "hI".
  allBut.erase(allBut.begin() + 40);
  // In "*G_B", G is the start, 6, and each later character covers six files, lowest bit first: 6
  // to 11 fill "_", and 12 is the lowest bit of "B". As gaps the same seven files would take seven
  // characters after the sign instead of three.
  for (const Case& c : std::vector<Case>{
           {"rare files as gaps", {0, 5, 7}, 100, "+AFC"},
           {"a gap of more than five bits", {1000}, 2000, "+_I"},
           {"a run as a bitmap from its start",
            {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
            1000,
            "*K__"},
           {"a bitmap's last character holds what is left", {6, 7, 8, 9, 10, 11, 12}, 1000, "*G_B"},
           {"every file as none without it", all, 100, "-"},
           {"all but one as the one without it", allBut, 100, "-hI"},
           {"no file", {}, 100, "+"}}) {
    std::string out;
    SiteSearch::AppendPostings(out, c.files.data(), c.files.size(), c.records);
    EXPECT_EQ(out, c.postings) << c.name;
  }
}

// The zero-padded number keeps name order equal to record order, so a posting can be worked out
// from i: "Rare Needle" stands in record 5 alone. A fileSize of 8 shows up as 1,024 bytes in the
// records.
std::vector<FileSpec> Numbered(std::size_t count) {
  std::vector<FileSpec> files;
  for (std::size_t i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "F%04zu.ZIP", i);
    files.push_back(FileSpec{.fileName = name,
                             .description = i == 5 ? "Rare Needle" : "Common words",
                             .fileSize = 8,
                             .year = 126,
                             .month = 1,
                             .day = 2});
  }
  return files;
}

// The folder of the search index the site's index names in its search box.
std::string SearchFolder(const std::string& site) {
  // The 11 is the length of data-base=" itself. The value ends in a slash, so callers append file
  // names to the result directly.
  const std::string index = fixtures::ReadFileBytes(site + "/index.html");
  const std::size_t base = index.find("data-base=\"") + 11;
  return site + "/" + index.substr(base, index.find('"', base) - base);
}

// Joins the shards in number order, a thousand to a folder: w0 holds 0 to 999, w1 starts at 1000.
// Reading ends at the first number without a file, so the shards have to be numbered without gaps.
std::string Shards(const std::string& folder) {
  std::string shards;
  for (std::size_t n = 0;; ++n) {
    const std::string name =
        folder + "w" + std::to_string(n / 1000) + "/search-w" + std::to_string(n) + ".js";
    if (!fixtures::PathExists(name)) break;
    shards += fixtures::ReadFileBytes(name);
  }
  return shards;
}

TEST(SiteSearch, IndexFilesOfASite) {
  // More files than a chunk holds, and words in one file, in all but one
  // and in all.
  std::vector<FileSpec> files = Numbered(130);
  // The blanks around the text must be gone in the record, and the empty first line must leave no
  // entry: file 7 is expected to end in a list of one.
  files[7].extendedLine2 = "  extended LINE ";
  files[9].extendedLine1 = "first";
  files[9].extendedLine2 = "second";
  fixtures::TempDir board;
  test::WriteBoard(board, {{{"GAMES", "games/", "Games & more", 0}, files}});
  ASSERT_EQ(test::RunInProcess(board, {"--site=out", "--page-size=100"}).exitCode, 0);
  const std::string folder = SearchFolder(board / "out");
  const std::string manifest = fixtures::ReadFileBytes(folder + "search.js");
  // rfind with position 0 matches at the very start or not at all. The area's links climb with
  // "../" because the manifest lies in a folder of its own below the site, and "&" stays bare
  // since this is script, not HTML.
  EXPECT_EQ(manifest.rfind(
                "// Made by vortel --site, which replaces it when it makes the site again.\n"
                "vortelSearch(\"m\",0,{\"version\":3,\"records\":130,\"chunk\":32,\"folder\":1000,"
                "\"areas\":[[\"GAMES\",\"Games & "
                "more\",\"../games/games\",\"../file.html#games/\"]],\"shards\":[\"",
                0),
            0u)
      << manifest;
  EXPECT_NE(manifest.find("],\"prefixes\":[]});\n"), std::string::npos) << manifest;
  // Five chunks of records: the extended lines apart, file 128 on page 2.
  const std::string first = fixtures::ReadFileBytes(folder + "r0/search-r0.js");
  EXPECT_NE(first.find("vortelSearch(\"r\",0,[[0,1,\"F0000.ZIP\",1024,\"1.0 "
                       "KB\",\"2026-01-02\",\"Common words\",[]],"),
            std::string::npos);
  EXPECT_NE(first.find("[0,1,\"F0007.ZIP\",1024,\"1.0 KB\",\"2026-01-02\",\"Common "
                       "words\",[\"extended LINE\"]]"),
            std::string::npos);
  EXPECT_NE(first.find(",\"Common words\",[\"first\",\"second\"]]"), std::string::npos);
  // Record 128 is the first of chunk 4, as 128 / 32 = 4, and with 100 files a page it falls on
  // page 2, the second number of the record.
  EXPECT_NE(fixtures::ReadFileBytes(folder + "r0/search-r4.js")
                .find("vortelSearch(\"r\",4,[[0,2,\"F0128.ZIP\""),
            std::string::npos);
  // Every file of every word, whatever their number.
  const std::string shards = Shards(folder);
  EXPECT_NE(shards.find("[\"needle\",1,\"+F\"]"), std::string::npos);
  EXPECT_NE(shards.find("[\"rare\",1,\"+F\"]"), std::string::npos);
  EXPECT_NE(shards.find("[\"extended\",1,\"+H\"]"), std::string::npos);
  // "common" is in each file but number 5, so the posting names the absent one, F for 5, while the
  // count stays that of the files that have the word, 129.
  EXPECT_NE(shards.find("[\"common\",129,\"-F\"]"), std::string::npos);
  EXPECT_NE(shards.find("[\"zip\",130,\"-\"]"), std::string::npos);
  // 128 = 4 * 32 + 0, written 36, 0: "kA".
  EXPECT_NE(shards.find("[\"f0128\",1,\"+kA\"]"), std::string::npos);
}

// Four of the words share the eight bytes "abcdefgh" and differ from the ninth on, so a sort that
// stopped at eight could leave them in the wrong order. A word comes before its own extensions,
// digits before letters, and "été" last, as its UTF-8 starts with 0xC3, above "z".
TEST(SiteSearch, WordsAreInByteOrderPastTheirEighthByte) {
  std::vector<FileSpec> files = Numbered(1);
  files[0].description = "abcdefghz abcdefgha abcdefgh abcdefg";
  files[0].extendedLine1 = "abcdefgh0 abcdefgi \x82t\x82";
  fixtures::TempDir board;
  test::WriteBoard(board, {{{"GAMES", "games/", "Games", 0}, files}});
  ASSERT_EQ(test::RunInProcess(board, {"--site=out"}).exitCode, 0);
  std::string words;
  const std::string shards = Shards(SearchFolder(board / "out"));
  // An entry opens with [" and its word runs to the next quote, which a word of letters and digits
  // cannot contain. The postings follow a comma, so they are not picked up.
  for (std::size_t at = shards.find("[\""); at != std::string::npos;
       at = shards.find("[\"", at + 1))
    words += shards.substr(at + 2, shards.find('"', at + 2) - at - 2) + " ";
  EXPECT_EQ(words,
            "abcdefg abcdefgh abcdefgh0 abcdefgha abcdefghz abcdefgi f0000 zip \xC3\xA9t\xC3\xA9 ");
}

TEST(SiteSearch, APrefixOfManyWordsHasItsUnion) {
  // 5,000 names of their own: the words that begin with "f" would take
  // more than a query may fetch, those of "f0" to "f4" not.
  fixtures::TempDir board;
  test::WriteBoard(board, {{{"GAMES", "games/", "Games", 0}, Numbered(5000)}});
  ASSERT_EQ(test::RunInProcess(board, {"--site=out"}).exitCode, 0);
  const std::string folder = SearchFolder(board / "out");
  EXPECT_NE(fixtures::ReadFileBytes(folder + "search.js").find(",\"prefixes\":[\"f\"]});\n"),
            std::string::npos);
  // Each of the 5,000 names begins with "f", so the union is the whole board, written "-" with
  // nothing absent.
  EXPECT_EQ(fixtures::ReadFileBytes(folder + "p0/search-p0.js"),
            "// Made by vortel --site, which replaces it when it makes the site again.\n"
            "vortelSearch(\"p\",0,[\"f\",5000,\"-\"]);\n");
  EXPECT_FALSE(fixtures::PathExists(folder + "p0/search-p1.js"));
  // The union comes on top of the words: a single name keeps its own entry in the shards.
  EXPECT_NE(Shards(folder).find("[\"f4999\",1,\"+"), std::string::npos);
}

}  // namespace
}  // namespace vortel::weblisting
