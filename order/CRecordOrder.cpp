/*
 * Turns one fetched OrderRow into the nine cells of a report record, laid out in the sequence
 * OrderColumns captions them, and leaves row shading to the grid's helper.
 */
#include "order/CRecordOrder.h"

#include "db/FetchedText.h"
#include "grid/ReportCells.h"
#include "grid/RowShading.h"

using namespace Qt::StringLiterals;

CRecordOrder::CRecordOrder(const OrderRow& row) : m_nOrderNo(row.nOrderNo), m_nState(row.nState)
{
    static const QString day = u"%Y-%m-%d"_s;
    static const QString dayTime = u"%m-%d %H:%M"_s;
    ReserveItems(9);
    // Positions matter: AfterLoad in CChildOrder takes the departure for its notification from
    // item 4, counting this cell as 0.
    AddItem(new CItemIndex);
    AddItem(new CItemDate(row.dtOrder, day));
    AddItem(new CItemState(row.nState));
    AddItem(new CItemNumber(row.nAmount));
    AddItem(new CItemText(keld::FetchedText(row.szStart, row.nStartLen)));
    AddItem(new CItemText(keld::FetchedText(row.szDest, row.nDestLen)));
    AddItem(new CItemNumber(row.nDriverNo));
    AddItem(new CItemDate(row.dtOrder, dayTime));
    AddItem(new CItemDate(row.dtEnd, dayTime));
}

void CRecordOrder::GetItemMetrics(const CReportDrawArgs* args, CReportItemMetrics* metrics)
{
    keld::ShadeAlternateRow(args, metrics);
}
