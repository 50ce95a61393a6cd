// The JSON rendering against the text listing of the same board and command
// line, and its fields, key order, escaping and incomplete end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/listing_schema.h"
#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"
#include "listing/mini_json.h"
#include "listing/renderer.h"
#include "platform/host.h"
#include "run/in_process_run.h"
#include "run/run_context.h"
#include "support/text.h"

namespace vortel::weblisting {
namespace {

using fixtures::DirectorySpec;
using fixtures::FileSpec;
using testjson::Value;

using test::Area;
using test::GrandTotalLine;
using test::InProcessRun;
using test::kGrandTotalStart;
using test::RunInProcess;
using test::Section;
using test::Sections;
using test::SplitLines;
using test::WriteBoard;

// What both renderings must agree on.
struct ListingData {
  // Nested on purpose: inside ListingData this name hides test::Area, the fixture type that boards
  // are written from. The defaulted comparison lets whole listings be checked with one EXPECT_EQ.
  struct Area {
    std::string name;
    std::vector<std::string> files;
    std::string totals;  // "N file(s) totaling X unit"
    bool operator==(const Area&) const = default;
  };
  std::vector<Area> areas;
  // Worded like an area's totals. FromText leaves it empty when the listing's last total line does
  // not start as expected.
  std::string grandTotal;
  bool operator==(const ListingData&) const = default;
};

// Puts the document's bare numbers into the words of the text listing, through the renderer's own
// MakeTotalText, so both sides compare as strings. The parser holds numbers as doubles, hence the
// cast before grouping the digits.
std::string TotalsText(const Value& count, const Value& totalKb) {
  const listing::TotalText total = listing::MakeTotalText(totalKb.number);
  return GroupedNumber(static_cast<std::int32_t>(count.number)) + " file(s) totaling " +
         total.number + " " + total.unit;
}

// Keeps areas and files in document order, and the comparison is by position, so a document with
// the right entries in another order does not match.
ListingData FromJson(const Value& doc) {
  ListingData data;
  for (const Value& directory : doc["directories"].items) {
    ListingData::Area area{
        directory["name"].text, {}, TotalsText(directory["count"], directory["totalKb"])};
    for (const Value& file : directory["files"].items) area.files.push_back(file["name"].text);
    data.areas.push_back(area);
  }
  data.grandTotal = TotalsText(doc["count"], doc["totalKb"]);
  return data;
}

// The text after a prefix, or "" when the line lacks it.
std::string After(const std::string& line, const std::string& prefix) {
  // Searching backwards from position 0 can only match at the start of the line, so this is a
  // plain starts-with test.
  return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : "";
}

// Reads the text listing back into the same shape FromJson makes. It depends on the column layout:
// a file line starts with its name in column one, and any line starting with a blank belongs to
// the file above it.
ListingData FromText(const std::string& listing) {
  ListingData data;
  const std::string totalsStart = "\x10 Directory contains ";
  for (const Section& section : Sections(listing)) {
    ListingData::Area area{section.name, {}, After(section.totals, totalsStart)};
    for (const std::string& line : section.lines) {
      if (line.empty() || line[0] == ' ') continue;  // extended lines
      // The name field is 12 columns wide and padded with blanks. "KEEN4.ZIP" comes out with three
      // trailing blanks; its last other character is at index 8, so the erase starts at 9. The
      // first character is known not to be a blank, so a name always remains.
      std::string name = line.substr(0, 12);
      name.erase(name.find_last_not_of(' ') + 1);
      area.files.push_back(name);
    }
    data.areas.push_back(area);
  }
  data.grandTotal = After(GrandTotalLine(listing), kGrandTotalStart + "Listing contains ");
  return data;
}

// Size is in units of 128 bytes: 3374 is 431872 bytes, or 421.75 KB. The year is a byte counted
// from 1900, so 95 is 1995 and 126 is 2026, but a low value such as 26 is also listed as 2026. The
// tests below expect both forms.
FileSpec File(std::string name, std::string description, std::int32_t size, std::uint8_t year,
              std::uint8_t month, std::uint8_t day) {
  FileSpec want;
  want.fileName = std::move(name);
  want.description = std::move(description);
  want.fileSize = size;
  want.year = year;
  want.month = month;
  want.day = day;
  return want;
}

// The shared board. EMPTY has no files and so never shows up as a listed area, and SYSOP's level
// 300 is above the default limit of 255, so a plain run lists only COMMS and GAMES. Changing a
// file here changes the rows and counts expected further down.
std::vector<Area> SampleAreas() {
  FileSpec bwave = File("BWAVE300.ZIP", "Blue Wave offline mail reader", 3374, 95, 8, 14);
  // The blanks at both ends are deliberate: the document is expected to hold this line trimmed.
  bwave.extendedLine1 = "  Reads QWK and Blue Wave packets.  ";
  bwave.extendedLine2 = "Built-in tagline manager.";
  FileSpec telix = File("TELIX351.ZIP", "Telix terminal and DOOM dialer", 4864, 94, 6, 12);
  // Plus and star become the marks "+" and "*" in the document; files with neither have an empty
  // mark.
  telix.plus = true;
  FileSpec gate = File("TLNTGATE.ZIP", "Telnet gateway door", 744, 126, 12, 18);
  gate.star = true;
  return {
      {{"COMMS", "files/", "Modems & Terminals", 10}, {bwave, telix, gate}},
      {{"EMPTY", "files/", "Nothing here", 0}, {}},
      {{"GAMES", "games/", "Shareware Games", 50},
       {File("DOOM19S.ZIP", "DOOM shareware", 18708, 95, 2, 1),
        File("RETRO26.ZIP", "Game jam 2026", 9472, 26, 12, 20),
        File("NETHACK.ZIP", "NetHack for DOS", 14272, 123, 2, 16),
        File("KEEN4.ZIP", "Commander Keen 4", 2704, 80, 12, 15)}},
      {{"SYSOP", "sysop/", "Sysop only", 300}, {File("SECRET.ZIP", "Keys", 8, 99, 1, 1)}},
  };
}

using Outputs = test::ListingRun;

Outputs RunTo(const fixtures::TempDir& board, const std::vector<std::string>& args,
              const std::string& name) {
  // The length test before the suffix comparison matters: for a name shorter than five characters
  // the subtraction would wrap round and compare would throw.
  Outputs out = test::RunToFile(board, args, name);
  // Every document a test makes is held to the published form.
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".JSON") == 0) {
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot be used in
    // a function that returns one.
    EXPECT_EQ(fixtures::SchemaMisfit(board / name), "") << name;
  }
  return out;
}

