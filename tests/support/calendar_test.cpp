/*
 * Checks calendar arithmetic and the filling of date and time pictures, mostly by running tables
 * of cases through one function at a time. Dates become day numbers counted from 1 January 1600 as
 * 0, and times become seconds since midnight; kNoDate and kNoTime stand for a missing value.
 * Conversions are tried in both directions, and one sweep covers the whole range from 1600 to
 * 3999. The picture tests go from filling a single run of letters up to whole dates and times. The
 * tests share no state, so they can run in any order.
 */
#include "support/calendar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vortel {
namespace {

// The year may be a two-digit one: {5, 3, 92} means 5 March 1992. The fields are signed so that
// the tables can also hold impossible dates.
struct Dmy {
  std::int16_t day, month, year;
};

std::string Describe(const Dmy& d) {
  return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year);
}

TEST(CalendarTest, NameTables) {
  // Entry 0 is empty so that a month's number is its index. Days count from Sunday as 0, which is
  // also what DayOfWeek returns.
  EXPECT_EQ(MonthNames[0], "");
  EXPECT_EQ(MonthNames[1], "January");
  EXPECT_EQ(MonthNames[9], "September");
  EXPECT_EQ(MonthNames[12], "December");
  EXPECT_EQ(DayNames[0], "Sunday");
  EXPECT_EQ(DayNames[3], "Wednesday");
  EXPECT_EQ(DayNames[6], "Saturday");
  for (const auto name : MonthNames) EXPECT_LE(name.size(), 9u);
  for (const auto name : DayNames) EXPECT_LE(name.size(), 9u);
}

// A year from 0 to 99 becomes the first year at or after the threshold that ends in those digits.
// From 1980, 80 gives 1980, but 79 gives 2079 because 1979 lies before the threshold. Other years,
// negative ones included, come back unchanged.
TEST(CalendarTest, TwoDigitYearsAgainstAThreshold) {
  const struct {
    std::int32_t year, threshold, full;
  } cases[] = {
      {0, 1900, 1900}, {99, 1900, 1999}, {79, 1980, 2079},   {80, 1980, 1980},
      {0, 1980, 2000}, {100, 1980, 100}, {2026, 1980, 2026}, {-1, 1980, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FullYear(c.year, c.threshold), c.full) << c.year << " from " << c.threshold;
  }
}

TEST(CalendarTest, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(1992));
  EXPECT_TRUE(IsLeapYear(1600));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_FALSE(IsLeapYear(1993));
  // On top of the usual rules for 100 and 400, a year divisible by 4000 is not a leap year.
  EXPECT_FALSE(IsLeapYear(4000));
  EXPECT_FALSE(IsLeapYear(0));  // no two-digit rule here: 0 is divisible by 4000
  EXPECT_TRUE(IsLeapYear(92));  // nor here: 92 as a year of its own

  EXPECT_EQ(DaysInMonth(1, 1993), 31);
  EXPECT_EQ(DaysInMonth(4, 1993), 30);
  EXPECT_EQ(DaysInMonth(12, 1993), 31);
  EXPECT_EQ(DaysInMonth(2, 1992), 29);
  EXPECT_EQ(DaysInMonth(2, 1993), 28);
  // Unlike IsLeapYear, DaysInMonth takes a year from 0 to 99 as one of the 1900s.
  EXPECT_EQ(DaysInMonth(2, 0), 28);  // 1900
  EXPECT_EQ(DaysInMonth(2, 4), 29);  // 1904
  // A month outside 1 to 12 has 0 days.
  EXPECT_EQ(DaysInMonth(13, 1992), 0);
  EXPECT_EQ(DaysInMonth(0, 1992), 0);
}

TEST(CalendarTest, DayNumbersOfDates) {
  struct Case {
    Dmy date;
    DayNumber number;
  };
  // 1 January 1980 shows the count: 380 years of 365 days are 138700, and the 92 leap days from
  // 1600 to 1979 make 138792. Years 1600 to 3999 are the valid range, and the day before or after
  // it gives kNoDate.
  const std::vector<Case> cases = {
      {{1, 1, 1600}, 0},         {{31, 1, 1600}, 30},      {{1, 2, 1600}, 31},
      {{29, 2, 1600}, 59},       {{1, 3, 1600}, 60},       {{1, 1, 1601}, 366},
      {{1, 1, 1980}, 138792},    {{5, 3, 1992}, 143239},   {{5, 3, 92}, 143239},
      {{1, 1, 2000}, 146097},    {{31, 12, 3999}, 876581}, {{1, 1, 0}, 109573},  // 1900
      {{31, 12, 1599}, kNoDate}, {{1, 1, 4000}, kNoDate},  {{29, 2, 1900}, kNoDate},
      {{31, 4, 1992}, kNoDate},  {{0, 1, 1992}, kNoDate},  {{1, 13, 1992}, kNoDate},
      {{1, 0, 1992}, kNoDate},   {{-1, 1, 1992}, kNoDate}, {{1, 1, -5}, kNoDate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.date));
    EXPECT_EQ(DmyToDayNumber(c.date.day, c.date.month, c.date.year), c.number);
    EXPECT_EQ(IsValidDate(c.date.day, c.date.month, c.date.year), c.number != kNoDate);
  }
}

