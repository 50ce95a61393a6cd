// The JSON-lines rendering: its records, byte for byte on a small board,
// the same content as the JSON document for the same command line, and an
// end record that says why a stopped run is incomplete.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/listing_schema.h"
#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "listing/mini_json.h"
#include "run/in_process_run.h"

namespace vortel::weblisting {
namespace {

using fixtures::FileSpec;
using test::Area;
using test::RunToFile;
using test::WriteBoard;
using testjson::Value;

// Builds one board of two areas and three files and compares what the listing run prints for it
// with fixed text or with another rendering. The run's text goes through Records, which parses
// each line; DocumentOfRecords then folds the records back into one nested document, and Canon
// gives parsed values a plain text form that two renderings can be compared in. The tests that
// stop a run early damage a catalogue after the board is written and before the program runs, then
// look at the last two records.
std::vector<Area> TwoAreas() {
  // Sizes are given in units of 128 bytes: 18708 * 128 = 2394624 bytes, which is 2338.5 KB. The
  // year counts from 1900, so 95 is 1995.
  FileSpec doom{.fileName = "DOOM19S.ZIP",
                .description = "DOOM shareware",
                .fileSize = 18708,
                .year = 95,
                .month = 2,
                .day = 1};
  // The blanks at both ends are there to be trimmed; the record is expected to hold "Knee-Deep".
  doom.extendedLine1 = "  Knee-Deep  ";
  // No date is set, so the fixture's default applies and shows up as 1992-01-01 in the expected
  // records.
  FileSpec keen{.fileName = "KEEN4.ZIP", .description = "Commander Keen 4", .fileSize = 2704};
  keen.plus = true;
  // Year 126 is 2026, which checks a date past 1999. Nine units of 128 bytes make 1152 bytes, or
  // 1.125 KB, so the totals carry a fraction. The quotes need escaping, and byte 0x10 must come
  // out as a code page 437 glyph.
  FileSpec note{.fileName = "READ.ME",
                .description = "\"Quoted\" \x10",
                .fileSize = 9,
                .year = 126,
                .month = 12,
                .day = 18};
  note.extendedLine1 = "first";
  note.extendedLine2 = "second";
  return {{{"GAMES", "games/", "Games", 10}, {doom, keen}},
          {{"TEXTS", "texts/", "Texts \xCD", 20}, {note}}};
}

// The records of a run's output, one per line.
std::vector<Value> Records(const std::string& text) {
  std::vector<Value> records;
  std::size_t start = 0;
  // The step moves start past the line end before the next search uses it. Text after the last
  // line end is never parsed.
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    records.push_back(testjson::Parse(text.substr(start, end - start)));
  }
  // start equals the text's length only when nothing follows the last line end, so a record cut
  // off midway fails here.
  EXPECT_EQ(start, text.size()) << "the last record ends its line";
  return records;
}

// A value written out again, members in their order, for comparing.
std::string Canon(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Null:
      return "null";
    case Value::Kind::Bool:
      return v.boolean ? "true" : "false";
    case Value::Kind::Number:
      // The number's own spelling is kept, so 338 and 338.0 would count as different.
      return v.text;
    case Value::Kind::String:
      // Nothing is escaped again: the result serves for comparison and need not be valid JSON.
      return "\"" + v.text + "\"";
    case Value::Kind::Array: {
      std::string out = "[";
      for (const Value& item : v.items) out += (out.size() > 1 ? "," : "") + Canon(item);
      return out + "]";
    }
    case Value::Kind::Object: {
      std::string out = "{";
      for (const auto& [key, value] : v.members) {
        // The opening brace is one character, so a longer text means that a member came before and
        // a comma is due. The inner parentheses make a std::string first, as two literals cannot
        // be added.
        out += (out.size() > 1 ? "," : "") + ("\"" + key + "\":") + Canon(value);
      }
      return out + "}";
    }
  }
  return "";
}

