#pragma once

#include <ctime>

namespace korvalin {

/// The calendar fields of an automation date (days since 30 December 1899, the fraction the
/// time of day), rounded to the second as the list shows it; tm_wday is filled for "%A".
std::tm AutomationDateToTm(double date);

}  // namespace korvalin
