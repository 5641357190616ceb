/*
 * Turns one fetched CouponRow into the cells of a list line, which copes with alternate-row
 * shading itself.
 */
#include "coupon/CRecordCupon.h"

#include "db/FetchedText.h"
#include "grid/ReportCells.h"
#include "grid/RowShading.h"

using namespace Qt::StringLiterals;

CRecordCupon::CRecordCupon(const CouponRow& row) : m_nCouponNo(row.nCouponNo)
{
    static const QString dayTime = u"%Y-%m-%d %H:%M"_s;
    ReserveItems(7);
    // Cells follow the pane's column order, not the fetch order: the name precedes the content
    // here, though content is column 6 and name column 7.
    AddItem(new CItemIndex);
    AddItem(new CItemText(keld::FetchedText(row.szState, row.nStateLen)));
    AddItem(new CItemNumber(row.nShopId));
    AddItem(new CItemDate(row.dtStart, dayTime));
    AddItem(new CItemDate(row.dtEnd, dayTime));
    AddItem(new CItemText(keld::FetchedText(row.szName, row.nNameLen)));
    AddItem(new CItemText(keld::FetchedText(row.szContent, row.nContentLen)));
}

void CRecordCupon::GetItemMetrics(const CReportDrawArgs* args, CReportItemMetrics* metrics)
{
    keld::ShadeAlternateRow(args, metrics);
}
