/*
 * Turns a count of days with a time fraction into calendar fields. AutomationDateToTm splits the
 * number into whole days and seconds, moves the days to the 1970 epoch and lets CivilFromDays find
 * year, month and day; DaysFromCivil goes the other way to give the day of the year.
 */
#include "chronik/AutomationDate.h"

#include <cmath>
#include <cstdint>

namespace korvalin {

namespace {

// Days from 1 January 1970 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, so the leap day comes last: 29 February gives (153 * 11 + 2)
    // / 5 + 28 = 365.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

constexpr std::int64_t kEpochOffsetDays = 25569;  // 30 December 1899 to 1 January 1970

}  // namespace

std::tm AutomationDateToTm(double date)
{
    // Before 1899 the whole days count back while the fraction still counts the time forward.
    double days = std::trunc(date);
    // A date of -1.25 is day -1 with 0.25, so 21600 seconds: 06:00 on 29 December 1899.
    const double fraction = std::fabs(date - days);
    std::int64_t seconds = std::llround(fraction * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += date < 0 ? -1 : 1;
    }
    std::int64_t y;
    unsigned m, d;
    const std::int64_t unixDays = static_cast<std::int64_t>(days) - kEpochOffsetDays;
    CivilFromDays(unixDays, y, m, d);
    std::tm tm{};
    tm.tm_year = static_cast<int>(y - 1900);
    tm.tm_mon = static_cast<int>(m) - 1;
    tm.tm_mday = static_cast<int>(d);
    tm.tm_hour = static_cast<int>(seconds / 3600);
    tm.tm_min = static_cast<int>(seconds / 60 % 60);
    tm.tm_sec = static_cast<int>(seconds % 60);
    // The remainder runs from -6 to 6; adding 11, which is 4 + 7, keeps it positive: day 0 gives
    // 4, Thursday, and day -1 gives 3.
    tm.tm_wday = static_cast<int>(((unixDays % 7) + 11) % 7);  // 1 January 1970 was a Thursday
    tm.tm_yday = static_cast<int>(unixDays - DaysFromCivil(y, 1, 1));
    return tm;
}

}  // namespace korvalin
