/*
 * Converts between automation dates, server day numbers and QDateTime. The two QDateTime
 * conversions share the epoch and the sign rule for dates before it, so a change to one must be
 * matched in the other.
 */
#include "db/OleDate.h"

#include <cmath>

namespace keld {

namespace {
const QDate kOleEpoch(1899, 12, 30);
constexpr qint64 kSecondsPerDay = 86400;
} // namespace

int OleDateToServerDay(double oleDate)
{
    return static_cast<int>(std::trunc(oleDate)) - 2;
}

QDateTime OleDateToDateTime(double oleDate)
{
    if (!std::isfinite(oleDate) || std::fabs(oleDate) > 2958466.0) // beyond 9999-12-31
        return {};
    // Automation dates before day 0 keep a positive time of day: -1.25 is 1899-12-29 06:00.
    const double whole = std::trunc(oleDate);
    const double fraction = std::fabs(oleDate - whole);
    qint64 seconds = std::llround(fraction * kSecondsPerDay);
    qint64 days = static_cast<qint64>(whole);
    // Rounding can reach a full day: a fraction of 0.999999 gives 86400 seconds, which becomes
    // 00:00 of the next day.
    if (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        days += 1;
    }
    const QDate date = kOleEpoch.addDays(days);
    return QDateTime(date, QTime(0, 0).addSecs(static_cast<int>(seconds)));
}

double DateTimeToOleDate(const QDateTime& local)
{
    const QDateTime l = local.toLocalTime();
    const double days = static_cast<double>(kOleEpoch.daysTo(l.date()));
    const double fraction = l.time().msecsSinceStartOfDay() / (kSecondsPerDay * 1000.0);
    // Before the epoch the fraction is subtracted: 1899-12-29 06:00 is day -1 and 0.25, giving
    // -1.25.
    return days >= 0 ? days + fraction : days - fraction;
}

} // namespace keld
