#pragma once
// Binds a call's result columns in their order, each with its own length/indicator. Bound through
// a query, the numbers come from its column counter (m_nColumn, advanced as columns are bound);
// bound on a bare statement, they count up from a given first number.
#include "db/Odbc.h"

#include <QtGlobal>
#include <cstddef>

class CDbQuery;

namespace keld {

class ColumnBinder
{
public:
    explicit ColumnBinder(CDbQuery& query);
    ColumnBinder(SQLHSTMT statement, int firstColumn);

    void Int(SQLINTEGER& value, SQLLEN& indicator);
    void Short(SQLSMALLINT& value, SQLLEN& indicator);
    void Float(SQLREAL& value, SQLLEN& indicator);
    void Double(SQLDOUBLE& value, SQLLEN& indicator);
    // A wide text into a buffer of capacity characters (the driver terminates it, so capacity - 1
    // arrive at the most); read it back with FetchedText.
    void Text(SQLWCHAR* buffer, qsizetype capacity, SQLLEN& indicator);
    template <std::size_t N> void Text(SQLWCHAR (&buffer)[N], SQLLEN& indicator)
    {
        Text(buffer, static_cast<qsizetype>(N), indicator);
    }

    // Columns bound by this binder.
    int Count() const { return m_nBound; }

private:
    void bind(SQLSMALLINT type, SQLPOINTER target, SQLLEN bytes, SQLLEN& indicator);

    SQLHSTMT m_hStmt;
    int* m_pCounter; // the query's m_nColumn, or m_nNext
    int m_nNext = 1;
    int m_nBound = 0;
};

} // namespace keld
