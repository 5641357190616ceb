#include "order/OrderRow.h"

#include "db/OleDate.h"

#include <cstring>
#include <iterator>

namespace {

template <size_t N> void terminate(SQLWCHAR (&text)[N], SQLLEN& lengthInBytes)
{
    if (lengthInBytes < 0) // null, or a length the driver could not tell
        lengthInBytes = 0;
    SQLLEN chars = lengthInBytes / 2;
    if (chars > static_cast<SQLLEN>(N - 1))
        chars = N - 1;
    text[chars] = 0;
}

void fixNumber(SQLINTEGER& value, SQLLEN indicator)
{
    if (indicator == SQL_NULL_DATA)
        value = 0;
}

void fixDate(keld::DateValue& date, SQLLEN indicator)
{
    if (indicator == SQL_NULL_DATA) {
        date.valid = false;
        return;
    }
    date = keld::AddDays(keld::DateValue{date.dt, true}, keld::kServerToOleDays);
}

} // namespace

void ClearRow(OrderRow& row)
{
    row.dtOrder = keld::CurrentDate();
    row.dtEnd = keld::CurrentDate();
    row.nOrderNo = 0;
    row.nState = 0;
    row.nAmount = 0;
    row.nDriverNo = 0;
    std::memset(row.szStart, 0, sizeof row.szStart);
    std::memset(row.szDest, 0, sizeof row.szDest);
    row.nStartLen = 0;
    row.nDestLen = 0;
}

int BindRow(OrderRow& row, CDbQuery& query)
{
    return BindRow(row, query.hStmt);
}

int BindRow(OrderRow& row, SQLHSTMT s)
{
    SQLBindCol(s, 1, SQL_C_LONG, &row.nOrderNo, 0, &row.nInd[0]);
    SQLBindCol(s, 2, SQL_C_LONG, &row.nState, 0, &row.nInd[1]);
    SQLBindCol(s, 3, SQL_C_LONG, &row.nAmount, 0, &row.nInd[2]);
    SQLBindCol(s, 4, SQL_C_LONG, &row.nDriverNo, 0, &row.nInd[3]);
    SQLBindCol(s, 5, SQL_C_WCHAR, row.szStart, sizeof row.szStart, &row.nStartLen);
    SQLBindCol(s, 6, SQL_C_WCHAR, row.szDest, sizeof row.szDest, &row.nDestLen);
    SQLBindCol(s, 7, SQL_C_DOUBLE, &row.dtOrder.dt, 0, &row.nInd[4]);
    SQLBindCol(s, 8, SQL_C_DOUBLE, &row.dtEnd.dt, 0, &row.nInd[5]);
    return 8;
}

void FixRow(OrderRow& row)
{
    terminate(row.szStart, row.nStartLen);
    terminate(row.szDest, row.nDestLen);
    fixNumber(row.nOrderNo, row.nInd[0]);
    fixNumber(row.nState, row.nInd[1]);
    fixNumber(row.nAmount, row.nInd[2]);
    fixNumber(row.nDriverNo, row.nInd[3]);
    fixDate(row.dtOrder, row.nInd[4]);
    fixDate(row.dtEnd, row.nInd[5]);
}
