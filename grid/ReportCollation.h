#pragma once
// The text order of every list: Korean collation. Lists live on the GUI thread, and so does this.
#include <QString>

#ifdef Q_OS_WIN
#include <QByteArray>
#else
#include <QCollatorSortKey>
#endif

namespace keld {

int CompareReportText(const QString& a, const QString& b);

// A key that orders like CompareReportText, for sorting many rows by one text each.
class ReportTextSortKey
{
public:
    explicit ReportTextSortKey(const QString& text);
    int compare(const ReportTextSortKey& other) const;

private:
#ifdef Q_OS_WIN
    // Windows' own sort key, compared byte by byte as its makers say. Qt's key on Windows takes
    // the key's length in bytes for a length in characters and compares the uninitialised half.
    QByteArray m_key;
#else
    QCollatorSortKey m_key;
#endif
};

} // namespace keld
