/*
 * Sorts rectangles by left edge, cuts them into columns at the gaps, and lets readColumn append
 * each column's rows to the result as indexes into the caller's list. Stable sorts keep the
 * caller's order for equal positions.
 */
#include "ui/FormOrder.h"

#include <algorithm>
#include <numeric>

namespace keld {

namespace {

// Rows within one column, appended to order.
void readColumn(std::vector<int> column, const std::vector<QRect>& rects, std::vector<int>& order)
{
    std::stable_sort(column.begin(), column.end(),
                     [&](int a, int b) { return rects[size_t(a)].top() < rects[size_t(b)].top(); });
    std::vector<bool> taken(column.size(), false);
    for (size_t i = 0; i < column.size(); ++i) {
        if (taken[i])
            continue;
        const QRect& anchor = rects[size_t(column[i])];
        std::vector<int> row;
        for (size_t j = i; j < column.size(); ++j) {
            const int middle = rects[size_t(column[j])].center().y();
            // With an anchor spanning 10 to 23, a control at 12 to 19 has its middle at 15 and
            // joins the row; one at 20 to 29 has its middle at 24 and is left for a later row.
            if (!taken[j] && middle >= anchor.top() && middle <= anchor.bottom()) {
                taken[j] = true;
                row.push_back(column[j]);
            }
        }
        std::stable_sort(row.begin(), row.end(),
                         [&](int a, int b) { return rects[size_t(a)].left() < rects[size_t(b)].left(); });
        order.insert(order.end(), row.begin(), row.end());
    }
}

} // namespace

std::vector<int> FormOrder(const std::vector<QRect>& rects)
{
    std::vector<int> byLeft(rects.size());
    std::iota(byLeft.begin(), byLeft.end(), 0);
    std::stable_sort(byLeft.begin(), byLeft.end(),
                     [&](int a, int b) { return rects[size_t(a)].left() < rects[size_t(b)].left(); });
    std::vector<int> order;
    order.reserve(rects.size());
    std::vector<int> column;
    int columnRight = 0;
    for (int index : byLeft) {
        const QRect& r = rects[size_t(index)];
        // right() is the last column covered, so rectangles spanning 5 to 54 and 55 to 90 already
        // split, while one wide rectangle keeps everything that starts within its width in the
        // same column.
        if (!column.empty() && r.left() > columnRight) {
            readColumn(std::move(column), rects, order);
            // A moved-from vector has no guaranteed contents; clear makes it empty for the next
            // column.
            column.clear();
        }
        columnRight = column.empty() ? r.right() : std::max(columnRight, r.right());
        column.push_back(index);
    }
    if (!column.empty())
        readColumn(std::move(column), rects, order);
    return order;
}

} // namespace keld
