// Calendar helpers: day numbers from 1 January 1600, date arithmetic, and
// date and time pictures such as "MM-dd-yy" and "HH:mm te".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vortel {

// Days since 1 January 1600 (day 0, a Saturday); -1 means no valid date.
using DayNumber = std::int32_t;
// Seconds since midnight, 0 to 86399; -1 means no valid time.
using TimeOfDay = std::int32_t;

inline constexpr DayNumber kNoDate = -1;
inline constexpr TimeOfDay kNoTime = -1;

// One reading of the local clock: date with its day of the week (0 = Sunday)
// and the time of day to the second.
struct ClockReading {
  std::int16_t year = 1980;
  std::int16_t month = 1;
  std::int16_t day = 1;
  std::uint8_t dayOfWeek = 2;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  // East of UTC, in minutes: the local time less this is UTC.
  std::int16_t utcOffsetMinutes = 0;
};

struct CalendarSettings {
  static constexpr std::int16_t TwoDigitYearThreshold = 1900;
  static constexpr char DateSeparator = '/';
  static constexpr char TimeSeparator = ':';
  static constexpr bool UpperCaseAmPm = false;
  static constexpr char AmPmLetters[2] = {'a', 'p'};
};

// Indexed 1 to 12; index 0 is empty.
extern const std::array<std::string_view, 13> MonthNames;
// Indexed 0 (Sunday) to 6 (Saturday).
extern const std::array<std::string_view, 7> DayNames;

// The full year of a year of 0 to 99 taken as two digits: 1900 + year, or
// 2000 + year when that would fall before threshold. Other years are full
// already. The pictures and the date arithmetic here use
// CalendarSettings::TwoDigitYearThreshold.
std::int32_t FullYear(std::int32_t year, std::int32_t threshold);

bool IsLeapYear(std::int16_t year);
std::int16_t DaysInMonth(std::int16_t month, std::int16_t year);
bool IsValidDate(std::int16_t day, std::int16_t month, std::int16_t year);
DayNumber DmyToDayNumber(std::int16_t day, std::int16_t month, std::int16_t year);
void DayNumberToDmy(DayNumber n, std::int16_t& day, std::int16_t& month, std::int16_t& year);
DayNumber AddToDate(DayNumber n, std::int16_t days, std::int16_t months, std::int16_t years);
std::uint8_t DayOfWeek(DayNumber n);

// A day as YYYY-MM-DD.
std::string IsoDay(DayNumber day);

// The date and time of a clock reading (the run reads its clock once).
DayNumber Today(const ClockReading& clock);
TimeOfDay CurrentTime(const ClockReading& clock);

TimeOfDay HmsToTime(std::uint8_t hour, std::uint8_t minute, std::uint8_t second);
void TimeToHms(TimeOfDay t, std::uint8_t& hour, std::uint8_t& minute, std::uint8_t& second);

void FillPictureRun(std::string& picture, char letter, std::int16_t value);
void ReplacePictureLetter(std::string& picture, char letter, char replacement);
std::string FormatDate(std::string_view picture, std::int16_t day, std::int16_t month,
                       std::int16_t year);
std::string FormatTime(std::string_view picture, TimeOfDay t);
std::string CurrentTimeText(std::string_view picture, const ClockReading& clock);

}  // namespace vortel
