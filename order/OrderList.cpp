#include "order/OrderList.h"

#include "db/CDbQuery.h"
#include "grid/ReportControl.h"
#include "order/CRecordOrder.h"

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
            // Anything but a row ends the loop (SQL_NO_DATA, SQL_ERROR, or a code no fetch here gives).
            for (SQLRETURN f = query.Fetch(); SQL_SUCCEEDED(f); f = query.Fetch()) {
                FixRow(row);
                report->AddRecord(new CRecordOrder(row));
                ++loaded;
            }
        }
        report->Populate();
    }
    return loaded;
}

} // namespace keld
