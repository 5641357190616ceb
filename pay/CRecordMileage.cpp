/*
 * Turns one fetched mileage row into the cells of a list line. The row must have been through
 * FixRow first, since numbers, date and texts are taken as they stand.
 */
#include "pay/CRecordMileage.h"

#include "db/FetchedText.h"
#include "grid/ReportCells.h"
#include "grid/RowShading.h"

using namespace Qt::StringLiterals;

// The cells must be added in the order of MileageColumns, because captions and alignments are
// matched to them by position. The change is not fetched, so it is computed before its cell is
// built.
CRecordMileage::CRecordMileage(MileageRow& row)
{
    static const QString dayTime = u"%Y-%m-%d %H:%M"_s;
    row.nChange = MileageChange(row);
    ReserveItems(7);
    AddItem(new CItemIndex);
    AddItem(new CItemDate(row.dtTime, dayTime));
    AddItem(new CItemNumber(row.nChange));
    AddItem(new CItemNumber(row.nBefore));
    AddItem(new CItemNumber(row.nAfter));
    AddItem(new CItemText(keld::FetchedText(row.szInfo, row.nInfoLen)));
    AddItem(new CItemText(keld::FetchedText(row.szMemo, row.nMemoLen)));
}

void CRecordMileage::GetItemMetrics(const CReportDrawArgs* args, CReportItemMetrics* metrics)
{
    keld::ShadeAlternateRow(args, metrics);
}
