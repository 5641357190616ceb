#include "grid/ReportCells.h"

#include "db/Format.h"

using namespace Qt::StringLiterals;

namespace keld {

QString OrderStateText(int code)
{
    // Decided on the code as an unsigned number, so negative codes are cancellations too.
    switch (static_cast<unsigned int>(code)) {
    case 0:
    case 1:
    case 2:
        return u"접수"_s;
    case 3:
    case 4:
        return u"배차"_s;
    case 5:
        return u"운행"_s;
    case 6:
        return u"종료"_s;
    default:
        return u"취소"_s;
    }
}

} // namespace keld

QString CItemNumber::GetCaption() const
{
    // Formatted on first use rather than at construction; the text is the same either way.
    if (m_strCaption.isEmpty())
        m_strCaption = keld::FormatThousands(static_cast<int>(m_dValue));
    return m_strCaption;
}

CItemState::CItemState(int code) : CReportItemNumber(code)
{
    SetCaption(keld::OrderStateText(code));
}

CItemIndex::CItemIndex()
{
    SetBackgroundColor(QColor(230, 196, 186));
}

void CItemIndex::OnDrawCaption(const CReportDrawArgs* args, CReportItemMetrics* metrics)
{
    if (!args || !metrics)
        return;
    metrics->SetNumberText(args->nRow + 1);
    CReportItem::OnDrawCaption(args, metrics);
}
