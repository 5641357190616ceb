/*
 * Prepares, binds and corrects the coupon fetch buffer. Binding gives the driver the addresses of
 * the row's own members, so the row must stay in place while the statement fetches. Each fetch
 * overwrites it, and FixRow has to run before the values are read.
 */
#include "coupon/CouponRow.h"

#include "db/CDbQuery.h"
#include "db/ColumnBinder.h"
#include "db/FetchedText.h"
#include "grid/FetchedValue.h"

#include <cstring>

void ClearRow(CouponRow& row)
{
    row.dtStart = keld::CurrentDate();
    row.dtEnd = keld::CurrentDate();
    row.nCouponNo = 0;
    row.nShopId = 0;
    // The sizes are paired explicitly because the arrays decay to pointers inside std::pair, where
    // sizeof would give only the pointer's size.
    for (auto [text, bytes] : {std::pair{row.szExtra5, sizeof row.szExtra5},
                               {row.szContent, sizeof row.szContent},
                               {row.szName, sizeof row.szName},
                               {row.szExtra8, sizeof row.szExtra8},
                               {row.szExtra9, sizeof row.szExtra9},
                               {row.szExtra10, sizeof row.szExtra10},
                               {row.szState, sizeof row.szState}})
        std::memset(text, 0, bytes);
    for (SQLLEN* length : {&row.nExtra5Len, &row.nContentLen, &row.nNameLen, &row.nExtra8Len, &row.nExtra9Len,
                           &row.nExtra10Len, &row.nStateLen})
        *length = 0;
}

int BindRow(CouponRow& row, CDbQuery& query)
{
    // If Execute has to reconnect, CDbQuery copies the row descriptor to the new statement, so
    // these bindings carry over.
    return BindRow(row, query.hStmt);
}

int BindRow(CouponRow& row, SQLHSTMT statement)
{
    // Numbering starts at 1 and follows the call order, so szState, bound eleventh, receives
    // column 11.
    keld::ColumnBinder bind(statement, 1);
    bind.Int(row.nCouponNo, row.nInd[0]);
    bind.Int(row.nShopId, row.nInd[1]);
    bind.Double(row.dtStart.dt, row.nInd[2]);
    bind.Double(row.dtEnd.dt, row.nInd[3]);
    bind.Text(row.szExtra5, row.nExtra5Len);
    bind.Text(row.szContent, row.nContentLen);
    bind.Text(row.szName, row.nNameLen);
    bind.Text(row.szExtra8, row.nExtra8Len);
    bind.Text(row.szExtra9, row.nExtra9Len);
    bind.Text(row.szExtra10, row.nExtra10Len);
    bind.Text(row.szState, row.nStateLen);
    return bind.Count();
}

void FixRow(CouponRow& row)
{
    // The reported length can exceed the buffer: 300 characters of content report 600 bytes, yet
    // only 255 characters arrive.
    keld::TerminateFetchedText(row.szExtra5, row.nExtra5Len);
    keld::TerminateFetchedText(row.szContent, row.nContentLen);
    keld::TerminateFetchedText(row.szName, row.nNameLen);
    keld::TerminateFetchedText(row.szExtra8, row.nExtra8Len);
    keld::TerminateFetchedText(row.szExtra9, row.nExtra9Len);
    keld::TerminateFetchedText(row.szExtra10, row.nExtra10Len);
    keld::TerminateFetchedText(row.szState, row.nStateLen);
    keld::FixFetchedNumber(row.nCouponNo, row.nInd[0]);
    keld::FixFetchedNumber(row.nShopId, row.nInd[1]);
    // Run once per fetch, since a second pass would shift the converted dates again.
    keld::FixFetchedDate(row.dtStart, row.nInd[2]);
    keld::FixFetchedDate(row.dtEnd, row.nInd[3]);
}
