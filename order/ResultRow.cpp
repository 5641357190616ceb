/*
 * Binds, fetches and reads the answer row of a write procedure. The row has to be bound before
 * FetchResult runs, and to stay alive until then, because the fetches write straight into it.
 */
#include "order/ResultRow.h"

#include "db/ColumnBinder.h"
#include "db/FetchedText.h"

namespace keld {

void BindResultRow(ResultRow& row, CDbQuery& query)
{
    ColumnBinder bind(query);
    bind.Int(row.nCode, row.nCodeInd);
    bind.Text(row.szMessage, row.nMessageLen);
}

QString ResultMessage(const ResultRow& row)
{
    return FetchedText(row.szMessage, row.nMessageLen);
}

SQLRETURN FetchResult(CDbQuery& query, ResultRow& row, bool* known)
{
    row.nCode = 0;
    row.nCodeInd = SQL_NULL_DATA;
    row.szMessage[0] = 0;
    row.nMessageLen = 0;
    int n = 0;
    SQLRETURN f = query.Fetch();
    for (; SQL_SUCCEEDED(f); f = query.Fetch())
        ++n;
    // A null code counts as no answer, even when a row came.
    if (known)
        *known = n > 0 && row.nCodeInd != SQL_NULL_DATA;
    return f;
}

int OrderStateFilter(bool received, bool dispatched, bool done, bool cancelled)
{
    return (received ? 7 : 0) + (dispatched ? 56 : 0) + (done ? 64 : 0) + (cancelled ? 128 : 0);
}

} // namespace keld
