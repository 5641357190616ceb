#pragma once
// The loading loop every list follows: one fetch row bound once, the procedure called (by the
// read server when one is set and may answer), one record per fetched row, and the report's rows
// replaced by them at once when every row was read. Database failures are shown by CDbQuery; a
// list whose call failed keeps the rows it showed before (a list cut short by a failure would read
// as the whole answer).
#include "db/CDbQuery.h"
#include "grid/ReportControl.h"

#include <functional>
#include <memory>
#include <vector>

namespace keld {

// Row: a fetch row with ClearRow(Row&), BindRow(Row&, CDbQuery&) and FixRow(Row&) (found beside
// the row's type); Record: a report record made from a fixed row. addArguments adds the
// procedure's arguments. Returns the number of rows loaded, 0 when the call failed; complete, when
// given, says whether the call ran and every row was read, that is whether the report shows them.
template <class Row, class Record>
int LoadRows(CReportControl* report, const QString& procedure,
             const std::function<void(CDbQuery&)>& addArguments, bool* complete = nullptr)
{
    if (complete)
        *complete = false;
    Row row;
    ClearRow(row);
    std::vector<std::unique_ptr<CReportRecord>> loaded;
    bool whole = false;
    {
        CDbQuery query(procedure, CDbQuery::Route::ReadServer);
        if (addArguments)
            addArguments(query);
        BindRow(row, query);
        const SQLRETURN r = query.Execute();
        if (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) {
            // Anything but a row ends the loop (SQL_NO_DATA, SQL_ERROR, or a code no fetch here gives).
            SQLRETURN f = query.Fetch();
            for (; SQL_SUCCEEDED(f); f = query.Fetch()) {
                FixRow(row);
                loaded.push_back(std::make_unique<Record>(row));
            }
            whole = query.m_bConnected && f == SQL_NO_DATA;
        }
    }
    if (complete)
        *complete = whole;
    if (!whole)
        return 0;
    report->ResetContent(false);
    for (std::unique_ptr<CReportRecord>& record : loaded)
        report->AddRecord(record.release());
    report->Populate();
    return static_cast<int>(loaded.size());
}

} // namespace keld
