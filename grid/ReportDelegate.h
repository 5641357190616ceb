#pragma once
// The drawing parts of CReportControl (private to the kit): the delegate that paints every cell
// through the record's and item's hooks, and the header that paints the column captions.
#include "grid/ReportItem.h"

#include <QAbstractItemDelegate>
#include <QBrush>
#include <QHeaderView>
#include <QPen>

class CReportModel;
class QTableView;

class CReportDelegate final : public QAbstractItemDelegate
{
public:
    CReportDelegate(const CReportModel* model, QTableView* view);

    // Solid vertical lines between the cells, in this colour.
    void SetGridLines(bool vertical, const QColor& color);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // Pens are made once per colour and reused: a pen made per cell would allocate per paint.
    static void usePen(QPainter* painter, QPen& pen, const QColor& color);

    const CReportModel* m_pModel;
    QTableView* m_pView;
    bool m_bVerticalLines = true;
    QColor m_clrGrid{192, 192, 192};
    // Reused from cell to cell so painting allocates nothing of its own.
    mutable CReportItemMetrics m_metrics;
    mutable QPen m_textPen{Qt::black};
    mutable QPen m_selectedPen{Qt::white};
    mutable QPen m_gridPen{QColor(192, 192, 192), 0};
};

namespace keld {

// The column captions, with an arrow on the sort column.
class ReportHeader final : public QHeaderView
{
public:
    ReportHeader(const CReportModel* model, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;

private:
    const CReportModel* m_pModel;
    QBrush m_top{QColor(252, 252, 252)};
    QBrush m_bottom{QColor(236, 239, 243)};
    QBrush m_arrow{QColor(96, 96, 96)};
    QPen m_edge{QColor(170, 178, 190), 0};
    QPen m_text{QColor(32, 32, 32)};
};

} // namespace keld
