#pragma once
// One order of an order list: nine cells from a fixed OrderRow, the order number and state kept
// beside them for the cancel.
#include "grid/ReportItem.h"
#include "order/OrderRow.h"

class CRecordOrder : public CReportRecord
{
public:
    CRecordOrder() = default; // no cells
    explicit CRecordOrder(const OrderRow& row);
    void GetItemMetrics(const CReportDrawArgs* args, CReportItemMetrics* metrics) override;

    int m_nOrderNo = 0;
    int m_nState = 0;
};
