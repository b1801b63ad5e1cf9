// Dates and times: the OLE Automation date stored in binary files (days
// since 1899-12-30 as a double, the fraction being the time of day) and the
// system's date-time text.
#pragma once

#include <optional>
#include <string>

namespace kv {

// A local calendar date and time of day, to the millisecond.
struct CivilDateTime {
    int Year = 1899;
    int Month = 12;
    int Day = 30;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
    friend bool operator==(const CivilDateTime &, const CivilDateTime &) = default;
};

// The first and last days an OLE date may name (0100-01-01 and 9999-12-31).
inline constexpr double MinOleDate = -657434.0;
inline constexpr double MaxOleDate = 2958466.0; // exclusive

// Before 1899-12-30 the integer part counts days backwards while the
// fraction still counts the time forwards: 1899-12-29 06:00 is -1.25.
// Throws std::invalid_argument for a field out of its range or a year
// outside 100..9999.
double CivilToOleDate(const CivilDateTime &Time);

// Rounded to the millisecond; nothing for NaN, infinities and values outside
// MinOleDate..MaxOleDate.
std::optional<CivilDateTime> OleDateToCivil(double Date);

// The local time now.
CivilDateTime LocalNow();

// The system's short date, a blank and its long time, from the LC_TIME
// settings in the environment (LC_ALL, LC_TIME, LANG) whatever the process
// locale is; the time is left out when it is exactly midnight. Under the C
// locale: "12/17/24 14:05:09".
std::string DateTimeToText(const CivilDateTime &Time);

} // namespace kv
