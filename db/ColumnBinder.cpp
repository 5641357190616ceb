/*
 * Turns typed requests into SQLBindCol calls. Each typed method goes through bind, which takes the
 * next column number and advances the counter, so the calls must follow the order of the result
 * columns. The driver writes to the targets and indicators during fetches, so they must stay valid
 * until the last one.
 */
#include "db/ColumnBinder.h"

#include "db/CDbQuery.h"

namespace keld {

ColumnBinder::ColumnBinder(CDbQuery& query) : m_hStmt(query.hStmt), m_pCounter(&query.m_nColumn) {}

ColumnBinder::ColumnBinder(SQLHSTMT statement, int firstColumn)
    : m_hStmt(statement), m_pCounter(&m_nNext), m_nNext(firstColumn)
{
}

void ColumnBinder::bind(SQLSMALLINT type, SQLPOINTER target, SQLLEN bytes, SQLLEN& indicator)
{
    const auto column = static_cast<SQLUSMALLINT>((*m_pCounter)++);
    SQLBindCol(m_hStmt, column, type, target, bytes, &indicator);
    ++m_nBound;
}

void ColumnBinder::Int(SQLINTEGER& value, SQLLEN& indicator)
{
    bind(SQL_C_LONG, &value, 0, indicator);
}

void ColumnBinder::Short(SQLSMALLINT& value, SQLLEN& indicator)
{
    bind(SQL_C_SSHORT, &value, 0, indicator);
}

void ColumnBinder::Float(SQLREAL& value, SQLLEN& indicator)
{
    bind(SQL_C_FLOAT, &value, 0, indicator);
}

void ColumnBinder::Double(SQLDOUBLE& value, SQLLEN& indicator)
{
    bind(SQL_C_DOUBLE, &value, 0, indicator);
}

void ColumnBinder::Text(SQLWCHAR* buffer, qsizetype capacity, SQLLEN& indicator)
{
    // SQLBindCol takes the size in bytes: 128 characters are passed as 256.
    bind(SQL_C_WCHAR, buffer, static_cast<SQLLEN>(capacity * static_cast<qsizetype>(sizeof(SQLWCHAR))),
         indicator);
}

} // namespace keld
