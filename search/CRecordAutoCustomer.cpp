/*
 * Builds the cells of a customer row out of the copy in m_pData, not out of the caller's object.
 */
#include "search/CRecordAutoCustomer.h"

#include "grid/ReportCells.h"
#include "grid/RowShading.h"

CRecordAutoCustomer::CRecordAutoCustomer(const CObjCustomer& data)
    : m_pData(std::make_unique<CObjCustomer>(data))
{
    // m_nCustomerNo gets no cell; it travels only inside m_pData.
    AddItem(new CItemIndex);
    AddItem(new CItemText(m_pData->m_strCustomerId));
    AddItem(new CItemText(m_pData->m_strPhone));
}

CRecordAutoCustomer::~CRecordAutoCustomer() = default;

void CRecordAutoCustomer::GetItemMetrics(const CReportDrawArgs* args, CReportItemMetrics* metrics)
{
    keld::ShadeAlternateRow(args, metrics);
}
