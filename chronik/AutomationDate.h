#pragma once

#include <ctime>

namespace korvalin {

/// The dates the event database holds: from 1 January 100 to the end of 31 December 9999
/// (`kEndAutomationDate` itself is outside). A date outside them is damage nothing can show.
inline constexpr double kFirstAutomationDate = -657434.0;
inline constexpr double kEndAutomationDate = 2958466.0;

/// A date within the range above (never NaN or infinite).
inline bool IsRepresentableDate(double date)
{
    return date >= kFirstAutomationDate && date < kEndAutomationDate;
}

/// The calendar fields of an automation date (days since 30 December 1899, the fraction the
/// time of day), rounded to the second as the list shows it; tm_wday is filled for "%A".
/// `date` is representable (above); the database's readers refuse any other.
std::tm AutomationDateToTm(double date);

}  // namespace korvalin
