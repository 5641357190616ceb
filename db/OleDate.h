#pragma once
// Date conventions of the database: the server counts days from 1900-01-01 (day 0), the client
// works with automation dates (day 0 = 1899-12-30, the fraction being the time of day).
#include <QDateTime>

namespace keld {

inline constexpr double kServerToOleDays = 2.0;

// Server day count (float, from 1900-01-01) to an automation date.
inline double ServerDaysToOle(double serverDays)
{
    return serverDays + kServerToOleDays;
}

// Whole day number from 1900-01-01 that a date argument is sent as: the time of day is dropped.
int OleDateToServerDay(double oleDate);

// Automation date to local calendar date and time, rounded to the nearest second.
QDateTime OleDateToDateTime(double oleDate);
double DateTimeToOleDate(const QDateTime& local);

} // namespace keld
