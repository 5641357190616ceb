/*
 * Fills the row's cells from m_pData, the copy made first, so the caller's result may go once the
 * constructor returns.
 */
#include "search/CRecordAutoAddr.h"

#include "grid/ReportCells.h"
#include "grid/RowShading.h"

CRecordAutoAddr::CRecordAutoAddr(const CObjAddrData& data) : m_pData(std::make_unique<CObjAddrData>(data))
{
    AddItem(new CItemIndex);
    AddItem(new CReportItemText(m_pData->m_strDong));
    AddItem(new CReportItemText(m_pData->m_strAddress));
}

CRecordAutoAddr::~CRecordAutoAddr() = default;

void CRecordAutoAddr::GetItemMetrics(const CReportDrawArgs* args, CReportItemMetrics* metrics)
{
    keld::ShadeAlternateRow(args, metrics);
}