// The document that the records stand for, written as Canon writes one.
std::string DocumentOfRecords(const std::vector<Value>& records) {
  // Joins a record's members in their order, leaving out the names in skip. Those are "type" and
  // "area", which the document expresses by nesting instead.
  auto members = [](const Value& record, std::vector<std::string> skip) {
    std::string out;
    for (const auto& [key, value] : record.members) {
      if (std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
      out += (out.empty() ? "" : ",") + ("\"" + key + "\":") + Canon(value);
    }
    return out;
  };
  // The first record supplies the document's leading members, so records must not be empty. The
  // loop meets that record again, but no branch takes its type.
  std::string doc = "{" + members(records.front(), {"type"}) + ",\"header\":[";
  std::string header, areas, files;
  bool inArea = false;
  for (const Value& r : records) {
    const std::string type = r["type"].text;
    if (type == "header") {
      header += (header.empty() ? "" : ",") + Canon(r["line"]);
    } else if (type == "area") {
      // Leaves the area's object and its files array open; the matching areaTotal closes both. An
      // area without its total therefore yields text that cannot equal the document's.
      areas += std::string(areas.empty() ? "" : ",") + "{" + members(r, {"type"}) + ",\"files\":[";
      files.clear();
      inArea = true;
    } else if (type == "file") {
      EXPECT_TRUE(inArea);
      files += (files.empty() ? "" : ",") + ("{" + members(r, {"type", "area"}) + "}");
    } else if (type == "areaTotal") {
      areas += files + "]," + members(r, {"type", "area"}) + "}";
      inArea = false;
    } else if (type == "end") {
      // Only the end record adds the header lines and areas and closes the document, so a stream
      // without one cannot match.
      doc += header + "],\"directories\":[" + areas + "]," + members(r, {"type"}) + "}";
    }
  }
  return doc;
}

TEST(JsonLines, SmallBoardRecordByRecord) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  // The catalogue says DOOM19S.ZIP, so the file must be found despite its case and hostPath must
  // give the host's spelling. The few bytes written here also show that sizeBytes comes from the
  // catalogue.
  board.Write("games/doom19s.zip", "on disk, in the host's lower case");
  board.Write("VORTEL.HDR", "Hello \xB0\r\n");
  const test::ListingRun out = RunToFile(board, {"--json-lines"}, "LIST.JSL");
  ASSERT_EQ(out.run.exitCode, 0);
  EXPECT_EQ(
      out.listing,
      "{\"type\": \"listing\", \"schemaVersion\": 1, \"generator\": \"VORTEL 3.1\", "
      "\"generated\": \"2026-12-22T21:05:00+00:00\", \"commandTail\": \" *LIST.JSL\", "
      "\"options\": {\"maxAccessLevel\": 255, \"search\": \"\", \"headerFile\": \"VORTEL.HDR\", "
      "\"outputFile\": \"LIST.JSL\", \"showExtended\": false, \"reformatExtended\": false, "
      "\"byDate\": false, \"lastMonth\": false, \"lastWeek\": false, \"checkDisk\": true}}\n"
      "{\"type\": \"header\", \"line\": \"Hello ░\"}\n"
      "{\"type\": \"area\", \"name\": \"GAMES\", \"path\": \"games/\", \"description\": \"Games\", "
      "\"accessLevel\": 10}\n"
      "{\"type\": \"file\", \"area\": \"GAMES\", \"name\": \"DOOM19S.ZIP\", \"mark\": \"\", "
      "\"sizeBytes\": 2394624, \"sizeKb\": 2338.5, \"date\": \"1995-02-01\", "
      "\"description\": \"DOOM shareware\", \"extended\": [\"Knee-Deep\"], \"onDisk\": true, "
      "\"hostPath\": \"games/doom19s.zip\"}\n"
      "{\"type\": \"file\", \"area\": \"GAMES\", \"name\": \"KEEN4.ZIP\", \"mark\": \"+\", "
      "\"sizeBytes\": 346112, \"sizeKb\": 338, \"date\": \"1992-01-01\", "
      "\"description\": \"Commander Keen 4\", \"extended\": [], \"onDisk\": false, "
      "\"hostPath\": null}\n"
      "{\"type\": \"areaTotal\", \"area\": \"GAMES\", \"count\": 2, \"totalKb\": 2676.5, "
      "\"totalBytes\": 2740736}\n"
      "{\"type\": \"area\", \"name\": \"TEXTS\", \"path\": \"texts/\", \"description\": \"Texts "
      "═\", "
      "\"accessLevel\": 20}\n"
      "{\"type\": \"file\", \"area\": \"TEXTS\", \"name\": \"READ.ME\", \"mark\": \"\", "
      "\"sizeBytes\": 1152, \"sizeKb\": 1.125, \"date\": \"2026-12-18\", "
      "\"description\": \"\\\"Quoted\\\" ►\", \"extended\": [\"first\", \"second\"], "
      "\"onDisk\": false, \"hostPath\": null}\n"
      "{\"type\": \"areaTotal\", \"area\": \"TEXTS\", \"count\": 1, \"totalKb\": 1.125, "
      "\"totalBytes\": 1152}\n"
      "{\"type\": \"end\", \"count\": 3, \"totalKb\": 2677.625, \"totalBytes\": 2741888, "
      "\"complete\": true}\n");
  EXPECT_EQ(fixtures::SchemaMisfit(board / "LIST.JSL", true), "");
}

// The name becomes part of the test's name, so it must be unique and hold only letters and digits.
// The args leave out the format option, which the test adds itself.
struct CommandLine {
  std::string name;
  std::vector<std::string> args;
};

class JsonLinesAgreeWithTheDocument : public ::testing::TestWithParam<CommandLine> {};

