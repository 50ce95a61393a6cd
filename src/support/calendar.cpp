/*
 * Turns calendar dates into day counts and back, steps dates by days, months and years, and writes
 * dates and times into letter pictures. Both directions of the date conversion work with years
 * that start in March and must stay exact inverses within the calendar's range. A date step splits
 * the day count, moves its parts and joins them again through the same validity check. The
 * formatters cut the picture to a fixed capacity and overwrite it in place, so positions found
 * early stay good to the end.
 */
#include "support/calendar.h"

#include <cstddef>
#include <cstdio>
#include <limits>

#include "support/text.h"

namespace vortel {

const std::array<std::string_view, 13> MonthNames = {
    "",     "January", "February",  "March",   "April",    "May",      "June",
    "July", "August",  "September", "October", "November", "December",
};

const std::array<std::string_view, 7> DayNames = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
};

namespace {

constexpr std::size_t kPictureCapacity = 20;
// Also the zero point of the arithmetic: a multiple of 400, so the century and leap-year cycles
// start together at day 0.
constexpr std::int32_t kFirstYear = 1600;
constexpr std::int32_t kLastYear = 3999;

// The calendar's own full year for a year as given.
std::int32_t CalendarYear(std::int32_t year) {
  return FullYear(year, CalendarSettings::TwoDigitYearThreshold);
}

// Pictures match letters without regard to case, ASCII letters only.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
bool SameLetter(char c, char letter) { return AsciiUpper(c) == AsciiUpper(letter); }

// The split of DayNumberToDmy, in wide arithmetic so that no day number,
// however far out of range, overflows on the way.
void SplitDayNumber(DayNumber n, std::int64_t& day, std::int64_t& month, std::int64_t& year) {
  if (n == kNoDate) {
    day = month = year = 0;
    return;
  }
  // January and February 1600 come before the first March-based year, so they are split by hand.
  // Other negative numbers land here too and give a day below 1, which IsValidDate refuses.
  if (n <= 59) {
    year = kFirstYear;
    if (n < 0 || n <= 30) {
      month = 1;
      day = std::int64_t{n} + 1;
    } else {
      month = 2;
      day = std::int64_t{n} - 30;
    }
    return;
  }
  // Counts in quarter days from 1 March 1600, since a century averages 146097/4 days and a year
  // within it 1461/4. Day 146157 gives t = 584391, four centuries and remainder 3, hence 1 March
  // 2000; day 146156 gives year 399, month 11, day 29, hence 29 February 2000.
  const std::int64_t t = 4 * (std::int64_t{n} - 59) - 1;
  const std::int64_t j = 4 * ((t % 146097) / 4) + 3;
  year = j / 1461 + 100 * (t / 146097);
  const std::int64_t u = 5 * (((j % 1461) + 4) / 4) - 3;
  month = u / 153;
  day = ((u % 153) + 5) / 5;
  // Month 0 is March here, so 10 and 11 are January and February of the next calendar year.
  if (month < 10) {
    month += 3;
  } else {
    month -= 9;
    ++year;
  }
  year += kFirstYear;
}

}  // namespace

// With threshold 1980, 80 stays 1980 while 79 becomes 2079. Negative years and those from 100 up
// come back unchanged.
std::int32_t FullYear(std::int32_t year, std::int32_t threshold) {
  if (year < 0 || year > 99) return year;
  const std::int32_t full = 1900 + year;
  return full < threshold ? 2000 + year : full;
}

bool IsLeapYear(std::int16_t year) {
  if (year % 4 != 0) return false;
  // No date that IsValidDate accepts reaches this rule, as the calendar ends at 3999.
  if (year % 4000 == 0) return false;
  if (year % 100 != 0) return true;
  return year % 400 == 0;
}

std::int16_t DaysInMonth(std::int16_t month, std::int16_t year) {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      // The year is widened first because the century rule needs it whole: 0 means 1900, which has
      // no 29 February.
      return IsLeapYear(static_cast<std::int16_t>(CalendarYear(year))) ? 29 : 28;
    default:
      return 0;
  }
}

bool IsValidDate(std::int16_t day, std::int16_t month, std::int16_t year) {
  const std::int32_t full = CalendarYear(year);
  return day >= 1 && full >= kFirstYear && full <= kLastYear && month >= 1 && month <= 12 &&
         day <= DaysInMonth(month, year);
}

