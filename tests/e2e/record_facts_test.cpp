// A record's derived facts (its size in bytes, its status mark, its
// extended lines) as every output shows them: the text listing, the JSON
// document, the JSON lines, the web page, the site's search, its feed and
// the audit. One board holds a file for each case; each output is read for
// that file's size and mark, so an output with its own copy of a rule that
// drifts from the others fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/listing_schema.h"
#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "run/in_process_run.h"

namespace vortel::e2e {
namespace {

using fixtures::FileSpec;

struct FactCase {
  const char* label;
  const char* name;
  std::int32_t units;
  bool plus;
  bool star;
  // Laid out by hand: the text line's size column (the kilobytes, 9 wide,
  // and K) and mark, the bytes as documents write them, grouped, and the
  // size for people. A negative size is a damaged record's: every output
  // shows it negative, as stored.
  const char* textSize;
  const char* mark;
  const char* bytes;
  const char* grouped;
  const char* human;
};

// Sizes -3, 0, 1 and 2^31 - 1 units, and each combination of the two marks:
// the plus mark wins over the star.
const FactCase kCases[] = {
    {"NegativeNoMark", "NEG.ZIP", -3, false, false, "     -0.4K", "", "-384", "-384", "-384 bytes"},
    {"ZeroPlus", "ZERO.ZIP", 0, true, false, "      0.0K", "+", "0", "0", "0 bytes"},
    {"OneStar", "ONE.ZIP", 1, false, true, "      0.1K", "*", "128", "128", "128 bytes"},
    {"LargestBothMarks", "MAX.ZIP", 2147483647, true, true, "268435455.9K", "+", "274877906816",
     "274,877,906,816", "256.0 GB"},
};

void PrintTo(const FactCase& c, std::ostream* os) { *os << c.label; }

std::vector<FileSpec> Files() {
  std::vector<FileSpec> files;
  for (const FactCase& c : kCases) {
    FileSpec file{.fileName = c.name, .description = c.label, .fileSize = c.units};
    file.year = 126;
    file.month = 12;
    file.day = 1;
    file.plus = c.plus;
    file.star = c.star;
    file.extendedLine1 = "  first ";
    file.extendedLine2 = " second";
    files.push_back(file);
  }
  return files;
}

// What each output made of the board, read once for every case.
class RecordFacts : public testing::TestWithParam<FactCase> {
 protected:
  static void SetUpTestSuite() {
    board_ = new fixtures::TempDir;
    test::WriteBoard(*board_, {{{"FILES", "files/", "Files", 0}, Files()}});
    // Five bytes on disk: one unit, so only ONE.ZIP's size agrees.
    for (const FactCase& c : kCases) board_->Write(std::string("files/") + c.name, "12345");
    auto listing = [](std::vector<std::string> args, const std::string& name) {
      const test::ListingRun run = test::RunToFile(*board_, std::move(args), name);
      EXPECT_EQ(run.run.exitCode, 0) << run.run.console;
      return run.listing;
    };
    text_ = listing({"/E"}, "LIST.TXT");
    json_ = listing({"--json", "/E"}, "LIST.JSON");
    jsonLines_ = listing({"--json-lines", "/E"}, "LIST.JSONL");
    html_ = listing({"--html", "/E"}, "LIST.HTM");
    // Every file's size differs but one: the audit ends with its findings' code.
    const test::ListingRun audit = test::RunToFile(*board_, {"--audit"}, "AUDIT.TXT");
    EXPECT_EQ(audit.run.exitCode, 10) << audit.run.console;
    audit_ = audit.listing;
    auditJson_ = test::RunToFile(*board_, {"--audit", "--json"}, "AUDIT.JSON").listing;
    EXPECT_EQ(test::RunInProcess(*board_, {"--site=site"}).exitCode, 0);
    // The search index's folder is the one the index's search box names.
    const std::string index = fixtures::ReadFileBytes(*board_ / "site/index.html");
    const std::size_t base = index.find("data-base=\"") + 11;
    search_ = fixtures::ReadFileBytes(
        *board_ / "site/" + index.substr(base, index.find('"', base) - base) + "r0/search-r0.js");
    feed_ = fixtures::ReadFileBytes(*board_ / "site/new.xml");
  }
  static void TearDownTestSuite() {
    delete board_;
    board_ = nullptr;
  }

  static bool Holds(const std::string& output, const std::string& piece) {
    return output.find(piece) != std::string::npos;
  }

