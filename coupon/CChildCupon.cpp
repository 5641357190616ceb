/*
 * Builds the coupon pane from its dialog template and fills it from one stored procedure. Each
 * search runs the call with the shop as its argument, using CouponRow as the fetch buffer and
 * CRecordCupon as the list line.
 */
#include "coupon/CChildCupon.h"

#include "coupon/CRecordCupon.h"
#include "coupon/CouponTemplate.h"
#include "res/Resources.h"
#include "ui/KitButton.h"

using namespace Qt::StringLiterals;
using namespace keld::coupon;

namespace {

const QString kProcCouponList = u"xf_Partner_Coupon_List_Get_PartnerWeb"_s;

} // namespace

CChildCupon::CChildCupon(QWidget* parent) : keld::ListPane(parent)
{
    OnInitDialog();
}

CChildCupon::~CChildCupon() = default;

void CChildCupon::OnInitDialog()
{
    keld::BuildTemplate(CouponTemplate(), this, &ListPane::MakeControl);
    keld::ApplyFormTabOrder(this, CouponTemplate());
    // Column order must match the order in which CRecordCupon adds its cells; the untitled first
    // column takes the index cell.
    SetUpList({
        {{}, 45, Qt::AlignHCenter},
        {u"상태"_s, 50, Qt::AlignHCenter},
        {u"가맹점ID"_s, 60, Qt::AlignHCenter},
        {u"시작 일시"_s, 100, Qt::AlignHCenter},
        {u"종료 일시"_s, 100, Qt::AlignHCenter},
        {u"쿠폰명"_s, 110, Qt::AlignLeft},
        {u"내용"_s, 200, Qt::AlignLeft},
    });
    m_btnSearch->SetImage(keld::ResourcePixmap(keld::kImageCoupon));
}

void CChildCupon::OnSearch()
{
    LoadList<CouponRow, CRecordCupon>(kProcCouponList, [this](CDbQuery& q) { AddShop(q); });
}
