#pragma once
// Dialog template 132: the coupon list pane.
#include "ui/DialogTemplate.h"

namespace keld::coupon {

inline constexpr int kTemplate = 132;

enum ControlId : int
{
    kBtnSearch = 1010,
    kReport = 1011,
};

const DialogTemplate& CouponTemplate();

} // namespace keld::coupon
