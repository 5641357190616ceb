#pragma once
// How every list of the program is set up: one look, applied before the columns are added.
#include <QColor>

class CReportControl;

namespace keld {

// The look every list of the program shares.
struct ReportLook
{
    int minRowHeight = 28;
    QColor gridColor{192, 192, 192};
    bool headerAlignedLikeColumns = false;
};

// Sets up a report the way every list of the program looks and behaves: solid vertical grid
// lines, the header look, automatic column sizing, the minimum row height, one selected row at a
// time, no editing, no column dragging. Call it before adding columns.
void SetupReport(CReportControl* report, const ReportLook& look = {});

} // namespace keld
