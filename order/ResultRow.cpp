#include "order/ResultRow.h"

#include <algorithm>

namespace keld {

void BindResultRow(ResultRow& row, CDbQuery& query)
{
    SQLBindCol(query.hStmt, static_cast<SQLUSMALLINT>(query.m_nColumn++), SQL_C_LONG, &row.nCode, 0,
               &row.nCodeInd);
    SQLBindCol(query.hStmt, static_cast<SQLUSMALLINT>(query.m_nColumn++), SQL_C_WCHAR, row.szMessage,
               sizeof row.szMessage, &row.nMessageLen);
}

QString ResultMessage(const ResultRow& row)
{
    if (row.nMessageLen <= 0)
        return {};
    constexpr SQLLEN capacity = sizeof row.szMessage / sizeof row.szMessage[0] - 1;
    const SQLLEN chars = std::min(row.nMessageLen / 2, capacity);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(row.szMessage),
                              static_cast<qsizetype>(chars));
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
    if (known)
        *known = n > 0 && row.nCodeInd != SQL_NULL_DATA;
    return f;
}

int OrderStateFilter(bool received, bool dispatched, bool done, bool cancelled)
{
    return (received ? 7 : 0) + (dispatched ? 56 : 0) + (done ? 64 : 0) + (cancelled ? 128 : 0);
}

} // namespace keld
