#pragma once
// One coupon of the coupon list: seven cells from a fixed CouponRow, the coupon number kept beside
// them.
#include "coupon/CouponRow.h"
#include "grid/ReportItem.h"

class CRecordCupon : public CReportRecord
{
public:
    CRecordCupon() = default; // no cells
    explicit CRecordCupon(const CouponRow& row);
    void GetItemMetrics(const CReportDrawArgs* args, CReportItemMetrics* metrics) override;

    int m_nCouponNo = 0;
};
