#include "app/Sections.h"

#include "coupon/CChildCupon.h"
#include "coupon/CouponTemplate.h"
#include "history/CChildList.h"
#include "history/HistoryTemplate.h"
#include "order/CChildOrder.h"
#include "order/OrderTemplate.h"
#include "pay/CChildMileage.h"
#include "pay/CChildPay.h"
#include "pay/MileageTemplate.h"
#include "pay/PayTemplate.h"
#include "ui/DialogTemplate.h"

using namespace Qt::StringLiterals;

namespace keld {

const std::vector<SectionInfo>& Sections()
{
    // One line per section; a section whose pane does not exist yet leaves the home screen as it is.
    // The pane's template sets how small the main window may get.
    static const std::vector<SectionInfo> sections{
        {kSectionMileage, u"마일리지"_s, [](QWidget* w) -> SectionPane* { return new CChildMileage(w); },
         &mileage::MileageTemplate},
        {kSectionPay, u"고객결제"_s, [](QWidget* w) -> SectionPane* { return new CChildPay(w); },
         &pay::PayTemplate},
        {kSectionOrder, u"대리접수"_s, [](QWidget* w) -> SectionPane* { return new CChildOrder(w); },
         &order::OrderTemplate},
        {kSectionCoupon, u"쿠폰조회"_s, [](QWidget* w) -> SectionPane* { return new CChildCupon(w); },
         &coupon::CouponTemplate},
        {kSectionHistory, u"접수내역 조회"_s, [](QWidget* w) -> SectionPane* { return new CChildList(w); },
         &history::HistoryTemplate},
    };
    return sections;
}

const SectionInfo* FindSection(int id)
{
    for (const auto& s : Sections())
        if (s.id == id)
            return &s;
    return nullptr;
}

QSize MinimumPaneArea()
{
    QSize area;
    for (const auto& s : Sections())
        if (s.layout)
            area = area.expandedTo(TemplateMinimumSize(s.layout()));
    return area;
}

} // namespace keld
