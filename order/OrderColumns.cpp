/*
 * Pairs captions and alignments with the caller's widths by position, in the same sequence as the
 * cells CRecordOrder adds.
 */
#include "order/OrderColumns.h"

using namespace Qt::StringLiterals;

namespace keld {

std::vector<ReportColumnSpec> OrderColumns(const std::array<int, 9>& widths)
{
    // The first column has no caption; it stands over the CItemIndex cell.
    return {
        {{}, widths[0], Qt::AlignHCenter},
        {u"접수일자"_s, widths[1], Qt::AlignHCenter},
        {u"오더상태"_s, widths[2], Qt::AlignHCenter},
        {u"금액"_s, widths[3], Qt::AlignHCenter},
        {u"출발지"_s, widths[4], Qt::AlignRight},
        {u"도착지"_s, widths[5], Qt::AlignRight},
        {u"기사번호"_s, widths[6], Qt::AlignHCenter},
        {u"접수일시"_s, widths[7], Qt::AlignHCenter},
        {u"종료일시"_s, widths[8], Qt::AlignHCenter},
    };
}

} // namespace keld
