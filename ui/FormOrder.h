#pragma once
// The order in which Tab walks through a form: the way a clerk reads it.
#include <QRect>
#include <vector>

namespace keld {

// The indexes of the rectangles in reading order. The form is first split into side-by-side
// columns where a vertical line crosses no control; each column is read top to bottom in rows,
// a row being a control and those whose vertical middle lies within its height, read left to
// right.
std::vector<int> FormOrder(const std::vector<QRect>& rects);

} // namespace keld
