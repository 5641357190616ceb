#pragma once
// The fetch buffer of the two mileage lists (the shop's own entries and its transfers to
// customers). Both procedures return the same five columns: balance before, balance after, an info
// text, the time, a memo. One MileageRow is bound once and the driver overwrites it on every fetch.
#include "db/Odbc.h"
#include "grid/DateText.h"

class CDbQuery;

struct MileageRow
{
    // Length/indicator of the fixed-size columns 1, 2 and 4, one each so a null can be told apart.
    SQLLEN nInd[3];
    keld::DateValue dtTime; // 4: the entry's time
    int nChange;            // after - before, worked out when the record is built
    SQLINTEGER nBefore;     // 1: balance before
    SQLINTEGER nAfter;      // 2: balance after
    SQLWCHAR szInfo[64];    // 3: at most 63 characters arrive
    SQLWCHAR szMemo[256];   // 5: at most 255 characters arrive
    SQLLEN nMemoLen;
    SQLLEN nInfoLen;
};

// Start values: the time the current local time, numbers 0, texts and their lengths zeroed.
void ClearRow(MileageRow& row);
// Binds the five columns on the statement by their numbers 1-5. Returns 5.
int BindRow(MileageRow& row, SQLHSTMT statement);
int BindRow(MileageRow& row, CDbQuery& query);
// After each successful fetch: both texts terminated where keld::FetchedLength reads them (a null
// gives an empty text, a length beyond the buffer is cut at its last character), the time moved from
// the server's day count (from 1900-01-01) to an automation date. A null number becomes 0, a null
// time invalid (shown empty).
void FixRow(MileageRow& row);
// after - before, held at the ends of the int range should the difference leave it.
int MileageChange(const MileageRow& row);
