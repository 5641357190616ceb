#include "grid/ReportCollation.h"

#include <QCollator>
#include <QLocale>

#ifdef Q_OS_WIN
#include <windows.h>

#include <algorithm>
#include <cstring>
#endif

namespace keld {

namespace {
const QCollator& collator()
{
    static const QCollator korean(QLocale(QLocale::Korean, QLocale::SouthKorea));
    return korean;
}

#ifdef Q_OS_WIN
// The locale QCollator compares with; its compare takes no flags by default either.
const LCID kKorean = MAKELCID(MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN), SORT_DEFAULT);

QByteArray windowsSortKey(const QString& text)
{
    // An empty text sorts first, as in QCollator::compare.
    if (text.isEmpty())
        return {};
    const auto* source = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = int(text.size());
    const int bytes = LCMapStringW(kKorean, LCMAP_SORTKEY, source, length, nullptr, 0);
    if (bytes <= 0)
        return text.toUtf8(); // not expected: the key then follows the code points
    QByteArray key(bytes, Qt::Uninitialized);
    const int written =
        LCMapStringW(kKorean, LCMAP_SORTKEY, source, length, reinterpret_cast<wchar_t*>(key.data()), bytes);
    // The key ends with a zero byte, which the comparison need not see.
    key.truncate(written > 0 ? written - 1 : 0);
    return key;
}
#endif
} // namespace

int CompareReportText(const QString& a, const QString& b)
{
    return collator().compare(a, b);
}

#ifdef Q_OS_WIN
ReportTextSortKey::ReportTextSortKey(const QString& text) : m_key(windowsSortKey(text)) {}

int ReportTextSortKey::compare(const ReportTextSortKey& other) const
{
    // Unsigned bytes, as memcmp compares them.
    const int shorter = int(std::min(m_key.size(), other.m_key.size()));
    const int c = shorter ? std::memcmp(m_key.constData(), other.m_key.constData(), size_t(shorter)) : 0;
    if (c != 0)
        return c;
    return m_key.size() < other.m_key.size() ? -1 : m_key.size() > other.m_key.size() ? 1 : 0;
}
#else
ReportTextSortKey::ReportTextSortKey(const QString& text) : m_key(collator().sortKey(text)) {}

int ReportTextSortKey::compare(const ReportTextSortKey& other) const
{
    return m_key.compare(other.m_key);
}
#endif

} // namespace keld
