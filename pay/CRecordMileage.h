#pragma once
// One entry of a mileage list: seven cells from a fixed MileageRow (row number, time, change,
// before, after, info, memo), shaded like every list row.
#include "grid/ReportItem.h"
#include "pay/MileageRow.h"

class CRecordMileage : public CReportRecord
{
public:
    CRecordMileage() = default; // no cells
    // Writes the change (after - before) into the row, then builds the cells from it.
    explicit CRecordMileage(MileageRow& row);
    void GetItemMetrics(const CReportDrawArgs* args, CReportItemMetrics* metrics) override;
};
