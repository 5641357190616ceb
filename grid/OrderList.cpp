/*
 * Refills a report with one record for each row a procedure returns. The arguments are added
 * before the columns are bound, and a single row buffer serves all fetches, so it is fixed up and
 * made into a record before the next fetch.
 */
#include "grid/OrderList.h"

#include "grid/CRecordOrder.h"
#include "grid/ReportControl.h"

namespace keld {

int LoadOrderList(CReportControl* report, const QString& procedure,
                  const std::function<void(CDbQuery&)>& addArguments)
{
    report->ResetContent();
    OrderRow row;
    ClearRow(row);
    int loaded = 0;
    {
        CDbQuery query(procedure);
        if (addArguments)
            addArguments(query);
        BindRow(row, query);
        const SQLRETURN r = query.Execute();
        if (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) {
            for (SQLRETURN f = query.Fetch(); f != SQL_ERROR && f != SQL_NO_DATA; f = query.Fetch()) {
                FixRow(row);
                report->AddRecord(new CRecordOrder(row));
                ++loaded;
            }
        }
        // Also reached when the call failed; the report then shows no orders.
        report->Populate();
    }
    return loaded;
}

} // namespace keld
