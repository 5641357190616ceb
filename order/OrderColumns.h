#pragma once
// The nine columns of an order list (today's orders and the order history) over the cells of
// CRecordOrder: the captions and alignments are the same in both panes, the widths their own.
#include "grid/ReportSetup.h"

#include <array>
#include <vector>

namespace keld {

std::vector<ReportColumnSpec> OrderColumns(const std::array<int, 9>& widths);

} // namespace keld
