/*
 * Moves automation dates by days and writes them as text. AddDays goes through a linear day count
 * and back, because plain addition is wrong for dates before day 0; FormatDate splits the number
 * into a calendar day and a time and fills a tm for strftime. Both turn away dates that
 * IsShowableDate refuses.
 */
#include "grid/DateText.h"

#include "db/OleDate.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <ctime>
#include <locale.h>

namespace keld {

namespace {

constexpr double kMinDate = -657434.0; // 0100-01-01
constexpr double kMaxDate = 2958466.0; // 10000-01-01, excluded

double toLinear(double dt)
{
    const double whole = std::trunc(dt);
    return dt >= 0 ? dt : whole - (dt - whole); // -1.25 -> -0.75
}

double fromLinear(double linear)
{
    if (linear >= 0)
        return linear;
    // floor, not trunc: -0.75 belongs to day -1, with 0.25 of that day gone.
    const double whole = std::floor(linear);
    const double fraction = linear - whole;
    return fraction == 0 ? whole : whole - fraction; // -0.75 -> -1.25
}

size_t formatC(char* out, size_t size, const char* format, const std::tm& tm)
{
#ifdef _WIN32
    // MinGW's runtime (msvcrt) has no _strftime_l; its locale stays "C", as nothing in the program
    // calls setlocale on Windows.
    return std::strftime(out, size, format, &tm);
#else
    // Created on the first call and kept for the life of the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strftime_l(out, size, format, &tm, c);
#endif
}

} // namespace

bool IsShowableDate(double dt)
{
    return std::isfinite(dt) && dt >= kMinDate && dt < kMaxDate;
}

DateValue CurrentDate()
{
    return DateValue{DateTimeToOleDate(QDateTime::currentDateTime()), true};
}

DateValue AddDays(DateValue date, double days)
{
    if (!date.valid || !IsShowableDate(date.dt))
        return DateValue{date.dt, false};
    const double moved = fromLinear(toLinear(date.dt) + days);
    // A result out of range keeps its number and is only marked invalid.
    return DateValue{moved, IsShowableDate(moved)};
}

QString FormatDate(const DateValue& date, const QString& format)
{
    if (!date.valid || !IsShowableDate(date.dt))
        return {};
    // Calendar arithmetic only: an automation date is local wall time, no time zone applies.
    const double whole = std::trunc(date.dt);
    // Before day 0 the fraction is negative but still counts forward: -1.25 gives 0.25 * 86400 =
    // 21600 seconds, 06:00.
    long long seconds = std::llround(std::fabs(date.dt - whole) * 86400.0);
    long long days = static_cast<long long>(whole);
    // Rounding can fill the day: 1.999999 gives 86400 seconds, which becomes 00:00 of day 2.
    // Without the carry addSecs would wrap to 00:00 of day 1.
    if (seconds >= 86400) {
        seconds -= 86400;
        days += 1;
    }
    const QDate d = QDate(1899, 12, 30).addDays(days);
    const QTime t = QTime(0, 0).addSecs(static_cast<int>(seconds));
    std::tm tm{};
    tm.tm_year = d.year() - 1900;
    tm.tm_mon = d.month() - 1;
    tm.tm_mday = d.day();
    tm.tm_hour = t.hour();
    tm.tm_min = t.minute();
    tm.tm_sec = t.second();
    // Qt counts Monday 1 to Sunday 7, tm counts from Sunday 0.
    tm.tm_wday = d.dayOfWeek() % 7;
    tm.tm_yday = d.dayOfYear() - 1;
    tm.tm_isdst = 0;
    const QByteArray f = (format.isEmpty() ? QString::fromUtf16(kDefaultDateFormat) : format).toUtf8();
    char buffer[512];
    // A text too long for the buffer gives 0, and so an empty result.
    const size_t n = formatC(buffer, sizeof buffer, f.constData(), tm);
    return QString::fromUtf8(buffer, static_cast<qsizetype>(n));
}

} // namespace keld