TEST(CalendarTest, DatesOfDayNumbers) {
  struct Case {
    DayNumber number;
    Dmy date;
  };
  const std::vector<Case> cases = {
      {0, {1, 1, 1600}},      {30, {31, 1, 1600}},      {31, {1, 2, 1600}},
      {59, {29, 2, 1600}},    {60, {1, 3, 1600}},       {146097, {1, 1, 2000}},
      {143239, {5, 3, 1992}}, {876581, {31, 12, 3999}}, {kNoDate, {0, 0, 0}},
      {-2, {-1, 1, 1600}},  // below 0 but not -1: still counted in January 1600
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // Starting from 99 shows an output that was never written; for kNoDate the three must be set
    // to 0.
    std::int16_t day = 99, month = 99, year = 99;
    DayNumberToDmy(c.number, day, month, year);
    EXPECT_EQ(day, c.date.day);
    EXPECT_EQ(month, c.date.month);
    EXPECT_EQ(year, c.date.year);
  }
}

// Walks the calendar day by day, so each date must be exactly one higher than the date before it.
// Month lengths come from DaysInMonth, which is thereby checked against the day numbers too.
TEST(CalendarTest, EveryValidDayNumberRoundTrips) {
  DayNumber expected = 0;
  for (std::int16_t year = 1600; year <= 3999; ++year) {
    for (std::int16_t month = 1; month <= 12; ++month) {
      for (std::int16_t day = 1; day <= DaysInMonth(month, year); ++day) {
        ASSERT_EQ(DmyToDayNumber(day, month, year), expected) << day << "." << month << "." << year;
        std::int16_t d = 0, m = 0, y = 0;
        DayNumberToDmy(expected, d, m, y);
        ASSERT_EQ(d, day);
        ASSERT_EQ(m, month);
        ASSERT_EQ(y, year);
        ++expected;
      }
    }
  }
  // Six spans of 400 years, each of 146097 days, make 876582.
  EXPECT_EQ(expected, 876582);
}

// Month and year steps keep the day of the month, and a day the new month lacks runs on into the
// next. 31 May less one month would be 31 April, which becomes 1 May; 29 February 1992 plus one
// year becomes 1 March 1993.
TEST(CalendarTest, AddToDate) {
  struct Case {
    Dmy start;
    std::int16_t days, months, years;
    Dmy result;
  };
  const std::vector<Case> cases = {
      {{31, 3, 1992}, 0, -1, 0, {2, 3, 1992}},  // 28 February plus 3 days
      {{31, 3, 1993}, 0, -1, 0, {3, 3, 1993}},    {{15, 1, 1992}, 0, -1, 0, {15, 12, 1991}},
      {{3, 3, 1992}, -7, 0, 0, {25, 2, 1992}},    {{29, 2, 1992}, 0, 0, 1, {1, 3, 1993}},
      {{31, 5, 1992}, 0, -1, 0, {1, 5, 1992}},    {{15, 1, 1992}, 0, -13, 0, {15, 12, 1990}},
      {{15, 11, 1992}, 0, 2, 0, {15, 1, 1993}},   {{15, 6, 1992}, 0, 25, 0, {15, 7, 1994}},
      {{15, 6, 1992}, 0, -18, 0, {15, 12, 1990}}, {{31, 12, 1999}, 1, 0, 0, {1, 1, 2000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.start));
    const DayNumber start = DmyToDayNumber(c.start.day, c.start.month, c.start.year);
    EXPECT_EQ(AddToDate(start, c.days, c.months, c.years),
              DmyToDayNumber(c.result.day, c.result.month, c.result.year));
  }
}