// A run that stops, its listing on standard output: a listing file named
// with "*" would keep its last whole version, and the document cut short
// would not be seen.
Outputs RunStoppedTo(const fixtures::TempDir& board, const std::vector<std::string>& args,
                     const std::string& name) {
  Outputs out = test::RunToStandardOutput(board, args, name);
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".JSON") == 0) {
    // The check reads a file from the board, so it relies on the captured standard output being
    // stored there under the given name.
    EXPECT_EQ(fixtures::SchemaMisfit(board / name), "") << name;
  }
  return out;
}

// The parameter is the command line without the format option or the output file, which the test
// adds itself.
class JsonAgreesWithText : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(JsonAgreesWithText, SameAreasFilesAndTotals) {
  fixtures::TempDir board;
  WriteBoard(board, SampleAreas());
  const Outputs text = RunTo(board, GetParam(), "LIST.TXT");
  std::vector<std::string> jsonArgs = GetParam();
  // Only this argument and the output name differ between the two runs, so any difference in
  // content comes from the rendering.
  jsonArgs.insert(jsonArgs.begin(), "--json");
  const Outputs json = RunTo(board, jsonArgs, "LIST.JSON");

  ASSERT_EQ(text.run.exitCode, 0);
  ASSERT_EQ(json.run.exitCode, 0);
  // The choice of format must not change what the user sees on the console while the listing goes
  // to a file.
  EXPECT_EQ(json.run.console, text.run.console);
  const Value doc = testjson::Parse(json.listing);
  EXPECT_TRUE(doc["complete"].boolean);
  const ListingData fromText = FromText(text.listing);
  // Shows that the grand total line was found and read, also for a search such as "=NOTHING" that
  // lists no area at all.
  EXPECT_FALSE(fromText.grandTotal.empty());
  EXPECT_EQ(FromJson(doc), fromText);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, JsonAgreesWithText,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"/E"},
                      std::vector<std::string>{"/ER"}, std::vector<std::string>{"=DOOM"},
                      std::vector<std::string>{"20"}, std::vector<std::string>{"400"},
                      std::vector<std::string>{"/D"}, std::vector<std::string>{"/DW"},
                      std::vector<std::string>{"/DM"}, std::vector<std::string>{"+GAMES", "+COMMS"},
                      std::vector<std::string>{"-COMMS"}, std::vector<std::string>{"=NOTHING"}),
    // The command line in words: "/DW" is SlashDW, "+GAMES +COMMS" IncludeGAMES_IncludeCOMMS.
    [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
      // An empty command line would give an empty name, which GoogleTest does not accept. Names
      // must also be unique and made of letters, digits and underscores, which is why the signs
      // below are spelled out.
      if (info.param.empty()) return std::string("NoArguments");
      std::string name;
      for (const std::string& argument : info.param) {
        // The underscore also marks where an argument begins, which the digit case below relies
        // on.
        if (!name.empty()) name += '_';
        for (char c : argument) {
          switch (c) {
            case '/':
              name += "Slash";
              break;
            case '=':
              name += "Search";
              break;
            case '+':
              name += "Include";
              break;
            case '-':
              name += "Exclude";
              break;
            default:
              // Only a digit that opens an argument gets the word: "20" becomes MaxAccess20,
              // because at the second digit the name already ends in "2".
              if (c >= '0' && c <= '9' && (name.empty() || name.back() == '_')) name += "MaxAccess";
              name += c;
          }
        }
      }
      return name;
    });

