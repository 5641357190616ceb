#pragma once
// Date values as the lists hold them: an automation date (days since 1899-12-30, the fraction
// being the time of day) with a validity status, and their text through the C library's strftime.
#include <QString>

namespace keld {

struct DateValue
{
    double dt = 0;
    bool valid = true;
};

// The format a date cell uses when it is given none.
inline constexpr auto kDefaultDateFormat = u"%a %b/%d/%Y %I:%M %p";

// Automation dates this program can show: 0100-01-01 up to the end of 9999-12-31.
bool IsShowableDate(double dt);

// The current local time, valid.
DateValue CurrentDate();

// date moved by days, counted on the linear time line (an automation date before day 0 keeps a
// positive time of day, so -1.25 is 1899-12-29 06:00 and adding 2.0 to it gives 1.25). The result
// is invalid when date is or when it leaves the showable range.
DateValue AddDays(DateValue date, double days);

// date through strftime in the "C" locale (English day and month names whatever the user's
// locale), to the second. An empty format selects kDefaultDateFormat. An invalid or unshowable
// date gives an empty text.
QString FormatDate(const DateValue& date, const QString& format);

} // namespace keld
