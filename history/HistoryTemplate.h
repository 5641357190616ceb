#pragma once
// Dialog template 133: the order history pane.
#include "ui/DialogTemplate.h"

namespace keld::history {

inline constexpr int kTemplate = 133;

enum ControlId : int
{
    kBtnOrder = 1002,
    kDateFrom = 1008,
    kDateTo = 1009,
    kBtnSearch = 1010,
    kReport = 1011,
    kComboState = 1028,
};

// The items of combo 1028; the index of the chosen one is what the history procedure receives.
inline constexpr int kStateAll = 0;
inline constexpr int kStateDone = 1;
inline constexpr int kStateCancelled = 2;

const DialogTemplate& HistoryTemplate();

} // namespace keld::history
