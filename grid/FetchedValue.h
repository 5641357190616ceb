#pragma once
// The fix-up of the fixed-size columns of a fetch row, read with their own indicators: the driver
// leaves a bound number or date untouched for a null, so it would still hold the previous row's
// value.
#include "db/Odbc.h"
#include "db/OleDate.h"
#include "grid/DateText.h"

namespace keld {

// A null number becomes 0.
inline void FixFetchedNumber(SQLINTEGER& value, SQLLEN indicator)
{
    if (indicator == SQL_NULL_DATA)
        value = 0;
}

// A null date becomes invalid (shown empty); any other is moved from the server's day count (from
// 1900-01-01) to an automation date (from 1899-12-30).
inline void FixFetchedDate(DateValue& date, SQLLEN indicator)
{
    if (indicator == SQL_NULL_DATA) {
        date.valid = false;
        return;
    }
    date = AddDays(DateValue{date.dt, true}, kServerToOleDays);
}

} // namespace keld
