/*
 * Turns declared columns, font heights and text widths into pixel sizes and rectangles, keeping no
 * state between calls. ShareWidths first settles which columns are held at their minimum, then
 * divides the remaining room among the others. The caption functions share one padding constant,
 * so a width from ColumnWidthFor is exactly the narrowest that passes CaptionFits.
 */
#include "grid/ReportLayout.h"

#include <algorithm>

namespace keld {

std::vector<int> ShareWidths(const std::vector<ColumnWidth>& columns, int available)
{
    std::vector<int> out(columns.size(), 0);
    std::vector<size_t> shared; // the visible auto-sizing columns
    long long fixed = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnWidth& c = columns[i];
        if (!c.visible)
            continue;
        out[i] = std::max(0, c.width);
        if (c.autoSize)
            shared.push_back(i);
        else
            fixed += out[i];
    }
    auto least = [&](size_t i) { return std::max(0, columns[i].minWidth); };
    // Columns whose share falls below their minimum take the minimum, until every other share is
    // above its own.
    std::vector<bool> pinned(columns.size(), false);
    long long room = 0;
    long long weight = 0;
    // Another pass runs only after a new pin, so the loop must end. With 100 pixels, declared
    // widths 10 and 90 and a minimum of 30 on the first, its share of 10 pins it; the second pass
    // leaves 70 for the other.
    for (bool again = true; again;) {
        again = false;
        room = available - fixed;
        weight = 0;
        for (size_t i : shared) {
            if (pinned[i])
                room -= least(i);
            else
                weight += out[i];
        }
        if (room <= 0 || weight <= 0)
            break;
        for (size_t i : shared) {
            if (!pinned[i] && room * out[i] / weight < least(i)) {
                pinned[i] = true;
                again = true;
            }
        }
    }
    if (room <= 0 || weight <= 0) {
        for (size_t i : shared)
            out[i] = pinned[i] ? least(i) : std::max(out[i], least(i));
        return out;
    }
    // A positive weight means at least one column is unpinned, so last is set to a real one here.
    size_t last = 0;
    for (size_t i : shared)
        if (!pinned[i])
            last = i;
    long long given = 0;
    for (size_t i : shared) {
        if (pinned[i]) {
            out[i] = least(i);
        } else if (i == last) {
            // Takes what integer division dropped: three equal columns in 100 pixels get 33, 33
            // and 34.
            out[i] = static_cast<int>(room - given);
        } else {
            out[i] = static_cast<int>(room * out[i] / weight);
            given += out[i];
        }
    }
    return out;
}

QRect CaptionRoom(const QRect& cell)
{
    return cell.adjusted(kCellPadding, 0, -kCellPadding, 0);
}

bool CaptionFits(int textWidth, int cellWidth)
{
    return textWidth <= cellWidth - 2 * kCellPadding;
}

int ColumnWidthFor(int textWidth)
{
    return textWidth + 2 * kCellPadding;
}

int RowHeightFor(int fontHeight, int minHeight)
{
    return std::max(minHeight, fontHeight + 4);
}

int HeaderHeightFor(int fontHeight)
{
    return fontHeight + 4 * kCellPadding;
}

QRect CaptionRect(const QRect& cell, int textWidth, Qt::Alignment alignment)
{
    const QRect room = CaptionRoom(cell);
    if (textWidth >= room.width() || !(alignment & (Qt::AlignRight | Qt::AlignHCenter)))
        return QRect(room.left(), room.top(), textWidth, room.height());
    // QRect::right() is left + width - 1, hence the + 1: in a room from 3 to 96, a text of 20
    // starts at 77 and ends on 96.
    if (alignment & Qt::AlignRight)
        return QRect(room.right() - textWidth + 1, room.top(), textWidth, room.height());
    // centred
    return QRect(room.left() + (room.width() - textWidth) / 2, room.top(), textWidth, room.height());
}

} // namespace keld
