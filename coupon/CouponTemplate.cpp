#include "coupon/CouponTemplate.h"

using namespace Qt::StringLiterals;

namespace keld::coupon {

const DialogTemplate& CouponTemplate()
{
    using K = ControlKind;
    // The group box that frames the search button comes first, so it lies under the button.
    static const DialogTemplate t{kTemplate,
                                  u"굴림체"_s,
                                  12,
                                  {424, 233},
                                  {},
                                  {
                                      {kNoId, K::GroupBox, {}, {4, 0, 39, 38}, 0},
                                      {kReport, K::Custom, {}, {0, 41, 417, 185}, style::StaticEdge},
                                      {kBtnSearch, K::Custom, u"검색"_s, {8, 6, 29, 29}, style::TabStop},
                                  }};
    return t;
}

} // namespace keld::coupon