// The start must be a real date, and a month or year step must end within 1600 to 3999. A day step
// may leave that range, so 0 less 7 days gives -7, although a negative number such as -2 is
// refused as a start even with nothing to add.
TEST(CalendarTest, AddToDateLimits) {
  EXPECT_EQ(AddToDate(kNoDate, 7, 0, 0), kNoDate);
  EXPECT_EQ(AddToDate(0, 0, -1, 0), kNoDate);      // December 1599
  EXPECT_EQ(AddToDate(876581, 0, 1, 0), kNoDate);  // January 4000
  EXPECT_EQ(AddToDate(0, -7, 0, 0), -7);           // days are not range-checked
  EXPECT_EQ(AddToDate(876581, 10, 0, 0), 876591);
  EXPECT_EQ(AddToDate(143239, 0, 0, 32767), kNoDate);
  EXPECT_EQ(AddToDate(143239, 0, -32768, -32768), kNoDate);
  EXPECT_EQ(AddToDate(-2, 0, 0, 0), kNoDate);  // no such day number
  EXPECT_EQ(AddToDate(std::numeric_limits<DayNumber>::min(), 0, 0, 0), kNoDate);
  EXPECT_EQ(AddToDate(std::numeric_limits<DayNumber>::max(), 0, 0, 0), kNoDate);
  // A year step into 0 to 99 reads the year as a two-digit one again.
  EXPECT_EQ(AddToDate(143239, 0, 0, -1900), 143239);
}

// Day 0 is a Saturday, so the result is (number + 6) mod 7, kept from going negative. For 143239
// the remainder by 7 is 5, and 5 + 6 = 11 leaves 4, a Thursday. The extreme day numbers must stay
// within range as well.
TEST(CalendarTest, DayOfWeek) {
  EXPECT_EQ(DayOfWeek(0), 6);       // Saturday 1 January 1600
  EXPECT_EQ(DayOfWeek(146097), 6);  // Saturday 1 January 2000
  EXPECT_EQ(DayOfWeek(143239), 4);  // Thursday 5 March 1992
  EXPECT_EQ(DayOfWeek(1), 0);
  EXPECT_EQ(DayOfWeek(-1), 5);  // before 1600 still within 0 to 6
  EXPECT_EQ(DayOfWeek(-7), 6);
  EXPECT_LE(DayOfWeek(std::numeric_limits<DayNumber>::min()), 6);
  EXPECT_LE(DayOfWeek(std::numeric_limits<DayNumber>::max()), 6);
}

TEST(CalendarTest, ClockReading) {
  ClockReading clock;
  clock.year = 1992;
  clock.month = 3;
  clock.day = 5;
  clock.dayOfWeek = 4;
  clock.hour = 21;
  clock.minute = 30;
  clock.second = 5;
  EXPECT_EQ(Today(clock), 143239);
  EXPECT_EQ(CurrentTime(clock), 21 * 3600 + 30 * 60 + 5);
  EXPECT_EQ(CurrentTimeText("HH:mm te", clock), " 9:30 pm");
  // A clock reading that nobody filled in stands at midnight on 1 January 1980.
  EXPECT_EQ(Today(ClockReading{}), 138792);  // 1 January 1980
  EXPECT_EQ(CurrentTime(ClockReading{}), 0);
}

TEST(CalendarTest, TimesOfDay) {
  EXPECT_EQ(HmsToTime(0, 0, 0), 0);
  EXPECT_EQ(HmsToTime(23, 59, 59), 86399);
  EXPECT_EQ(HmsToTime(24, 0, 1), 1);   // hour taken mod 24
  EXPECT_EQ(HmsToTime(23, 60, 0), 0);  // whole sum taken mod 86400
  // 255 mod 24 is 15, so the sum is 54000 + 15300 + 255 = 69555.
  EXPECT_EQ(HmsToTime(255, 255, 255), (15 * 3600 + 255 * 60 + 255) % 86400);

  struct Case {
    TimeOfDay t;
    std::uint8_t hour, minute, second;
  };
  const std::vector<Case> cases = {
      {kNoTime, 0, 0, 0}, {0, 0, 0, 0}, {86399, 23, 59, 59}, {77405, 21, 30, 5}, {3661, 1, 1, 1},
  };
  for (const Case& c : cases) {
    std::uint8_t hour = 99, minute = 99, second = 99;
    TimeToHms(c.t, hour, minute, second);
    EXPECT_EQ(hour, c.hour) << c.t;
    EXPECT_EQ(minute, c.minute) << c.t;
    EXPECT_EQ(second, c.second) << c.t;
  }
}