  static inline fixtures::TempDir* board_ = nullptr;
  static inline std::string text_, json_, jsonLines_, html_, audit_, auditJson_, search_, feed_;
};

TEST_P(RecordFacts, EveryOutputShowsTheSameSizeAndMark) {
  const FactCase& c = GetParam();
  const std::string name = c.name;
  const std::string mark = c.mark;
  const std::string bytes = c.bytes;
  const std::string human = c.human;
  const std::string padded = name + std::string(12 - name.size(), ' ');
  // Text: the name padded to 12, the mark or a blank, the size column.
  EXPECT_TRUE(Holds(text_, padded + (mark.empty() ? " " : mark) + c.textSize)) << text_;
  // JSON and JSON lines share the file's fields.
  const std::string fields = "\"name\": \"" + name + "\", \"mark\": \"" + mark +
                             "\", \"sizeBytes\": " + bytes + ", \"sizeKb\": ";
  EXPECT_TRUE(Holds(json_, fields)) << json_;
  EXPECT_TRUE(Holds(jsonLines_, fields)) << jsonLines_;
  // The web page: the mark's cell, the exact bytes to sort by and in the
  // title, the size for people.
  EXPECT_TRUE(Holds(html_, name + "</td><td class=\"c-mark\">" + mark +
                               "</td><td class=\"c-size\" data-key=\"" + bytes + "\" title=\"" +
                               c.grouped + " bytes\">" + human + "</td>"))
      << html_;
  // The site's search: no mark; the bytes and the size for people, and the
  // extended lines, trimmed, one by one.
  EXPECT_TRUE(Holds(search_, "\"" + name + "\"," + bytes + ",\"" + human + "\",\"2026-12-01\",\"" +
                                 c.label + "\",[\"first\",\"second\"]]"))
      << search_;
  // The feed: no mark; the size for people and the grouped bytes, and the
  // extended lines each on a line of its own.
  EXPECT_TRUE(Holds(feed_, "<summary type=\"text\">" + name + " in FILES (Files), " + human + " (" +
                               c.grouped + " bytes), 2026-12-01: " + c.label +
                               "\nfirst\nsecond</summary>"))
      << feed_;
  // The audit: no mark; a size finding with the catalogue's bytes, but for
  // the one file whose five bytes are its one unit.
  const bool agrees = c.units == 1;
  EXPECT_EQ(
      Holds(audit_, "size\tFILES\t" + name + "\tcatalogue " + bytes + " bytes, disk 5 bytes\n"),
      !agrees)
      << audit_;
  EXPECT_EQ(Holds(auditJson_, "\"file\": \"" + name + "\", \"catalogueBytes\": " + bytes +
                                  ", \"diskBytes\": 5}"),
            !agrees)
      << auditJson_;
  for (const std::string* output : {&search_, &feed_, &audit_}) {
    EXPECT_FALSE(Holds(*output, name + "+") || Holds(*output, name + "*"));
  }
}

// A board whose only file is a damaged record of a negative size: its
// totals are negative, and the documents still fit their schema.
TEST(RecordFactsSchema, NegativeSizeTotalsAndFindingFitTheSchema) {
  fixtures::TempDir board;
  test::WriteBoard(board, {{{"FILES", "files/", "Files", 0},
                            {{.fileName = "NEG.ZIP", .description = "Damaged", .fileSize = -3}}}});
  board.Write("files/NEG.ZIP", "12345");
  const test::ListingRun json = test::RunToFile(board, {"--json"}, "LIST.JSON");
  ASSERT_EQ(json.run.exitCode, 0) << json.run.console;
  EXPECT_NE(json.listing.find("\"totalKb\": -0.375,\n  \"totalBytes\": -384,"), std::string::npos)
      << json.listing;
  EXPECT_EQ(fixtures::SchemaMisfit(board / "LIST.JSON", fixtures::JsonForm::Document), "");
  ASSERT_EQ(test::RunToFile(board, {"--json-lines"}, "LIST.JSONL").run.exitCode, 0);
  EXPECT_EQ(fixtures::SchemaMisfit(board / "LIST.JSONL", fixtures::JsonForm::Lines), "");
  const test::ListingRun audit = test::RunToFile(board, {"--audit", "--json"}, "AUDIT.JSON");
  ASSERT_EQ(audit.run.exitCode, 10) << audit.run.console;
  EXPECT_EQ(fixtures::SchemaMisfit(board / "AUDIT.JSON", fixtures::JsonForm::Audit), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordFacts, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FactCase>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
}  // namespace vortel::e2e