TEST(JsonListing, KeysInStableOrderAndFileFields) {
  fixtures::TempDir board;
  WriteBoard(board, SampleAreas());
  // Only this file exists on disk beside its catalogue entry, so it alone is expected to have
  // onDisk set.
  board.Write("files/BWAVE300.ZIP", "on disk");
  board.Write("VORTEL.HDR", "\xC9\xCD\xBB Lost Logic\r\n\xB0\xB1\xB2 \x10 \"quoted\"\r\n");
  // "=A" drops no file from the two listed areas. KEEN4.ZIP has an "a" only in "Commander", so the
  // search must ignore case and look into descriptions too.
  const Outputs json = RunTo(board, {"--json", "/E", "=A"}, "LIST.JSON");
  ASSERT_EQ(json.run.exitCode, 0);
  const Value doc = testjson::Parse(json.listing);

  // Compared as an ordered list, so moving a key fails the test just as removing one does.
  EXPECT_EQ(doc.Keys(), (std::vector<std::string>{"schemaVersion", "generator", "generated",
                                                  "commandTail", "options", "header", "directories",
                                                  "count", "totalKb", "totalBytes", "complete"}));
  EXPECT_EQ(doc["schemaVersion"].number, 1);
  EXPECT_EQ(doc["generated"].text, "2026-12-22T21:05:00+00:00");
  // The format option is left out, and the output file follows the arguments with its "*" sign.
  EXPECT_EQ(doc["commandTail"].text, " /E =A *LIST.JSON");
  EXPECT_EQ(doc["options"].Keys(),
            (std::vector<std::string>{"maxAccessLevel", "search", "headerFile", "outputFile",
                                      "showExtended", "reformatExtended", "byDate", "lastMonth",
                                      "lastWeek", "checkDisk"}));
  EXPECT_EQ(doc["options"]["search"].text, "A");
  EXPECT_EQ(doc["options"]["maxAccessLevel"].number, 255);
  EXPECT_TRUE(doc["options"]["showExtended"].boolean);
  EXPECT_EQ(doc["options"]["outputFile"].text, "LIST.JSON");
  // The line end after the second line must not produce a third, empty one. The size is asserted
  // first because the lines are then read by index.
  ASSERT_EQ(doc["header"].items.size(), 2u);
  EXPECT_EQ(doc["header"][0].text, "╔═╗ Lost Logic");
  EXPECT_EQ(doc["header"][1].text, "░▒▓ ► \"quoted\"");

  const Value& comms = doc["directories"][0];
  EXPECT_EQ(comms.Keys(), (std::vector<std::string>{"name", "path", "description", "accessLevel",
                                                    "files", "count", "totalKb", "totalBytes"}));
  EXPECT_EQ(comms["path"].text, "files/");
  EXPECT_EQ(comms["description"].text, "Modems & Terminals");
  EXPECT_EQ(comms["accessLevel"].number, 10);
  const Value& bwave = comms["files"][0];
  EXPECT_EQ(bwave.Keys(),
            (std::vector<std::string>{"name", "mark", "sizeBytes", "sizeKb", "date", "description",
                                      "extended", "onDisk", "hostPath"}));
  // 3374 units of 128 bytes. Sizes are compared through their text, so the exact digits count: 608
  // must not turn into 608.0.
  EXPECT_EQ(bwave["sizeBytes"].text, "431872");
  EXPECT_EQ(bwave["sizeKb"].text, "421.75");
  EXPECT_EQ(bwave["date"].text, "1995-08-14");
  ASSERT_EQ(bwave["extended"].items.size(), 2u);
  EXPECT_EQ(bwave["extended"][0].text, "Reads QWK and Blue Wave packets.");
  EXPECT_TRUE(bwave["onDisk"].boolean);

  struct Row {
    std::string name, mark, date, sizeKb;
    bool onDisk;
  };
  // In listing order across both areas, which here is the order SampleAreas gives the files in.
  // RETRO26.ZIP and TLNTGATE.ZIP reach 2026 from the year bytes 26 and 126.
  const std::vector<Row> rows = {
      {"BWAVE300.ZIP", "", "1995-08-14", "421.75", true},
      {"TELIX351.ZIP", "+", "1994-06-12", "608", false},
      {"TLNTGATE.ZIP", "*", "2026-12-18", "93", false},
      {"DOOM19S.ZIP", "", "1995-02-01", "2338.5", false},
      {"RETRO26.ZIP", "", "2026-12-20", "1184", false},
      {"NETHACK.ZIP", "", "2023-02-16", "1784", false},
      {"KEEN4.ZIP", "", "1980-12-15", "338", false},
  };
  // Points into doc, which must outlive this list and stay unchanged while it is used.
  std::vector<const Value*> files;
  for (const Value& directory : doc["directories"].items) {
    for (const Value& file : directory["files"].items) files.push_back(&file);
  }
  ASSERT_EQ(files.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ((*files[i])["name"].text, rows[i].name);
    EXPECT_EQ((*files[i])["mark"].text, rows[i].mark);
    EXPECT_EQ((*files[i])["date"].text, rows[i].date);
    EXPECT_EQ((*files[i])["sizeKb"].text, rows[i].sizeKb);
    EXPECT_EQ((*files[i])["onDisk"].boolean, rows[i].onDisk);
  }
  // Three files from COMMS and four from GAMES; SECRET.ZIP stays out because of its area's access
  // level.
  EXPECT_EQ(doc["count"].number, 7);
}

