#pragma once
// Dialog template 129: the shop's mileage entries between two dates.
#include "ui/DialogTemplate.h"

namespace keld::mileage {

inline constexpr int kTemplate = 129;

enum ControlId : int
{
    kDateFrom = 1008,
    kDateTo = 1009,
    kBtnSearch = 1010,
    kReport = 1011,
};

const DialogTemplate& MileageTemplate();

} // namespace keld::mileage
