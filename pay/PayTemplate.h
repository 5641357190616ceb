#pragma once
// Dialog template 130: the customer payment form with the shop's transfers to customers beside it.
#include "ui/DialogTemplate.h"

namespace keld::pay {

inline constexpr int kTemplate = 130;

enum ControlId : int
{
    kDateFrom = 1008,
    kDateTo = 1009,
    kBtnSearch = 1010,
    kReport = 1011,
    kEditCustomer = 1018,
    kBtnLookup = 1019,
    kEditPhone = 1020,
    kBtnAccrue = 1021,
    kEditAmount = 1022,
    kEditCredit = 1023,
    kLabelCardRate = 1024,
    kLabelCashRate = 1025,
    kLabelMileageRate = 1026,
    kBtnCard = 1027,
    kBtnCash = 1028,
    kBtnMileage = 1029,
    kEditBalance = 1030,
    kEditDeduct = 1031,
    kEditAfter = 1032,
    kGroupCustomer = 1046,
    kGroupShop = 1047,
    kLabelDone = 1048, // what the last completed transfer did
};

const DialogTemplate& PayTemplate();

} // namespace keld::pay
