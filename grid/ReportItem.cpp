/*
 * Formats, compares and draws the cells of a report, and lets each record delete the items added
 * to it. Number and date items build their caption on first request and cache it, which relies on
 * their value never changing. They compare by number when the other item also sorts by number and
 * by caption otherwise. Drawing works from the finished metrics and does not ask the item for its
 * caption again.
 */
#include "grid/ReportItem.h"

#include "grid/ReportCollation.h"
#include "grid/ReportLayout.h"

#include <QPainter>
#include <cmath>
#include <limits>

void CReportItemMetrics::SetNumberText(int number)
{
    char16_t digits[12];
    int n = 0;
    // Negating as unsigned also covers the smallest int: its magnitude 2147483648 has 10 digits,
    // 11 characters with the sign, within the 12 available.
    unsigned int v = number < 0 ? 0u - static_cast<unsigned int>(number) : static_cast<unsigned int>(number);
    // Digits come out last first and are reversed below: -305 gives 5, 0, 3 and then "-305". The
    // do loop makes 0 yield one digit.
    do {
        digits[n++] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
    } while (v);
    int out = 0;
    if (number < 0)
        m_szNumber[out++] = u'-';
    while (n)
        m_szNumber[out++] = digits[--n];
    // strText borrows m_szNumber, so it is valid only while this object lives and until the next
    // call; whoever keeps the text longer needs a deep copy.
    strText = QString::fromRawData(reinterpret_cast<const QChar*>(m_szNumber), out);
}

void CReportItem::SetBackgroundColor(const QColor& color)
{
    // Alpha is forced to opaque so that 0 can mean "no colour": black is stored as 0xff000000 and
    // stays distinct from it.
    m_clrBackground = color.isValid() ? (color.rgb() | 0xff000000u) : 0u;
}

QColor CReportItem::GetBackgroundColor() const
{
    return qAlpha(m_clrBackground) ? QColor::fromRgb(m_clrBackground) : QColor();
}

int CReportItem::Compare(const CReportItem* other, const CReportControl*) const
{
    return keld::CompareReportText(GetCaption(), other->GetCaption());
}

void CReportItem::OnDrawCaption(const CReportDrawArgs* args, CReportItemMetrics* metrics)
{
    if (!args || !metrics || !args->pPainter || metrics->strText.isEmpty())
        return;
    QPainter* p = args->pPainter;
    const QFontMetrics fm = p->fontMetrics();
    const int width = fm.horizontalAdvance(metrics->strText);
    constexpr int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (keld::CaptionFits(width, args->rcItem.width())) {
        // The alignment is already worked into the rectangle, so the text itself is drawn from its
        // left edge.
        p->drawText(keld::CaptionRect(args->rcItem, width, metrics->nAlignment), flags, metrics->strText);
        return;
    }
    // A cut text fills the available room and ignores the column's alignment.
    const QRect room = keld::CaptionRoom(args->rcItem);
    p->drawText(room, flags, fm.elidedText(metrics->strText, Qt::ElideRight, room.width()));
}

QString CReportItemNumber::GetCaption() const
{
    // An empty caption means not formatted yet; one given through SetCaption is kept and wins over
    // the value.
    if (m_strCaption.isEmpty()) {
        const double integral = static_cast<double>(static_cast<long long>(m_dValue));
        m_strCaption = (integral == m_dValue && std::abs(m_dValue) < 9e15)
                           ? QString::number(static_cast<long long>(m_dValue))
                           : QString::number(m_dValue, 'g', 15);
    }
    return m_strCaption;
}

namespace {
int threeWay(double a, double b)
{
    // Comparing instead of subtracting keeps two invalid dates equal, as the difference of two
    // infinities is not a number.
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

int CReportItemNumber::Compare(const CReportItem* other, const CReportControl* control) const
{
    if (other->GetSortKind() == kNumber)
        return threeWay(GetSortNumber(), other->GetSortNumber());
    return CReportItem::Compare(other, control);
}

QString CReportItemDateTime::GetCaption() const
{
    if (m_strCaption.isEmpty())
        m_strCaption = keld::FormatDate(m_value, m_strFormat);
    return m_strCaption;
}

double CReportItemDateTime::GetSortNumber() const
{
    return m_value.valid ? m_value.dt : -std::numeric_limits<double>::infinity();
}

int CReportItemDateTime::Compare(const CReportItem* other, const CReportControl* control) const
{
    if (other->GetSortKind() == kNumber)
        return threeWay(GetSortNumber(), other->GetSortNumber());
    return CReportItem::Compare(other, control);
}

CReportRecord::~CReportRecord()
{
    for (CReportItem* item : m_items)
        delete item;
}

CReportItem* CReportRecord::AddItem(CReportItem* item)
{
    m_items.push_back(item);
    return item;
}

void CReportRecord::ReserveItems(int count)
{
    m_items.reserve(static_cast<size_t>(count));
}

CReportItem* CReportRecord::GetItem(int index) const
{
    // A record may hold fewer items than there are columns; an index outside its items gives null.
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)] : nullptr;
}

void CReportRecord::GetItemMetrics(const CReportDrawArgs*, CReportItemMetrics*) {}
