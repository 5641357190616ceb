/*
 * Compares texts and makes sort keys with one shared Korean collator, so that both ways of sorting
 * give the same order.
 */
#include "grid/ReportCollation.h"

#include <QCollator>
#include <QLocale>

namespace keld {

namespace {
const QCollator& collator()
{
    static const QCollator korean(QLocale(QLocale::Korean, QLocale::SouthKorea));
    return korean;
}
} // namespace

int CompareReportText(const QString& a, const QString& b)
{
    return collator().compare(a, b);
}

QCollatorSortKey ReportTextSortKey(const QString& text)
{
    return collator().sortKey(text);
}

} // namespace keld