TEST(JsonListing, HostileTextsAreEscapedAndDecoded) {
  struct Case {
    std::string stored;
    std::string decoded;
  };
  // Stored bytes are code page 437, decoded text is UTF-8. The explicit lengths keep the NUL from
  // ending the literal: 13 bytes become 15 because the bell turns into a three-byte bullet, while
  // NUL and tab stay control characters. Byte FF becomes a no-break space.
  const std::vector<Case> cases = {
      {"<script>alert(\"x\")</script>", "<script>alert(\"x\")</script>"},
      {"back\\slash \"quote\" & amp", "back\\slash \"quote\" & amp"},
      {std::string("nul\0tab\tbell\x07", 13), std::string("nul\0tab\tbell\xE2\x80\xA2", 15)},
      {"\x01\x10\x1B\x7F", "☺►←⌂"},
      {"\x80\x9B\xB0\xDB\xE1\xFF", "Ç¢░█ß\xC2\xA0"},
  };
  std::vector<FileSpec> files;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The numbered names keep the listed files in the order of the cases, so the loop below can
    // pair them by index.
    files.push_back(File("F" + std::to_string(i) + ".ZIP", cases[i].stored, 8, 99, 1, 1));
  }
  fixtures::TempDir board;
  WriteBoard(board, {{{"AREA", "", "\"Area\" <b>", 0}, files}});
  const Outputs json = RunTo(board, {"--json"}, "LIST.JSON");
  ASSERT_EQ(json.run.exitCode, 0);
  const Value doc = testjson::Parse(json.listing);  // throws on a raw control character
  EXPECT_EQ(doc["directories"][0]["description"].text, "\"Area\" <b>");
  const Value& listed = doc["directories"][0]["files"];
  ASSERT_EQ(listed.items.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(listed[i]["description"].text, cases[i].decoded) << i;
  }
  // Parsing hides how a character was escaped, so the raw document is searched: NUL in the long
  // form, tab in the short one.
  EXPECT_NE(json.listing.find("nul\\u0000tab\\tbell"), std::string::npos);
}

