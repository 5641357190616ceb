#pragma once
// The text order of every list: Korean collation. Lists live on the GUI thread, and so does this.
#include <QCollatorSortKey>
#include <QString>

namespace keld {

int CompareReportText(const QString& a, const QString& b);
// A key that orders like CompareReportText, for sorting many rows by one text each.
QCollatorSortKey ReportTextSortKey(const QString& text);

} // namespace keld
