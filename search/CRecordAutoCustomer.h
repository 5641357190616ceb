#pragma once
// A row of the customer picker: its own copy of the customer, shown as row number, ID and phone.
#include "grid/ReportItem.h"
#include "search/CObjCustomer.h"

#include <memory>

class CRecordAutoCustomer : public CReportRecord
{
public:
    CRecordAutoCustomer() = default; // no data object and no cells
    explicit CRecordAutoCustomer(const CObjCustomer& data);
    ~CRecordAutoCustomer() override;

    void GetItemMetrics(const CReportDrawArgs* args, CReportItemMetrics* metrics) override;

    std::unique_ptr<CObjCustomer> m_pData;
};