TEST(JsonListing, MissingCatalogueLeavesAnIncompleteDocument) {
  fixtures::TempDir board;
  std::vector<Area> areas = SampleAreas();
  WriteBoard(board, areas);
  // GAMES's catalogue goes missing: the run stops there.
  ASSERT_EQ(std::remove((board / "games/GAMES.SL2").c_str()), 0);
  const Outputs text = RunStoppedTo(board, {}, "LIST.TXT");
  const Outputs json = RunStoppedTo(board, {"--json"}, "LIST.JSON");
  EXPECT_EQ(text.run.exitCode, 1);
  EXPECT_EQ(json.run.exitCode, 1);
  const Value doc = testjson::Parse(json.listing);
  EXPECT_FALSE(doc["complete"].boolean);
  EXPECT_EQ(doc["error"]["number"].number, 1);
  EXPECT_EQ(doc["error"]["message"].text, "Error opening games/GAMES.SL2.....");
  // COMMS was finished before the stop, EMPTY has nothing to list, and GAMES gets no entry because
  // its catalogue could not be opened.
  ASSERT_EQ(doc["directories"].items.size(), 1u);
  EXPECT_EQ(doc["directories"][0]["name"].text, "COMMS");
  EXPECT_EQ(doc["count"].number, 3);
  EXPECT_EQ(json.run.report, "");
}

TEST(JsonListing, RuntimeErrorInsideAnAreaIsReportedInTheDocumentAndOnTheConsole) {
  fixtures::TempDir board;
  WriteBoard(board, SampleAreas());
  // Cut GAMES's catalogue inside its last record: the walk stops mid-area.
  std::string bytes = fixtures::ReadFileBytes(board / "games/GAMES.SL2");
  // 141 bytes come before record 1 and each record takes 256, so the 1009 bytes kept hold three
  // whole records and 100 bytes of the fourth.
  bytes.resize(141 + 3 * 256 + 100);
  board.Write("games/GAMES.SL2", bytes);
  const Outputs text = RunStoppedTo(board, {}, "LIST.TXT");
  const Outputs json = RunStoppedTo(board, {"--json"}, "LIST.JSON");
  ASSERT_NE(text.run.exitCode, 0);
  EXPECT_EQ(json.run.exitCode, text.run.exitCode);
  const Value doc = testjson::Parse(json.listing);
  EXPECT_FALSE(doc["complete"].boolean);
  // The document's error number is the same value the process exits with, here 100.
  EXPECT_EQ(doc["error"]["number"].number, text.run.exitCode);
  ASSERT_EQ(text.run.report, "Runtime error 100 reading record 4 of games/GAMES.SL2.\r\n");
  EXPECT_EQ(doc["error"]["message"].text, "Runtime error 100 reading record 4 of games/GAMES.SL2.");
  // The text listing's report goes to standard output; the document's to the console.
  EXPECT_EQ(json.run.report, "");
  EXPECT_NE(json.run.console.find(text.run.report), std::string::npos);
  // What was listed before the stop is all there, the open area closed.
  const ListingData fromText = FromText(text.listing);
  ASSERT_EQ(doc["directories"].items.size(), fromText.areas.size());
  // Names and files only. The totals of the area cut short are checked against its own file list
  // below.
  for (std::size_t i = 0; i < fromText.areas.size(); ++i) {
    const ListingData::Area area = FromJson(doc).areas[i];
    EXPECT_EQ(area.name, fromText.areas[i].name);
    EXPECT_EQ(area.files, fromText.areas[i].files);
  }
  const Value& last = doc["directories"].items.back();
  EXPECT_EQ(last["name"].text, "GAMES");
  // How many files come before the stop depends on the order of the walk, so only one is required.
  EXPECT_GE(last["files"].items.size(), 1u);
  EXPECT_EQ(last["count"].number, static_cast<double>(last["files"].items.size()));
}