TEST(PictureTest, FillPictureRun) {
  struct Case {
    std::string picture;
    char letter;
    std::int16_t value;
    std::string result;
  };
  // The first letter of the run picks the padding: zeros for lower case, blanks for upper case. A
  // number too long for its run loses its leading digits, so 1992 in "yy" gives "92". Padding goes
  // in front of a minus sign too, which is why -5 in "mmmm" gives "00-5".
  const std::vector<Case> cases = {
      {"MM-dd", 'm', 3, " 3-dd"},
      {"mm-dd", 'm', 3, "03-dd"},
      {"yy", 'y', 1992, "92"},
      {"yyyyyy", 'y', 1992, "001992"},
      {"YYYYYY", 'y', 1992, "  1992"},
      {"mM", 'm', 7, "07"},  // a run may mix cases
      {"Mm", 'm', 7, " 7"},
      {"M-m", 'm', 5, "M-5"},  // the lower-case run is preferred
      {"M-M", 'm', 5, "5-M"},  // only the first run is filled
      {"x-y", 'm', 5, "x-y"},
      {"", 'm', 5, ""},
      {"mmmm", 'm', -5, "00-5"},
      // The number's field is 20 wide: a longer run keeps its first letters.
      {std::string(25, 'M'), 'm', -32768, std::string(5, 'M') + std::string(14, ' ') + "-32768"},
      {std::string(25, 'm'), 'm', 1, std::string(5, 'm') + std::string(19, '0') + "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    std::string picture = c.picture;
    FillPictureRun(picture, c.letter, c.value);
    EXPECT_EQ(picture, c.result);
  }
}

TEST(PictureTest, ReplacePictureLetter) {
  struct Case {
    std::string picture;
    char letter, replacement;
    std::string result;
  };
  // Every match is replaced, whichever case it has in the picture.
  const std::vector<Case> cases = {
      {"hH:mm", 'h', ' ', "  :mm"},
      {"a/b/c", '/', '-', "a-b-c"},
      {"abc", 'x', '-', "abc"},
      {"\xE9\xC9", '\xE9', '-', "-\xC9"},  // only ASCII letters fold
  };
  for (const Case& c : cases) {
    std::string picture = c.picture;
    ReplacePictureLetter(picture, c.letter, c.replacement);
    EXPECT_EQ(picture, c.result);
  }
}

TEST(PictureTest, FormatDate) {
  struct Case {
    std::string picture;
    Dmy date;
    std::string result;
  };
  // Day, month and year fill their own runs, each with its own padding. "yyyy" shows that a
  // two-digit year is completed first, so 92 prints as 1992. The result is cut to 20 characters,
  // even where the tail is plain text.
  const std::vector<Case> cases = {
      {"MM-dd-yy", {5, 3, 92}, " 3-05-92"},
      {"MM-dd-yy", {31, 12, 99}, "12-31-99"},
      {"MM-dd-yy", {1, 1, 0}, " 1-01-00"},
      {"MM-dd-yy", {5, 3, 2005}, " 3-05-05"},
      {"mm/dd/yyyy", {5, 3, 92}, "03/05/1992"},
      {"DD.MM.YYYY", {5, 3, 92}, " 5. 3.1992"},
      {"no letters", {5, 3, 92}, "no letters"},
      {"mm-dd-yy and more than twenty", {5, 3, 92}, "03-05-92 and more th"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    EXPECT_EQ(FormatDate(c.picture, c.date.day, c.date.month, c.date.year), c.result);
  }
}

TEST(PictureTest, FormatTime) {
  struct Case {
    std::string picture;
    TimeOfDay t;
    std::string result;
  };
  auto at = [](int h, int m, int s) { return h * 3600 + m * 60 + s; };
  // A lower-case "t" switches to the 12-hour clock: hour 0 prints as 12 am, 12 stays 12 pm and 13
  // becomes 1 pm. Without it 15:05 stays 15:05. For kNoTime the digits turn into blanks while the
  // separators stay, and the half of the day reads "am".
  const std::vector<Case> cases = {
      {"HH:mm te", at(9, 5, 0), " 9:05 am"},
      {"HH:mm te", at(21, 30, 0), " 9:30 pm"},
      {"HH:mm te", at(0, 10, 0), "12:10 am"},
      {"HH:mm te", at(12, 0, 0), "12:00 pm"},
      {"HH:mm te", at(13, 7, 0), " 1:07 pm"},
      {"HH:mm te", at(11, 59, 59), "11:59 am"},
      {"HH:mm te", kNoTime, "  :   am"},
      {"hh:mm:ss", at(21, 30, 5), "21:30:05"},
      {"HH:mm:ss", at(1, 2, 3), " 1:02:03"},
      {"hh:mm:ss", kNoTime, "  :  :  "},
      {"HH:mm t", at(9, 5, 0), " 9:05 a"},  // no "e": only the a/p letter
      {"HH:mm t", at(15, 5, 0), " 3:05 p"},
      {"HH:mm Te", at(15, 5, 0), "15:05 Te"},  // only a lower-case "t" counts
      {"<-- [] -->", at(15, 5, 0), "<-- [] -->"},
      {"HH:mm te" + std::string(20, '-'), at(9, 5, 0), " 9:05 am" + std::string(12, '-')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture + " " + std::to_string(c.t));
    EXPECT_EQ(FormatTime(c.picture, c.t), c.result);
  }
}

}  // namespace
}  // namespace vortel
