// The JSON rendering from the built program: a document that python3's JSON
// reader accepts, on standard output or in the "*" file, complete or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/listing_schema.h"
#include "fixtures/process.h"
#include "fixtures/sl2_writer.h"

namespace vortel::fixtures {
namespace {

// GONE is listed but has no catalogue, so a run over the whole board stops there with error 1;
// tests that need a complete document leave it out with -GONE.
void WriteWebBoard(const TempDir& board) {
  FileSpec doom{.fileName = "DOOM19S.ZIP",
                .description = "DOOM \"shareware\" <1.9> & more",
                .fileSize = 18708,
                .year = 95,
                .month = 2,
                .day = 1};
  // The two leading spaces are dropped in the document, and the code page 437 bytes come out as ►
  // and ░▒▓.
  doom.extendedLine1 = "  Knee-Deep \x10 the Dead \xB0\xB1\xB2";
  // The tab stays a control and is escaped as \t, while byte 01 is shown as its code page 437
  // picture, ☺.
  FileSpec keen{.fileName = "KEEN4.ZIP", .description = "Commander Keen\t4\x01", .fileSize = 2704};
  board.Write("games/GAMES.SL2", MakeFileCatalogue({doom, keen}).Bytes());
  board.Write("FILEDIR.SL2", MakeDirectoryCatalogue({{"GAMES", "games/", "Games \xCD\xCD", 10},
                                                     {"GONE", "gone/", "No catalogue", 10}})
                                 .Bytes());
  board.Write("VORTEL.HDR", "\xC9\xCD\xBB \"Board\" \\ \x1B[0m\r\n");
}

// python3's reader of the document at path: its exit code.
int JsonToolExit(const std::string& path) {
  // Going through env finds python3 on the PATH; where there is none, env itself exits non-zero,
  // so a check for 0 fails too.
  return RunProcess("/usr/bin/env", {"python3", "-m", "json.tool", path}).exitCode;
}

TEST(WebJson, IncompleteDocumentOnStandardOutputIsValidJson) {
  TempDir board;
  WriteWebBoard(board);
  // Standard output goes to a file because both checkers below take a path, while standard error
  // is still captured for the exact comparison.
  ProcessResult r =
      RunVortel({"--json"}, {.workDir = board.path(), .stdoutPath = board / "out.json"});
  EXPECT_EQ(r.exitCode, 1);
  // The document ends with the message, which the console is told too.
  EXPECT_EQ(r.err,
            "VORTEL -  Processing directories.  Please be patient...\r\n"
            "Error opening gone/GONE.SL2.....\r\n");
  EXPECT_EQ(JsonToolExit(board / "out.json"), 0);
  EXPECT_EQ(SchemaMisfit(board / "out.json"), "");
  const std::string doc = ReadFileBytes(board / "out.json");
  // The match runs through the closing brace, so the error object must be the last member; its
  // number equals the exit code.
  EXPECT_NE(doc.find("\"complete\": false,\n  \"error\": {\"number\": 1, \"message\": "
                     "\"Error opening gone/GONE.SL2.....\"}\n}\n"),
            std::string::npos);
  // The line end is not part of the header text, and byte 1B becomes the character ← instead of a
  // raw ESC.
  EXPECT_NE(doc.find("\"header\": [\n    \"╔═╗ \\\"Board\\\" \\\\ ←[0m\"\n  ]"), std::string::npos);
}

TEST(WebJson, CompleteDocumentInTheStarFile) {
  TempDir board;
  WriteWebBoard(board);
  ProcessResult r = RunVortel({"-GONE", "--json", "*LIST.JSON"}, {.workDir = board.path()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(JsonToolExit(board / "LIST.JSON"), 0);
  EXPECT_EQ(SchemaMisfit(board / "LIST.JSON"), "");
  const std::string doc = ReadFileBytes(board / "LIST.JSON");
  EXPECT_NE(doc.find("\"description\": \"DOOM \\\"shareware\\\" <1.9> & more\""),
            std::string::npos);
  EXPECT_NE(doc.find("\"extended\": [\"Knee-Deep ► the Dead ░▒▓\"]"), std::string::npos);
  EXPECT_NE(doc.find("\"description\": \"Commander Keen\\t4☺\""), std::string::npos);
  // The sizes count units of 128 bytes: 18708 + 2704 = 21412, which makes 21412 / 8 = 2676.5 KB
  // and 21412 * 128 = 2740736 bytes.
  EXPECT_NE(doc.find("\"count\": 2,\n  \"totalKb\": 2676.5,\n  \"totalBytes\": 2740736,\n"
                     "  \"complete\": true\n}\n"),
            std::string::npos);
}

// Regression: the time had no offset, so one moment read 04:22 under one
// zone and 13:22 under another with nothing to tell them apart.
TEST(WebJson, GeneratedCarriesTheOffsetOfTheHostsZone) {
  if (FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
  TempDir board;
  WriteWebBoard(board);
  struct Case {
    std::string zone, offset;
  };
  // POSIX zone strings count hours west of UTC, so the signs are reversed: JST-9 is nine hours
  // ahead, +09:00, and XYZ5 is five behind, -05:00.
  for (const Case& c : std::vector<Case>{
           {"UTC0", "+00:00"}, {"JST-9", "+09:00"}, {"XYZ5", "-05:00"}, {"IST-5:30", "+05:30"}}) {
    SCOPED_TRACE(c.zone);
    for (const char* format : {"--json", "--json-lines"}) {
      SCOPED_TRACE(format);
      // The faked moment is read in the zone under test, so the clock time stays 21:05:00 and the
      // offset alone tells the cases apart.
      const ProcessResult r = RunVortel(
          {format, "-GONE", "*OUT"},
          {.workDir = board.path(), .env = {"TZ=" + c.zone}, .fakeTime = "@2026-12-22 21:05:00"});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_NE(ReadFileBytes(board / "OUT")
                    .find("\"generated\": \"2026-12-22T21:05:00" + c.offset + "\""),
                std::string::npos);
      EXPECT_EQ(SchemaMisfit(board / "OUT", std::string(format) == "--json-lines"), "");
    }
  }
}

TEST(WebJson, RuntimeErrorReportGoesToTheConsoleNotIntoTheDocument) {
  TempDir board;
  WriteWebBoard(board);
  for (const char* format : {"--json", "--html"}) {
    SCOPED_TRACE(format);
    // The board has no directory called nowhere, so the listing file cannot be created.
    ProcessResult r = RunVortel({format, "*nowhere/LIST"}, {.workDir = board.path()});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Runtime error 3 creating the listing file nowhere/LIST.\r\n"),
              std::string::npos);
  }
  // In the text form the same message goes to standard output, and must be all that is there.
  ProcessResult text = RunVortel({"*nowhere/LIST"}, {.workDir = board.path()});
  EXPECT_EQ(text.exitCode, 3);
  EXPECT_EQ(text.out, "Runtime error 3 creating the listing file nowhere/LIST.\r\n");
}

}  // namespace
}  // namespace vortel::fixtures
