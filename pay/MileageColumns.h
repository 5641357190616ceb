#pragma once
// The seven columns of a mileage list over the cells of CRecordMileage: the captions and alignments
// are the same in both mileage lists, the widths their own.
#include "grid/ReportSetup.h"

#include <array>
#include <vector>

namespace keld {

std::vector<ReportColumnSpec> MileageColumns(const std::array<int, 7>& widths);

} // namespace keld
