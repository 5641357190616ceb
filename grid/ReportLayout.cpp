#include "grid/ReportLayout.h"

#include <algorithm>

namespace keld {

std::vector<int> ShareWidths(const std::vector<ColumnWidth>& columns, int available)
{
    std::vector<int> out(columns.size(), 0);
    long long fixed = 0;
    long long shared = 0;
    int lastAuto = -1;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnWidth& c = columns[i];
        if (!c.visible)
            continue;
        const int w = std::max(0, c.width);
        if (c.autoSize) {
            shared += w;
            lastAuto = static_cast<int>(i);
        } else {
            fixed += w;
        }
        out[i] = w;
    }
    const long long room = available - fixed;
    if (lastAuto < 0 || shared <= 0 || room <= 0)
        return out;
    long long given = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnWidth& c = columns[i];
        if (!c.visible || !c.autoSize)
            continue;
        if (static_cast<int>(i) == lastAuto) {
            out[i] = static_cast<int>(room - given);
        } else {
            out[i] = static_cast<int>(room * std::max(0, c.width) / shared);
            given += out[i];
        }
    }
    return out;
}

int RowHeightFor(int fontHeight, int minHeight)
{
    return std::max(minHeight, fontHeight + 2 * kCellPadding);
}

int HeaderHeightFor(int fontHeight)
{
    return fontHeight + 4 * kCellPadding;
}

QRect CaptionRect(const QRect& cell, int textWidth, Qt::Alignment alignment)
{
    const QRect room = cell.adjusted(kCellPadding, 0, -kCellPadding, 0);
    if (textWidth >= room.width() || !(alignment & (Qt::AlignRight | Qt::AlignHCenter)))
        return QRect(room.left(), room.top(), textWidth, room.height());
    if (alignment & Qt::AlignRight)
        return QRect(room.right() - textWidth + 1, room.top(), textWidth, room.height());
    // centred
    return QRect(room.left() + (room.width() - textWidth) / 2, room.top(), textWidth, room.height());
}

} // namespace keld
