/*
 * Describes the columns of the mileage lists in the order in which CRecordMileage adds its cells;
 * the first, the row number, has no caption.
 */
#include "pay/MileageColumns.h"

using namespace Qt::StringLiterals;

namespace keld {

// A caller that gives fewer than seven widths still compiles, and the missing ones become 0.
std::vector<ReportColumnSpec> MileageColumns(const std::array<int, 7>& widths)
{
    return {
        {{}, widths[0], Qt::AlignHCenter},      {u"일시"_s, widths[1], Qt::AlignHCenter},
        {u"변동"_s, widths[2], Qt::AlignRight}, {u"이전"_s, widths[3], Qt::AlignRight},
        {u"이후"_s, widths[4], Qt::AlignRight}, {u"정보"_s, widths[5], Qt::AlignHCenter},
        {u"메모"_s, widths[6], Qt::AlignLeft},
    };
}

} // namespace keld
