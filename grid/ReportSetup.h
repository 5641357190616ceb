#pragma once
// How every list of the program is set up: one look, applied before the columns are added, and
// the columns from a table.
#include <QColor>
#include <QString>
#include <Qt>
#include <vector>

class CReportControl;

namespace keld {

// The look every list of the program shares. Lists are 24 pixels a row; a list that needs more
// (today's orders, the pickers) asks for it.
struct ReportLook
{
    int minRowHeight = 24;
    QColor gridColor{192, 192, 192};
    bool headerAlignedLikeColumns = false;
    // The context menu and keys that save the list as CSV and copy rows (unless the LIST_EXPORT
    // setting switches them off).
    bool exportable = true;
};

// Sets up a report the way every list of the program looks and behaves: solid vertical grid
// lines, the header look, automatic column sizing, the minimum row height, one selected row at a
// time, no editing, no column dragging, export and copy. Call it before adding columns.
void SetupReport(CReportControl* report, const ReportLook& look = {});

// One column of a list: its caption, width (a share of the report's width, since every column
// sizes itself) and the horizontal alignment of its cells.
struct ReportColumnSpec
{
    QString caption;
    int width = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool sortable = true;
};

// Adds the columns in the table's order, column i showing item i of each record: every one
// automatically sized and visible, sortable unless the table says otherwise.
void AddReportColumns(CReportControl* report, const std::vector<ReportColumnSpec>& columns);

} // namespace keld