DayNumber DmyToDayNumber(std::int16_t day, std::int16_t month, std::int16_t year) {
  if (!IsValidDate(day, month, year)) return kNoDate;
  std::int32_t y = CalendarYear(year);
  std::int32_t m = month;
  // The general formula would put these months in year -1, where division truncates toward zero: 1
  // January 1600 would come out as 1 instead of 0.
  if (y == kFirstYear && m == 1) return day - 1;
  if (y == kFirstYear && m == 2) return day + 30;
  // Starting the year in March puts the leap day last, so the days before each month don't depend
  // on the year.
  if (m >= 3) {
    m -= 3;
  } else {
    m += 9;
    --y;
  }
  y -= kFirstYear;
  // Days in whole centuries, in whole years, then in the months before this one. 1 March 2000 has
  // y = 400 and m = 0, giving 146097 + 0 + 0 + 1 + 59 = 146157.
  return (146097 * (y / 100)) / 4 + (1461 * (y % 100)) / 4 + (153 * m + 2) / 5 + day + 59;
}

void DayNumberToDmy(DayNumber n, std::int16_t& day, std::int16_t& month, std::int16_t& year) {
  std::int64_t d = 0;
  std::int64_t m = 0;
  std::int64_t y = 0;
  SplitDayNumber(n, d, m, y);
  // Only day numbers far outside the calendar give parts beyond 16 bits.
  day = static_cast<std::int16_t>(d);
  month = static_cast<std::int16_t>(m);
  year = static_cast<std::int16_t>(y);
}

// 31 January plus one month becomes 28 February plus 3 days: 3 March, or 2 March in a leap year.
// kNoDate splits into day 0, fails the validity check and so stays kNoDate whatever the steps.
DayNumber AddToDate(DayNumber n, std::int16_t days, std::int16_t months, std::int16_t years) {
  std::int64_t day = 0;
  std::int64_t month = 0;
  std::int64_t year = 0;
  SplitDayNumber(n, day, month, year);

  // Month and year steps land on day 28 at most; the days beyond it are
  // added back afterwards, so the result runs on into the next month.
  std::int64_t excess = 0;
  if (day > 28) {
    excess = day - 28;
    day = 28;
  }

  year += years;
  year += months / 12;
  month += months % 12;
  // The remainder lies within -11 to 11, so one wrap is enough.
  if (month < 1) {
    month += 12;
    --year;
  } else if (month > 12) {
    month -= 12;
    ++year;
  }

  constexpr std::int64_t kMin16 = std::numeric_limits<std::int16_t>::min();
  constexpr std::int64_t kMax16 = std::numeric_limits<std::int16_t>::max();
  // Parts that do not fit 16 bits are no date; narrowing them could make one.
  if (day < kMin16 || month < kMin16 || month > kMax16 || year < kMin16 || year > kMax16)
    return kNoDate;
  const DayNumber r =
      DmyToDayNumber(static_cast<std::int16_t>(day), static_cast<std::int16_t>(month),
                     static_cast<std::int16_t>(year));
  if (r == kNoDate) return kNoDate;
  return static_cast<DayNumber>(r + days + excess);
}

// Day 0 gives 6, Saturday. kNoDate is not singled out and gives 5, so callers must test for it
// first.
std::uint8_t DayOfWeek(DayNumber n) {
  // Floored, so that day numbers before 1600 still give 0 to 6.
  std::int64_t weekday = (std::int64_t{n} + 6) % 7;
  if (weekday < 0) weekday += 7;
  return static_cast<std::uint8_t>(weekday);
}

DayNumber Today(const ClockReading& clock) {
  return DmyToDayNumber(clock.day, clock.month, clock.year);
}

TimeOfDay CurrentTime(const ClockReading& clock) {
  return HmsToTime(clock.hour, clock.minute, clock.second);
}

TimeOfDay HmsToTime(std::uint8_t hour, std::uint8_t minute, std::uint8_t second) {
  // Hour 24 counts as 0, and minutes or seconds above 59 carry over: 23:60:00 wraps to 0. The
  // result can't be kNoTime.
  return ((hour % 24) * 3600 + minute * 60 + second) % 86400;
}

void TimeToHms(TimeOfDay t, std::uint8_t& hour, std::uint8_t& minute, std::uint8_t& second) {
  // These zeros look the same as midnight, so a caller that must tell them apart has to test t
  // itself, as FormatTime does.
  if (t == kNoTime) {
    hour = minute = second = 0;
    return;
  }
  const std::int32_t h = t / 3600;
  const std::int32_t m = (t - 3600 * h) / 60;
  hour = static_cast<std::uint8_t>(h);
  minute = static_cast<std::uint8_t>(m);
  second = static_cast<std::uint8_t>(t - 3600 * h - 60 * m);
}

