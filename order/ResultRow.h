#pragma once
// The answer row of the write procedures (order placing and cancelling): a result code, 1 meaning
// done, and a message of at most 127 characters for the user.
#include "db/CDbQuery.h"

#include <QString>

struct ResultRow
{
    SQLINTEGER nCode = 0;
    SQLLEN nCodeInd = 0;
    SQLWCHAR szMessage[128] = {}; // 256 bytes: 127 characters and a terminator
    SQLLEN nMessageLen = 0;
};

namespace keld {

// Binds the code and the message as the query's next two columns (from m_nColumn).
void BindResultRow(ResultRow& row, CDbQuery& query);

// The message as FetchedText reads it: cut at its returned length (bytes / 2 characters), empty for
// a null, up to its terminator when the length is untold, cut at the buffer's end when longer.
QString ResultMessage(const ResultRow& row);

// Fetches until a fetch brings no row (SQL_NO_DATA, SQL_ERROR); the last row fetched counts.
// Returns that fetch's code. known tells whether a row with a result code arrived: without one the
// outcome of the call is unknown (row is cleared first, so nothing of an earlier call remains).
SQLRETURN FetchResult(CDbQuery& query, ResultRow& row, bool* known);

// The state filter of today's orders: "접수" states 0-2 (7), "배차" states 3-5 (56), "완료" state 6
// (64), "취소" state 7 (128).
int OrderStateFilter(bool received, bool dispatched, bool done, bool cancelled);

} // namespace keld