TEST_P(JsonLinesAgreeWithTheDocument, SameContent) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  // Only one of the three files is on disk, so both values of onDisk are compared.
  board.Write("games/KEEN4.ZIP", "on disk");
  board.Write("VORTEL.HDR", "one\r\ntwo\r\n");
  std::vector<std::string> lineArgs = GetParam().args, docArgs = GetParam().args;
  lineArgs.insert(lineArgs.begin(), "--json-lines");
  docArgs.insert(docArgs.begin(), "--json");
  // The same output name, so the options agree too.
  const test::ListingRun lines = RunToFile(board, lineArgs, "OUT");
  // Must come before the second run, which writes OUT again.
  ASSERT_EQ(fixtures::SchemaMisfit(board / "OUT", true), "");
  const test::ListingRun doc = RunToFile(board, docArgs, "OUT");
  ASSERT_EQ(fixtures::SchemaMisfit(board / "OUT"), "");
  // The codes are compared with each other, not with zero, so a command line that fails may be
  // listed as long as both renderings fail alike.
  EXPECT_EQ(lines.run.exitCode, doc.run.exitCode);
  EXPECT_EQ(DocumentOfRecords(Records(lines.listing)), Canon(testjson::Parse(doc.listing)));
}

// With the limit 15, GAMES at level 10 is within reach and TEXTS at level 20 is not. For the last
// week, READ.ME of 2026-12-18 lies four days before the run's date of 2026-12-22, while the other
// two files are decades older.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, JsonLinesAgreeWithTheDocument,
    ::testing::Values(CommandLine{"Everything", {}}, CommandLine{"Extended", {"/E"}},
                      CommandLine{"Search", {"=KEEN"}}, CommandLine{"AccessLimit", {"15"}},
                      CommandLine{"LastWeek", {"/DW"}}, CommandLine{"OneArea", {"+TEXTS"}},
                      CommandLine{"NoDisk", {"--no-disk"}},
                      CommandLine{"NothingFound", {"=NOTHING"}},
                      CommandLine{"NoSuchArea", {"+NOSUCH"}},
                      CommandLine{"MissingCatalogue", {"+GAMES", "+GONE"}}),
    [](const ::testing::TestParamInfo<CommandLine>& info) { return info.param.name; });

TEST(JsonLines, StoppedRunEndsWithTheError) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  // GAMES comes first and stays whole, so the run fails only after its two files are listed. That
  // is why the end record still counts 2 files and 2676.5 KB.
  ASSERT_EQ(std::remove((board / "texts/TEXTS.SL2").c_str()), 0);
  const test::ListingRun out = test::RunToStandardOutput(board, {"--json-lines"}, "LIST.JSL");
  EXPECT_EQ(out.run.exitCode, 1);
  EXPECT_EQ(fixtures::SchemaMisfit(board / "LIST.JSL", true), "");
  const std::vector<Value> records = Records(out.listing);
  // Guards the size() - 2 below, which would wrap around on a shorter list.
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[records.size() - 2]["type"].text, "areaTotal");
  EXPECT_EQ(Canon(records.back()),
            "{\"type\":\"end\",\"count\":2,\"totalKb\":2676.5,\"totalBytes\":2740736,"
            "\"complete\":false,\"error\":{\"number\":1,\"message\":"
            "\"Error opening texts/TEXTS.SL2.....\"}}");
}

TEST(JsonLines, RuntimeErrorInsideAnAreaClosesItsTotal) {
  fixtures::TempDir board;
  WriteBoard(board, TwoAreas());
  // GAMES's catalogue cut inside its second record.
  std::string bytes = fixtures::ReadFileBytes(board / "games/GAMES.SL2");
  // Keeps the first 497 bytes, so reading fails after the area has been opened, unlike a catalogue
  // that cannot be opened at all.
  bytes.resize(141 + 256 + 100);
  board.Write("games/GAMES.SL2", bytes);
  const test::ListingRun out = test::RunToStandardOutput(board, {"--json-lines"}, "LIST.JSL");
  ASSERT_NE(out.run.exitCode, 0);
  EXPECT_EQ(fixtures::SchemaMisfit(board / "LIST.JSL", true), "");
  const std::vector<Value> records = Records(out.listing);
  const Value& end = records.back();
  EXPECT_FALSE(end["complete"].boolean);
  // The error number in the stream must be the process's exit code, so a reader of either learns
  // the same.
  EXPECT_EQ(end["error"]["number"].number, out.run.exitCode);
  // rfind from position 0 matches only at the start, making this a prefix test; the rest of the
  // message is left free.
  EXPECT_EQ(end["error"]["message"].text.rfind("Runtime error ", 0), 0u);
  EXPECT_EQ(records[records.size() - 2]["type"].text, "areaTotal");
  // GAMES is the first area and the run stops in it, so its total and the run's total must count
  // the same files.
  EXPECT_EQ(records[records.size() - 2]["count"].number, end["count"].number);
  EXPECT_EQ(out.run.report, "") << "the report goes to the console, not into the stream";
}

}  // namespace
}  // namespace vortel::weblisting
