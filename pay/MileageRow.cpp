/*
 * Prepares, binds and repairs the fetch buffer of the mileage lists. The binding holds addresses
 * inside the row, so the row must not move while the statement fetches, and FixRow has to follow a
 * fetch before the values are used.
 */
#include "pay/MileageRow.h"

#include "db/CDbQuery.h"
#include "db/ColumnBinder.h"
#include "db/FetchedText.h"
#include "db/OleDate.h"
#include "grid/FetchedValue.h"

#include <algorithm>
#include <climits>
#include <cstring>

void ClearRow(MileageRow& row)
{
    row.dtTime = keld::CurrentDate();
    row.nChange = 0;
    row.nBefore = 0;
    row.nAfter = 0;
    std::memset(row.szInfo, 0, sizeof row.szInfo);
    std::memset(row.szMemo, 0, sizeof row.szMemo);
    row.nInfoLen = 0;
    row.nMemoLen = 0;
}

int BindRow(MileageRow& row, CDbQuery& query)
{
    return BindRow(row, query.hStmt);
}

// The order of these calls is the column order of the result: before, after, info, time, memo. The
// time is the fourth column but uses the third indicator, as the texts have lengths of their own.
int BindRow(MileageRow& row, SQLHSTMT statement)
{
    keld::ColumnBinder bind(statement, 1);
    bind.Int(row.nBefore, row.nInd[0]);
    bind.Int(row.nAfter, row.nInd[1]);
    bind.Text(row.szInfo, row.nInfoLen);
    bind.Double(row.dtTime.dt, row.nInd[2]);
    bind.Text(row.szMemo, row.nMemoLen);
    return bind.Count();
}

void FixRow(MileageRow& row)
{
    keld::TerminateFetchedText(row.szMemo, row.nMemoLen);
    keld::TerminateFetchedText(row.szInfo, row.nInfoLen);
    keld::FixFetchedNumber(row.nBefore, row.nInd[0]);
    keld::FixFetchedNumber(row.nAfter, row.nInd[1]);
    keld::FixFetchedDate(row.dtTime, row.nInd[2]);
}

// Subtracts in 64 bits: from -2,000,000,000 to 2,000,000,000 is 4,000,000,000, which is held at
// 2,147,483,647.
int MileageChange(const MileageRow& row)
{
    const long long change = static_cast<long long>(row.nAfter) - row.nBefore;
    return static_cast<int>(std::clamp<long long>(change, INT_MIN, INT_MAX));
}
