#include "order/CRecordOrder.h"

#include "grid/ReportCells.h"
#include "grid/RowShading.h"

using namespace Qt::StringLiterals;

CRecordOrder::CRecordOrder(const OrderRow& row) : m_nOrderNo(row.nOrderNo), m_nState(row.nState)
{
    static const QString day = u"%Y-%m-%d"_s;
    static const QString dayTime = u"%m-%d %H:%M"_s;
    ReserveItems(9);
    AddItem(new CItemIndex);
    AddItem(new CItemDate(row.dtOrder, day));
    AddItem(new CItemState(row.nState));
    AddItem(new CItemNumber(row.nAmount));
    AddItem(new CItemText(QString::fromUtf16(reinterpret_cast<const char16_t*>(row.szStart))));
    AddItem(new CItemText(QString::fromUtf16(reinterpret_cast<const char16_t*>(row.szDest))));
    AddItem(new CItemNumber(row.nDriverNo));
    AddItem(new CItemDate(row.dtOrder, dayTime));
    AddItem(new CItemDate(row.dtEnd, dayTime));
}

void CRecordOrder::GetItemMetrics(const CReportDrawArgs* args, CReportItemMetrics* metrics)
{
    keld::ShadeAlternateRow(args, metrics);
}
