#pragma once
// The alternate-row shading every record class of the program shares: the cells of every second
// shown row (zero-based odd positions) get a light grey background. A cell's own colour still wins.
#include "grid/ReportItem.h"

namespace keld {

inline constexpr QRgb kAlternateRowColor = 0xffebebeb; // RGB(235,235,235)

// Call it from a record's GetItemMetrics.
inline void ShadeAlternateRow(const CReportDrawArgs* args, CReportItemMetrics* metrics)
{
    if (args && metrics && args->nRow % 2 != 0)
        metrics->clrBackground = QColor::fromRgb(kAlternateRowColor);
}

} // namespace keld
