#include "kv_ole_date.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <locale.h>
#include <memory>
#include <stdexcept>

namespace kv {

namespace {

constexpr std::int64_t MsPerDay = 86'400'000;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// days_from_civil).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct YearMonthDay {
    int Year;
    int Month;
    int Day;
};

constexpr YearMonthDay CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const auto day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const auto year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
    return {year, month, day};
}

constexpr std::int64_t OleEpoch = DaysFromCivil(1899, 12, 30);
static_assert(OleEpoch == -25569);

int DaysInMonth(int Year, int Month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
    return Month == 2 && leap ? 29 : days[Month - 1];
}

void CheckField(int Value, int Min, int Max, const char *Name) {
    if (Value < Min || Value > Max)
        throw std::invalid_argument(std::string(Name) + " " + std::to_string(Value) +
                                    " is outside " + std::to_string(Min) + ".." +
                                    std::to_string(Max));
}

struct LocaleFree {
    void operator()(locale_t l) const { freelocale(l); }
};
using LocalePtr = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree>;

// The environment's LC_TIME, or C when it names no installed locale. Made
// per call, so it follows the environment and never touches the process
// locale.
LocalePtr EnvironmentTimeLocale() {
    locale_t l = newlocale(LC_TIME_MASK, "", locale_t{});
    if (!l) l = newlocale(LC_TIME_MASK, "C", locale_t{});
    return LocalePtr(l);
}

} // namespace

double CivilToOleDate(const CivilDateTime &Time) {
    CheckField(Time.Year, 100, 9999, "Year");
    CheckField(Time.Month, 1, 12, "Month");
    CheckField(Time.Day, 1, DaysInMonth(Time.Year, Time.Month), "Day");
    CheckField(Time.Hour, 0, 23, "Hour");
    CheckField(Time.Minute, 0, 59, "Minute");
    CheckField(Time.Second, 0, 59, "Second");
    CheckField(Time.Millisecond, 0, 999, "Millisecond");
    const auto days =
        static_cast<double>(DaysFromCivil(Time.Year, static_cast<unsigned>(Time.Month),
                                          static_cast<unsigned>(Time.Day)) -
                            OleEpoch);
    const double fraction =
        static_cast<double>(((Time.Hour * 60 + Time.Minute) * 60 + Time.Second) * 1000 +
                            Time.Millisecond) /
        MsPerDay;
    return days >= 0 ? days + fraction : days - fraction;
}

std::optional<CivilDateTime> OleDateToCivil(double Date) {
    if (!std::isfinite(Date) || Date < MinOleDate || Date >= MaxOleDate) return std::nullopt;
    const double whole = std::trunc(Date);
    auto days = static_cast<std::int64_t>(whole);
    auto ms = static_cast<std::int64_t>(std::llround(std::fabs(Date - whole) * MsPerDay));
    if (ms >= MsPerDay) {
        ++days;
        ms -= MsPerDay;
    }
    if (days >= static_cast<std::int64_t>(MaxOleDate)) return std::nullopt;
    const YearMonthDay ymd = CivilFromDays(days + OleEpoch);
    CivilDateTime t;
    t.Year = ymd.Year;
    t.Month = ymd.Month;
    t.Day = ymd.Day;
    t.Hour = static_cast<int>(ms / 3'600'000);
    t.Minute = static_cast<int>(ms / 60'000 % 60);
    t.Second = static_cast<int>(ms / 1000 % 60);
    t.Millisecond = static_cast<int>(ms % 1000);
    return t;
}

CivilDateTime LocalNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    CivilDateTime t;
    t.Year = local.tm_year + 1900;
    t.Month = local.tm_mon + 1;
    t.Day = local.tm_mday;
    t.Hour = local.tm_hour;
    t.Minute = local.tm_min;
    t.Second = local.tm_sec == 60 ? 59 : local.tm_sec; // a leap second
    t.Millisecond = static_cast<int>(now.tv_nsec / 1'000'000);
    return t;
}

std::string DateTimeToText(const CivilDateTime &Time) {
    const std::int64_t days = DaysFromCivil(Time.Year, static_cast<unsigned>(Time.Month),
                                            static_cast<unsigned>(Time.Day));
    std::tm tm{};
    tm.tm_year = Time.Year - 1900;
    tm.tm_mon = Time.Month - 1;
    tm.tm_mday = Time.Day;
    tm.tm_hour = Time.Hour;
    tm.tm_min = Time.Minute;
    tm.tm_sec = Time.Second;
    tm.tm_wday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    tm.tm_yday = static_cast<int>(days - DaysFromCivil(Time.Year, 1, 1));
    tm.tm_isdst = -1;

    const LocalePtr locale = EnvironmentTimeLocale();
    char buf[128];
    std::string text(buf, strftime_l(buf, sizeof buf, "%x", &tm, locale.get()));
    const bool midnight =
        Time.Hour == 0 && Time.Minute == 0 && Time.Second == 0 && Time.Millisecond == 0;
    if (!midnight) {
        text += ' ';
        text.append(buf, strftime_l(buf, sizeof buf, "%X", &tm, locale.get()));
    }
    return text;
}

} // namespace kv
