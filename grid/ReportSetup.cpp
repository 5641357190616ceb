/*
 * Passes one shared look on to a report control, then builds its columns from a table, numbering
 * their items by position.
 */
#include "grid/ReportSetup.h"

#include "grid/ReportControl.h"
#include "grid/ReportExport.h"

namespace keld {

void SetupReport(CReportControl* report, const ReportLook& look)
{
    report->SetVerticalGridLines(true);
    report->SetGridColor(look.gridColor);
    report->SetHeaderAlignedLikeColumns(look.headerAlignedLikeColumns);
    report->SetAutoColumnSizing(false);
    report->SetAutoColumnSizing(true);
    report->SetMinimumRowHeight(look.minRowHeight);
    report->SetColumnsDraggable(false);
    report->setSelectionBehavior(QAbstractItemView::SelectRows);
    report->setSelectionMode(QAbstractItemView::SingleSelection);
    report->setEditTriggers(QAbstractItemView::NoEditTriggers);
    report->setTabKeyNavigation(false);
    // Both conditions must hold; a list whose look is not exportable never consults the setting.
    if (look.exportable && ListExportEnabled())
        AddExportActions(report);
}

void AddReportColumns(CReportControl* report, const std::vector<ReportColumnSpec>& columns)
{
    // Counting restarts at 0 on each call, so a report's columns belong in a single table; a
    // second call would show the first items again.
    int item = 0;
    for (const ReportColumnSpec& spec : columns) {
        auto* column = new CReportColumn(item++, spec.caption, spec.width, true, spec.sortable, true);
        column->SetAlignment(spec.alignment);
        report->AddColumn(column);
    }
}

} // namespace keld