// The totals of a stopped run are the run's own, handed to the documents:
// the area cut short closes with what it listed, and the summary counts
// every file listed before the stop.
TEST(StoppedDocuments, TotalsAreTheFilesListedBeforeTheStop) {
  fixtures::TempDir board;
  WriteBoard(board, {{{"ONE", "one/", "First", 0}, {File("A.ZIP", "First file", 8, 126, 12, 1)}},
                     {{"TWO", "two/", "Second", 0},
                      {File("B.ZIP", "Second file", 16, 126, 12, 2),
                       File("C.ZIP", "Third file", 24, 126, 12, 3)}}});
  // In name order B.ZIP is record 1, the root, and C.ZIP record 2: cut
  // inside record 2, the walk stops after B.ZIP.
  std::string bytes = fixtures::ReadFileBytes(board / "two/TWO.SL2");
  // The same layout as in the test above: 141 bytes, then one whole record of 256 and 100 bytes of
  // the second.
  bytes.resize(12 + 129 + 256 + 100);
  board.Write("two/TWO.SL2", bytes);

  const Outputs json = RunStoppedTo(board, {"--json"}, "LIST.JSON");
  EXPECT_EQ(json.run.exitCode, 100);
  const Value doc = testjson::Parse(json.listing);
  EXPECT_FALSE(doc["complete"].boolean);
  EXPECT_EQ(doc["count"].number, 2);
  // A.ZIP has 8 units of 128 bytes, 1 KB, and B.ZIP has 16, 2 KB. C.ZIP's 3 KB must not be
  // counted, since its record was never read whole.
  EXPECT_EQ(doc["totalKb"].number, 3);
  const Value& cut = doc["directories"].items.back();
  EXPECT_EQ(cut["name"].text, "TWO");
  EXPECT_EQ(cut["count"].number, 1);
  EXPECT_EQ(cut["totalKb"].number, 2);

  const Outputs html = RunStoppedTo(board, {"--html"}, "LIST.HTM");
  EXPECT_EQ(html.run.exitCode, 100);
  // ONE closes in the usual words, TWO says that it was cut short, and the summary adds both: 1024
  // and 2048 bytes make 3072.
  for (const std::string piece : {"<td colspan=\"6\">1 file, <span class=\"bytes\" "
                                  "data-bytes=\"1024\" title=\"1,024 bytes\">1.0 KB</span></td>",
                                  "<td colspan=\"6\">1 file, <span class=\"bytes\" "
                                  "data-bytes=\"2048\" title=\"2,048 bytes\">2.0 KB</span> "
                                  "before the listing stopped</td>",
                                  "<p class=\"grand-total\">Listed before the stop: 2 files, <span "
                                  "class=\"bytes\" data-bytes=\"3072\" "
                                  "title=\"3,072 bytes\">3.0 KB</span>.</p>"}) {
    EXPECT_NE(html.listing.find(piece), std::string::npos) << piece;
  }
}

