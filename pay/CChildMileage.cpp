/*
 * Shows the shop's mileage entries as a list: the constructor builds the controls and the columns,
 * and OnSearch fills the list through the loader of the base class, with MileageRow as fetch
 * buffer and CRecordMileage as the displayed line.
 */
#include "pay/CChildMileage.h"

#include "pay/CRecordMileage.h"
#include "pay/MileageColumns.h"
#include "pay/MileageTemplate.h"

using namespace Qt::StringLiterals;

namespace {
const QString kProcMileageList = u"xf_Partner_Mileage_List_PartnerWeb"_s;
}

CChildMileage::CChildMileage(QWidget* parent) : keld::ListPane(parent)
{
    OnInitDialog();
}

void CChildMileage::OnInitDialog()
{
    keld::BuildTemplate(keld::mileage::MileageTemplate(), this, &ListPane::MakeControl);
    keld::ApplyFormTabOrder(this, keld::mileage::MileageTemplate());
    SetUpList(keld::MileageColumns({45, 100, 50, 50, 50, 50, 300}));
}

void CChildMileage::OnSearch()
{
    // The procedure takes its parameters by position: the shop first, then the date range.
    LoadList<MileageRow, CRecordMileage>(kProcMileageList, [this](CDbQuery& q) {
        AddShop(q);
        AddDateRange(q);
    });
}