// Fills one run only, the one holding the first lower-case letter, or else the first upper-case
// one. Digits that don't fit are dropped from the left: 1992 in "yy" gives "92". A 7 gives "07" in
// "mm" but " 7" in "MM".
void FillPictureRun(std::string& picture, char letter, std::int16_t value) {
  std::size_t start = picture.find(letter);
  if (start == std::string::npos) start = picture.find(AsciiUpper(letter));
  if (start == std::string::npos) return;

  std::size_t end = start;
  while (end + 1 < picture.size() && SameLetter(picture[end + 1], letter)) ++end;

  const std::string field = PadLeft(std::to_string(value), kPictureCapacity);
  // Filled from the right end of the run; the number's leading blanks are
  // zeros in a lower-case run.
  std::size_t position = end + 1;  // one past the character to write
  std::size_t remaining = field.size();
  while (position > 0 && remaining > 0 && SameLetter(picture[position - 1], letter)) {
    const char c = field[remaining - 1];
    picture[position - 1] = (c == ' ' && IsAsciiLower(picture[position - 1])) ? '0' : c;
    --position;
    --remaining;
  }
}

void ReplacePictureLetter(std::string& picture, char letter, char replacement) {
  if (picture.find(letter) == std::string::npos &&
      picture.find(AsciiUpper(letter)) == std::string::npos)
    return;
  for (char& c : picture) {
    if (SameLetter(c, letter)) c = replacement;
  }
}

std::string FormatDate(std::string_view picture, std::int16_t day, std::int16_t month,
                       std::int16_t year) {
  std::string result = CutText(picture, kPictureCapacity);
  FillPictureRun(result, 'm', month);
  FillPictureRun(result, 'd', day);
  FillPictureRun(result, 'y', static_cast<std::int16_t>(CalendarYear(year)));
  ReplacePictureLetter(result, '/', CalendarSettings::DateSeparator);
  return result;
}

std::string FormatTime(std::string_view picture, TimeOfDay t) {
  std::string result = CutText(picture, kPictureCapacity);
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  TimeToHms(t, hour, minute, second);

  // "t" takes the a/p letter; "e" holds the place of the closing "m" so that
  // the minutes do not claim it.
  std::size_t closingPosition = std::string::npos;
  char closingLetter = 'm';
  // Only a lower-case "t" asks for the 12-hour clock. With "HH:mm te", 47100 seconds is 13:05 and
  // gives " 1:05 pm".
  const std::size_t amPmPosition = result.find('t');
  if (amPmPosition != std::string::npos) {
    // Chosen before the hour is reduced below, while 0 to 23 still tells morning from afternoon.
    char amPm = CalendarSettings::AmPmLetters[hour < 12 ? 0 : 1];
    if (CalendarSettings::UpperCaseAmPm) {
      amPm = AsciiUpper(amPm);
      closingLetter = 'M';
    }
    result[amPmPosition] = amPm;
    closingPosition = result.find('e');
    if (hour == 0) {
      hour = 12;
    } else if (hour >= 13 && hour <= 23) {
      hour = static_cast<std::uint8_t>(hour - 12);
    }
  }

  if (t == kNoTime) {
    ReplacePictureLetter(result, 'h', ' ');
    ReplacePictureLetter(result, 'm', ' ');
    ReplacePictureLetter(result, 's', ' ');
  } else {
    FillPictureRun(result, 'h', hour);
    FillPictureRun(result, 'm', minute);
    FillPictureRun(result, 's', second);
  }
  ReplacePictureLetter(result, ':', CalendarSettings::TimeSeparator);
  // Written last, since blanking a missing time's minutes would otherwise wipe this "m" as well.
  if (closingPosition != std::string::npos) result[closingPosition] = closingLetter;
  return result;
}

std::string CurrentTimeText(std::string_view picture, const ClockReading& clock) {
  return FormatTime(picture, CurrentTime(clock));
}

// kNoDate comes out as "0000-00-00".
std::string IsoDay(DayNumber day) {
  std::int16_t d = 0, m = 0, y = 0;
  DayNumberToDmy(day, d, m, y);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
  return text;
}

}  // namespace vortel
