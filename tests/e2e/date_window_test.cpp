// The date mode: newest first down to a cutoff of one week or one month ago,
// on catalogues that store the year as year - 1900 and on ones that store
// its last two digits, across the turn of the century.
#include <gtest/gtest.h>

#include <map>

#include "e2e/expected.h"

namespace vortel::e2e {
namespace {

using fixtures::ProcessResult;
using fixtures::RunVortel;
using fixtures::TempDir;

FileSpec File(const std::string& name, std::uint8_t year, std::uint8_t month, std::uint8_t day,
              std::uint8_t mark = 0) {
  return {.fileName = name,
          .description = "Upload",
          .fileSize = 8,
          .year = year,
          .month = month,
          .day = day,
          .recordMark = mark};
}

// Both areas in name order; the writer links each date chain newest first.
std::vector<Area> DatedBoard() {
  return {
      {{"NEWSTYLE", "", "Years counted from 1900", 0},
       {File("DEC99.TXT", 99, 12, 30), File("DEC99B.TXT", 99, 12, 20),
        File("GONE.TXT", 126, 12, 21, 0xFF), File("JAN00.TXT", 100, 1, 2),
        File("NOV21.TXT", 126, 11, 21), File("NOV22.TXT", 126, 11, 22), File("OLD85.TXT", 85, 6, 5),
        File("XMAS26.TXT", 126, 12, 20)}},
      {{"OLDSTYLE", "", "Two-digit years", 0},
       {File("DEC14.TXT", 26, 12, 14), File("DEC15.TXT", 26, 12, 15), File("DEC99.TXT", 99, 12, 30),
        File("DEC99B.TXT", 99, 12, 20), File("JAN00.TXT", 0, 1, 2), File("OLD85.TXT", 85, 6, 5),
        File("XMAS.TXT", 26, 12, 22)}},
  };
}

// name padded to 12, no mark, 1.0K, the date right-aligned in 12.
std::string Line(const std::string& name, const std::string& date) {
  std::string padded = name + std::string(12 - name.size(), ' ');
  return padded + " " + "      1.0" + "K" + "    " + date + "   " + "Upload";
}

const std::map<std::string, std::string> kNewStyle = {
    {"DEC99.TXT", Line("DEC99.TXT", "12-30-99")}, {"DEC99B.TXT", Line("DEC99B.TXT", "12-20-99")},
    {"GONE.TXT", Line("GONE.TXT", "12-21-26")},   {"JAN00.TXT", Line("JAN00.TXT", " 1-02-00")},
    {"NOV21.TXT", Line("NOV21.TXT", "11-21-26")}, {"NOV22.TXT", Line("NOV22.TXT", "11-22-26")},
    {"OLD85.TXT", Line("OLD85.TXT", " 6-05-85")}, {"XMAS26.TXT", Line("XMAS26.TXT", "12-20-26")}};
const std::map<std::string, std::string> kOldStyle = {
    {"DEC14.TXT", Line("DEC14.TXT", "12-14-26")}, {"DEC15.TXT", Line("DEC15.TXT", "12-15-26")},
    {"DEC99.TXT", Line("DEC99.TXT", "12-30-99")}, {"DEC99B.TXT", Line("DEC99B.TXT", "12-20-99")},
    {"JAN00.TXT", Line("JAN00.TXT", " 1-02-00")}, {"OLD85.TXT", Line("OLD85.TXT", " 6-05-85")},
    {"XMAS.TXT", Line("XMAS.TXT", "12-22-26")}};

void AddArea(Expected& e, const std::string& name, const std::string& description,
             const std::map<std::string, std::string>& lines,
             const std::vector<std::string>& files) {
  if (files.empty()) return;
  e.Section(name, description);
  for (const auto& file : files) e.Line(lines.at(file));
  const std::string count = std::to_string(files.size());
  e.DirectoryTotals(count, count + " kilobyte(s)");
}

TEST(DateWindow, BothYearKindsAcrossTheCentury) {
  VORTEL_REQUIRE_FAKETIME();
  TempDir board;
  WriteBoard(board, DatedBoard());
  struct Case {
    std::string now;
    std::string compiledOn;
    std::vector<std::string> args;
    std::vector<std::string> newStyle;
    std::vector<std::string> oldStyle;
  };
  const std::string dec22 = "2026-12-22 21:05:00";
  const std::string dec22Text = "Tuesday, December 22, 2026 at 9:05 pm";
  const Case cases[] = {
      // By name: the record marked 0xFF is listed like any other.
      {dec22,
       dec22Text,
       {},
       {"DEC99.TXT", "DEC99B.TXT", "GONE.TXT", "JAN00.TXT", "NOV21.TXT", "NOV22.TXT", "OLD85.TXT",
        "XMAS26.TXT"},
       {"DEC14.TXT", "DEC15.TXT", "DEC99.TXT", "DEC99B.TXT", "JAN00.TXT", "OLD85.TXT", "XMAS.TXT"}},
      // /D alone: the whole chain, newest first, without the marked record.
      {dec22,
       dec22Text,
       {"/D"},
       {"XMAS26.TXT", "NOV22.TXT", "NOV21.TXT", "JAN00.TXT", "DEC99.TXT", "DEC99B.TXT",
        "OLD85.TXT"},
       {"XMAS.TXT", "DEC15.TXT", "DEC14.TXT", "JAN00.TXT", "DEC99.TXT", "DEC99B.TXT", "OLD85.TXT"}},
      // A week back is 15 December 2026: that day is in, the 14th ends it.
      {dec22, dec22Text, {"/dw"}, {"XMAS26.TXT"}, {"XMAS.TXT", "DEC15.TXT"}},
      // A month back is 22 November 2026.
      {dec22,
       dec22Text,
       {"/DM"},
       {"XMAS26.TXT", "NOV22.TXT"},
       {"XMAS.TXT", "DEC15.TXT", "DEC14.TXT"}},
      // Both windows asked for: the week wins.
      {dec22, dec22Text, {"/DM", "/DW"}, {"XMAS26.TXT"}, {"XMAS.TXT", "DEC15.TXT"}},
      // On 3 January 2000 a week back is 27 December 1999: the last days of
      // 1999 are in, whichever way the year is stored.
      {"2000-01-03 10:00:00",
       "Monday, January 3, 2000 at 10:00 am",
       {"/DW"},
       {"XMAS26.TXT", "NOV22.TXT", "NOV21.TXT", "JAN00.TXT", "DEC99.TXT"},
       {"XMAS.TXT", "DEC15.TXT", "DEC14.TXT", "JAN00.TXT", "DEC99.TXT"}},
  };
  for (const Case& c : cases) {
    std::string trace = c.now;
    for (const auto& a : c.args) trace += " " + a;
    SCOPED_TRACE(trace);
    Expected e;
    e.Preamble(c.compiledOn);
    AddArea(e, "NEWSTYLE", "Years counted from 1900", kNewStyle, c.newStyle);
    AddArea(e, "OLDSTYLE", "Two-digit years", kOldStyle, c.oldStyle);
    const std::size_t count = c.newStyle.size() + c.oldStyle.size();
    e.Closing(std::to_string(count), std::to_string(count) + " kilobyte(s)");
    ProcessResult r = RunVortel(c.args, AtTime(board, c.now));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, kProgress);
    EXPECT_EQ(r.out, e.Text());
  }
}

// --since: the same walk by date, from a day given or counted back; with
// /DM or /DW too, the later start, told once on the console.
TEST(DateWindow, SinceADayOrDaysBack) {
  VORTEL_REQUIRE_FAKETIME();
  TempDir board;
  WriteBoard(board, DatedBoard());
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> newStyle;
    std::vector<std::string> oldStyle;
    std::string warning;
  };
  const std::string later =
      "vortel: --since and /DM both narrow the listing by date; the later start, ";
  const Case cases[] = {
      // Seven days back is /DW's window.
      {{"--since=7"}, {"XMAS26.TXT"}, {"XMAS.TXT", "DEC15.TXT"}, ""},
      {{"--since=2026-12-14"}, {"XMAS26.TXT"}, {"XMAS.TXT", "DEC15.TXT", "DEC14.TXT"}, ""},
      // None back: today's files only.
      {{"--since=0"}, {}, {"XMAS.TXT"}, ""},
      // Far back: the whole chain, as /D, across the century.
      {{"--since=20000"},
       {"XMAS26.TXT", "NOV22.TXT", "NOV21.TXT", "JAN00.TXT", "DEC99.TXT", "DEC99B.TXT",
        "OLD85.TXT"},
       {"XMAS.TXT", "DEC15.TXT", "DEC14.TXT", "JAN00.TXT", "DEC99.TXT", "DEC99B.TXT", "OLD85.TXT"},
       ""},
      {{"--since=2026-12-20", "/DM"},
       {"XMAS26.TXT"},
       {"XMAS.TXT"},
       later + "2026-12-20, is used\r\n"},
      {{"/DW", "--since=2026-11-01"},
       {"XMAS26.TXT"},
       {"XMAS.TXT", "DEC15.TXT"},
       "vortel: --since and /DW both narrow the listing by date; the later start, 2026-12-15, is "
       "used\r\n"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& a : c.args) trace += " " + a;
    SCOPED_TRACE(trace);
    Expected e;
    e.Preamble("Tuesday, December 22, 2026 at 9:05 pm");
    AddArea(e, "NEWSTYLE", "Years counted from 1900", kNewStyle, c.newStyle);
    AddArea(e, "OLDSTYLE", "Two-digit years", kOldStyle, c.oldStyle);
    const std::size_t count = c.newStyle.size() + c.oldStyle.size();
    e.Closing(std::to_string(count),
              std::to_string(count) + (count == 0 ? " byte(s)" : " kilobyte(s)"));
    ProcessResult r = RunVortel(c.args, AtTime(board, "2026-12-22 21:05:00"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, c.warning + std::string(kProgress));
    EXPECT_EQ(r.out, e.Text());
  }
}

// The pages say what narrows them; the JSON names the first day.
TEST(DateWindow, SinceIsShownOnThePageAndInTheJson) {
  VORTEL_REQUIRE_FAKETIME();
  TempDir board;
  WriteBoard(board, DatedBoard());
  const ProcessResult html =
      RunVortel({"--html", "--since=3"}, AtTime(board, "2026-12-22 21:05:00"));
  EXPECT_NE(html.out.find("Narrowed to files since 2026-12-19."), std::string::npos);
  const ProcessResult json =
      RunVortel({"--json", "--since=3"}, AtTime(board, "2026-12-22 21:05:00"));
  EXPECT_NE(
      json.out.find("\"lastWeek\": false,\n    \"since\": \"2026-12-19\",\n    \"checkDisk\""),
      std::string::npos)
      << json.out;
}

}  // namespace
}  // namespace vortel::e2e
