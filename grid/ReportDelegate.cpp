/*
 * Paints the cells and column captions of a report grid from what the model supplies. For a cell,
 * the model resolves text and colours into one metrics object, then the background is filled, the
 * item draws its caption and the grid line goes on last. That metrics object and the pens are kept
 * between cells and changed inside const methods, so a nested paint call would overwrite the outer
 * one's data. The header reads the sort column and direction from the model at each paint, so it
 * keeps no sort state of its own.
 */
#include "grid/ReportDelegate.h"

#include "grid/ReportColumn.h"
#include "grid/ReportLayout.h"
#include "grid/ReportModel.h"
#include "grid/RowHighlight.h"

#include <QPainter>
#include <QTableView>

CReportDelegate::CReportDelegate(const CReportModel* model, QTableView* view)
    : QAbstractItemDelegate(view), m_pModel(model), m_pView(view)
{
}

// Only stores the look; the view has to be repainted by the caller before a change shows.
void CReportDelegate::SetGridLines(bool vertical, const QColor& color)
{
    m_bVerticalLines = vertical;
    m_clrGrid = color;
}

void CReportDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    CReportDrawArgs args;
    m_pModel->fillArgs(index.row(), index.column(), &args);
    args.pPainter = painter;
    args.rcItem = option.rect;
    args.bSelected = option.state & QStyle::State_Selected;
    // The painter, rectangle and selection are set first because cellMetrics receives args and
    // they are part of what it is told about the cell.
    m_pModel->cellMetrics(args, &m_metrics);
    const double highlight = args.pRecord ? m_pModel->highlightStrength(args.pRecord) : 0;
    const QColor highlightColor = QColor::fromRgb(keld::kHighlightColor);

    if (args.bSelected) {
        const QPalette::ColorGroup group =
            (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        if (highlight > 0) // half strength, so the row still reads as selected
            painter->fillRect(option.rect, keld::BlendColor(option.palette.color(group, QPalette::Highlight),
                                                            highlightColor, highlight / 2));
        else
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        usePen(painter, m_selectedPen, option.palette.color(group, QPalette::HighlightedText));
    } else {
        // The blend starts from the cell's own background, or the palette's base when it has none.
        // With neither highlight nor own colour nothing is filled and the view's background stays.
        if (highlight > 0)
            painter->fillRect(option.rect, keld::BlendColor(m_metrics.clrBackground.isValid()
                                                                ? m_metrics.clrBackground
                                                                : option.palette.color(QPalette::Base),
                                                            highlightColor, highlight));
        else if (m_metrics.clrBackground.isValid())
            painter->fillRect(option.rect, m_metrics.clrBackground);
        usePen(painter, m_textPen,
               m_metrics.clrForeground.isValid() ? m_metrics.clrForeground
                                                 : option.palette.color(QPalette::Text));
    }
    // The default OnDrawCaption sets no pen, so the text colour is the pen chosen above.
    if (args.pItem)
        args.pItem->OnDrawCaption(&args, &m_metrics);
    // Drawn after the fill, which covers the whole cell including this edge: a cell 100 wide
    // starting at x = 0 has its line at x = 99.
    if (m_bVerticalLines) {
        usePen(painter, m_gridPen, m_clrGrid);
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    }
    m_metrics.strText = QString(); // let go of the caption before the next cell
}

QSize CReportDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), m_pView->verticalHeader()->defaultSectionSize());
}

void CReportDelegate::usePen(QPainter* painter, QPen& pen, const QColor& color)
{
    // Width 0 makes a cosmetic pen, one pixel wide under any painter scaling.
    if (pen.color() != color)
        pen = QPen(color, 0);
    painter->setPen(pen);
}

namespace keld {

ReportHeader::ReportHeader(const CReportModel* model, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_pModel(model)
{
    // A header constructed directly does not react to clicks until this is set, and sorting by a
    // click needs it.
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionsMovable(false);
    setSortIndicatorShown(false);
}

QSize ReportHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(HeaderHeightFor(fontMetrics().height()));
    return s;
}

void ReportHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    const CReportColumn* column = m_pModel->column(logical);
    if (!column || !rect.isValid())
        return;
    // An odd height gives the spare pixel to the lower band: with top 0 and height 25 the split is
    // 12, so the bands cover rows 0-11 and 12-24.
    const int split = rect.top() + rect.height() / 2;
    painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), split - rect.top()), m_top);
    painter->fillRect(QRect(rect.left(), split, rect.width(), rect.bottom() - split + 1), m_bottom);
    painter->setPen(m_edge);
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    const bool sorted = m_pModel->sortColumn() == logical;
    // The 10 pixels keep caption and arrow apart: the text ends 11 pixels left of the padding,
    // while the arrow below spans 9 to 1 pixels left of it.
    const int arrow = sorted ? 10 : 0;
    QRect text = rect.adjusted(kCellPadding + 1, 0, -kCellPadding - 1 - arrow, 0);
    painter->setPen(m_text);
    painter->drawText(text, static_cast<int>(column->GetHeaderAlignment()) | Qt::TextSingleLine,
                      fontMetrics().elidedText(column->GetCaption(), Qt::ElideRight, text.width()));
    if (sorted) {
        const int cx = rect.right() - kCellPadding - 5;
        const int cy = rect.center().y();
        // y grows downwards, so the tip at cy - 2 points up.
        const QPoint up[3] = {{cx - 4, cy + 2}, {cx + 4, cy + 2}, {cx, cy - 2}};
        const QPoint down[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_arrow);
        painter->drawPolygon(m_pModel->sortAscending() ? up : down, 3);
        painter->setBrush(Qt::NoBrush);
    }
}

} // namespace keld
