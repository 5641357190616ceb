/*
 * Names the controls of the order pane by number, so that the template and the code working with
 * the built controls agree on them.
 */
#pragma once
// Dialog template 131: the order entry pane with today's orders beside it.
#include "ui/DialogTemplate.h"

namespace keld::order {

inline constexpr int kTemplate = 131;

// The numbers are not grouped by purpose: three state check boxes are 1029 to 1031, but
// kChkCancelled is 1038 and 1032 is a text field, so a loop over a range of IDs would hit the
// wrong controls.
enum ControlId : int
{
    kBtnSubmit = 1002,
    kBtnSearch = 1010,
    kReport = 1011,
    kBtnHistory = 1012,
    kBtnCancelOrder = 1013,
    kChkReceived = 1029,
    kChkDispatched = 1030,
    kChkDone = 1031,
    kEditStart = 1032,
    kEditDest = 1033,
    kEditPhone = 1034,
    kEditMemo = 1035,
    kRadioAuto = 1036,
    kRadioManual = 1037,
    kChkCancelled = 1038,
    kRadioAnySex = 1039,
    kRadioMale = 1040,
    kRadioFemale = 1041,
    kEditCalls = 1042,
    kBtnMinus = 1043,
    kBtnPlus = 1044,
    kBtnDefault = 1045,
    kBtnFindStart = 1046,
    kBtnFindDest = 1047,
};

const DialogTemplate& OrderTemplate();

} // namespace keld::order
