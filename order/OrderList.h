#pragma once
// The loading loop both order lists follow: empty the report, bind one OrderRow, call the
// procedure, one CRecordOrder per fetched row, populate once. Database failures are shown by
// CDbQuery; the report then holds the rows read before the failure, or none.
#include <QString>
#include <functional>

class CDbQuery;
class CReportControl;

namespace keld {

// addArguments adds the procedure's arguments to the call. Returns the number of rows loaded.
int LoadOrderList(CReportControl* report, const QString& procedure,
                  const std::function<void(CDbQuery&)>& addArguments);

} // namespace keld
