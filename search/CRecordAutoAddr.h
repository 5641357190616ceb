#pragma once
// A row of the address picker: its own copy of the result, shown as row number, "동" and address.
#include "grid/ReportItem.h"
#include "search/CObjAddrData.h"

#include <memory>

class CRecordAutoAddr : public CReportRecord
{
public:
    CRecordAutoAddr() = default; // no data object and no cells
    explicit CRecordAutoAddr(const CObjAddrData& data);
    ~CRecordAutoAddr() override;

    void GetItemMetrics(const CReportDrawArgs* args, CReportItemMetrics* metrics) override;

    std::unique_ptr<CObjAddrData> m_pData;
};
