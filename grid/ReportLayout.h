#pragma once
// The drawing and sizing arithmetic of the report control, kept free of widgets so it can be
// checked on its own.
#include <QRect>
#include <Qt>
#include <vector>

namespace keld {

// Padding between a cell's edge and its text, in pixels.
inline constexpr int kCellPadding = 3;

struct ColumnWidth
{
    int width = 0;        // the declared width
    bool autoSize = true; // shares the free width in proportion to its declared width
    bool visible = true;
    int minWidth = 0; // an auto-sizing column never gets less (a text of fixed form that must show whole)
};

// Column widths for a viewport of `available` pixels. Fixed columns keep their width; the
// auto-sizing ones share what is left in proportion to their declared widths, the rounding
// remainder going to the last of them, so together they fill the viewport exactly. A column whose
// share would fall below its minimum gets its minimum and the others share the rest; when the
// minimums alone take more than there is, the columns are wider than the viewport. Hidden columns
// get 0. When every column is fixed, or nothing is left, the declared widths are returned (never
// below a minimum).
std::vector<int> ShareWidths(const std::vector<ColumnWidth>& columns, int available);

// The room a cell gives its text: the cell inside the padding.
QRect CaptionRoom(const QRect& cell);
// Whether a text of textWidth pixels shows whole in a cell cellWidth pixels wide; one that does not
// is drawn cut with an ellipsis and shown whole in its tooltip.
bool CaptionFits(int textWidth, int cellWidth);
// The least width of a column whose text of textWidth pixels must show whole.
int ColumnWidthFor(int textWidth);

// Row height: at least minHeight, taller when the font's line height and 2 pixels above and below
// need it.
int RowHeightFor(int fontHeight, int minHeight);

// Header height for a font's line height.
int HeaderHeightFor(int fontHeight);

// Where a caption of textWidth pixels is drawn in cell: inside the padding, aligned as asked;
// a caption wider than the room starts at the left so its beginning stays readable.
QRect CaptionRect(const QRect& cell, int textWidth, Qt::Alignment alignment);

// Whether the row at this zero-based position among the shown rows is a shaded one.
inline bool IsAlternateRow(int row)
{
    return row % 2 != 0;
}

} // namespace keld
