/*
 * Prepares the single row buffer that LoadOrderList reuses for every fetch. The buffer is cleared,
 * bound to the statement before it is executed, and passed through FixRow after each fetch, before
 * a record is built from it.
 */
#include "order/OrderRow.h"

#include "db/CDbQuery.h"
#include "db/ColumnBinder.h"
#include "db/FetchedText.h"
#include "grid/FetchedValue.h"

#include <cstring>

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

int BindRow(OrderRow& row, SQLHSTMT statement)
{
    // Each fetch writes straight into row, so it must stay alive at the same address until
    // fetching ends.
    keld::ColumnBinder bind(statement, 1);
    bind.Int(row.nOrderNo, row.nInd[0]);
    bind.Int(row.nState, row.nInd[1]);
    bind.Int(row.nAmount, row.nInd[2]);
    bind.Int(row.nDriverNo, row.nInd[3]);
    bind.Text(row.szStart, row.nStartLen);
    bind.Text(row.szDest, row.nDestLen);
    bind.Double(row.dtOrder.dt, row.nInd[4]);
    bind.Double(row.dtEnd.dt, row.nInd[5]);
    return bind.Count();
}

void FixRow(OrderRow& row)
{
    // Each value goes with the length or indicator it was bound to in BindRow; an index changed
    // there must change here too.
    keld::TerminateFetchedText(row.szStart, row.nStartLen);
    keld::TerminateFetchedText(row.szDest, row.nDestLen);
    keld::FixFetchedNumber(row.nOrderNo, row.nInd[0]);
    keld::FixFetchedNumber(row.nState, row.nInd[1]);
    keld::FixFetchedNumber(row.nAmount, row.nInd[2]);
    keld::FixFetchedNumber(row.nDriverNo, row.nInd[3]);
    keld::FixFetchedDate(row.dtOrder, row.nInd[4]);
    keld::FixFetchedDate(row.dtEnd, row.nInd[5]);
}
