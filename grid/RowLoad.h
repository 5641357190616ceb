#pragma once
// The loading loop every list follows: the report emptied, one fetch row bound once, the
// procedure called, one record per fetched row, the report populated once. Database failures are
// shown by CDbQuery; the report then holds the rows read before the failure, or none.
#include "db/CDbQuery.h"
#include "grid/ReportControl.h"

#include <functional>

namespace keld {

// Row: a fetch row with ClearRow(Row&), BindRow(Row&, CDbQuery&) and FixRow(Row&) (found beside
// the row's type); Record: a report record made from a fixed row. addArguments adds the
// procedure's arguments. Returns the number of rows loaded; complete, when given, says whether the
// call ran and every row was read.
template <class Row, class Record>
int LoadRows(CReportControl* report, const QString& procedure,
             const std::function<void(CDbQuery&)>& addArguments, bool* complete = nullptr)
{
    if (complete)
        *complete = false;
    report->ResetContent();
    Row row;
    ClearRow(row);
    int loaded = 0;
    {
        CDbQuery query(procedure);
        query.MarkReadOnly();
        if (addArguments)
            addArguments(query);
        BindRow(row, query);
        const SQLRETURN r = query.Execute();
        if (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) {
            // Anything but a row ends the loop (SQL_NO_DATA, SQL_ERROR, or a code no fetch here gives).
            SQLRETURN f = query.Fetch();
            for (; SQL_SUCCEEDED(f); f = query.Fetch()) {
                FixRow(row);
                report->AddRecord(new Record(row));
                ++loaded;
            }
            if (complete)
                *complete = query.m_bConnected && f == SQL_NO_DATA;
        }
        report->Populate();
    }
    return loaded;
}

} // namespace keld