TEST(JsonListing, FormatOptionsStayOutOfTheCommandTail) {
  fixtures::TempDir board;
  WriteBoard(board, SampleAreas());
  // Two different formats are refused with a message, while the same one given twice, as below, is
  // accepted.
  InProcessRun both = RunInProcess(board, {"--json", "--html"});
  EXPECT_EQ(both.exitCode, 1);
  EXPECT_NE(both.console.find("--json and --html"), std::string::npos);
  const Outputs twice = RunTo(board, {"--json", "-COMMS", "--json"}, "LIST.JSON");
  ASSERT_EQ(twice.run.exitCode, 0);
  const Value doc = testjson::Parse(twice.listing);
  EXPECT_EQ(doc["commandTail"].text, " -COMMS *LIST.JSON");
  // With COMMS excluded the next area is EMPTY, which has no files and is passed over.
  EXPECT_EQ(doc["directories"][0]["name"].text, "GAMES");
}

}  // namespace
}  // namespace vortel::weblisting

namespace vortel::weblisting {
namespace {

// A listing destination that asks for UTF-8, as a UTF-8 terminal does.
class Utf8Terminal final : public platform::FileSystem {
 public:
  // Both opens fail, so a renderer that looks for a file on this host finds none.
  int OpenData(const std::string&, platform::FileHandle&) override { return 2; }
  int OpenText(const std::string&, platform::FileHandle&) override { return 2; }
  platform::HostStatus CreateListing(const std::string&, platform::FileHandle& handle) override {
    handle = 1;
    return 0;
  }
  int Seek(platform::FileHandle, std::uint64_t) override { return 0; }
  int Read(platform::FileHandle, void*, std::size_t, std::size_t& got) override {
    got = 0;
    return 0;
  }
  // Takes every byte and reports success. What collects here is the stream's final output, after
  // any translation, which is what the tests look at.
  platform::HostStatus Write(platform::FileHandle, const void* data, std::size_t count) override {
    written.append(static_cast<const char*>(data), count);
    return 0;
  }
  int Close(platform::FileHandle) override { return 0; }
  int Size(platform::FileHandle, std::uint64_t& size) override {
    size = 0;
    return 0;
  }
  bool IsTerminal(platform::FileHandle) override { return true; }
  bool TakesUtf8(platform::FileHandle) override { return true; }
  std::string written;
};

TEST(DocumentRenderings, AreNotTranslatedAgainForAUtf8Terminal) {
  for (const ListingFormat format :
       {ListingFormat::Json, ListingFormat::Html, ListingFormat::JsonLines}) {
    Utf8Terminal terminal;
    platform::ListingStream stream(terminal);
    ListingOptions options;
    // Made before the stream is opened; the check after Open then shows that the stream will not
    // translate, although the terminal asks for UTF-8.
    auto renderer = listing::MakeRenderer(format, stream, options, {terminal, ""});
    ASSERT_EQ(stream.Open("").error(), 0);
    EXPECT_FALSE(stream.TranslatesToUtf8());
    renderer->Preamble(ClockReading{});
    // Code page 437 bytes for "═░". Were the renderer's UTF-8 translated once more, the three
    // bytes of "═" would come out as "ΓòÉ" and the search below would fail.
    renderer->HeaderLine("\xCD\xB0");
    // Ends a document with no areas, so that what was written can be held to the schema.
    renderer->GrandTotal(0, 0.0);
    ASSERT_EQ(stream.Close().error(), 0);
    EXPECT_NE(terminal.written.find("═░"), std::string::npos);
    // HTML has no JSON schema to meet. JSON Lines is told apart by the last argument of the check.
    if (format != ListingFormat::Html) {
      fixtures::TempDir folder;
      folder.Write("out", terminal.written);
      EXPECT_EQ(fixtures::SchemaMisfit(folder / "out", format == ListingFormat::JsonLines), "");
    }
  }
  // The text listing still is.
  Utf8Terminal terminal;
  platform::ListingStream stream(terminal);
  ListingOptions options;
  auto renderer = listing::MakeRenderer(ListingFormat::Text, stream, options, {terminal, ""});
  ASSERT_EQ(stream.Open("").error(), 0);
  renderer->HeaderLine("\xCD\xB0");
  ASSERT_EQ(stream.Close().error(), 0);
  // The counterpart to the loop: the same terminal does get translated text here, so the results
  // above come from the document formats and not from a terminal that never asks.
  EXPECT_EQ(terminal.written, "═░\r\n");
}

}  // namespace
}  // namespace vortel::weblisting
