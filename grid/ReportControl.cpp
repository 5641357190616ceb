/*
 * Shows records as a table that can be sorted, selected and highlighted. The model holds columns,
 * records, sort state and highlights, and most calls here pass through to it and then repaint or
 * lay out what changed. A list is filled with AddRecord and then Populate; a model reset measures
 * the columns again. Column widths are worked out in layoutColumns, which runs after a change of
 * columns, visibility, font, viewport size or sizing mode. A timer repaints the rows while
 * highlights fade.
 */
#include "grid/ReportControl.h"

#include "grid/ReportCollation.h"
#include "grid/ReportDelegate.h"
#include "grid/ReportLayout.h"
#include "grid/ReportModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QToolTip>
#include <algorithm>

CReportControl::CReportControl(QWidget* parent)
    : QTableView(parent), m_pModel(new CReportModel(this, this)),
      m_pDelegate(new CReportDelegate(m_pModel, this))
{
    // Replaced first, since the header settings and the click connection below would otherwise go
    // to the header QTableView made itself.
    setHorizontalHeader(new keld::ReportHeader(m_pModel, this));
    setModel(m_pModel);
    setItemDelegate(m_pDelegate);
    setShowGrid(false);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setCornerButtonEnabled(false);
    setFrameShadow(QFrame::Sunken);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed stops the user from dragging the borders; resizeSection in layoutColumns still works.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(false);
    updateRowHeight();
    // 20 repaints a second, and only while a highlight is left.
    m_fadeTimer.setInterval(50);
    connect(&m_fadeTimer, &QTimer::timeout, this, &CReportControl::onFadeTick);

    // Columns of dates keep the width their texts need, measured on the rows loaded.
    connect(m_pModel, &QAbstractItemModel::modelReset, this, &CReportControl::layoutColumns);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CReportControl::onHeaderClicked);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (CReportRecord* record = GetRecordAt(index.row()))
            Q_EMIT RowClicked(record, index.row(), index.column());
    });
}

// The model (a child) deletes the columns and records after the view has let go of it.
CReportControl::~CReportControl() = default;

CReportColumn* CReportControl::AddColumn(CReportColumn* column)
{
    // Copied once, at this moment, so the column's alignment must be set before it is added.
    if (m_bHeaderLikeColumns)
        column->m_nHeaderAlignment = column->m_nAlignment;
    m_pModel->addColumn(column);
    const int index = GetColumnCount() - 1;
    // With automatic sizing off layoutColumns returns at once, and this width is the one that
    // stays.
    horizontalHeader()->resizeSection(index, column->GetWidth());
    setColumnHidden(index, !column->IsVisible());
    layoutColumns();
    return column;
}

int CReportControl::GetColumnCount() const
{
    return m_pModel->columns();
}

CReportColumn* CReportControl::GetColumn(int index) const
{
    return m_pModel->column(index);
}

void CReportControl::SetColumnVisible(int index, bool visible)
{
    if (CReportColumn* c = GetColumn(index)) {
        // The flag is kept beside the view's hidden state because layoutColumns reads it when it
        // shares out the width. An index without a column is ignored.
        c->m_bVisible = visible;
        setColumnHidden(index, !visible);
        layoutColumns();
    }
}

CReportRecord* CReportControl::AddRecord(CReportRecord* record)
{
    m_pModel->add(record);
    return record;
}

void CReportControl::Populate()
{
    m_pModel->populate();
}

void CReportControl::ResetContent(bool bUpdateControl)
{
    m_pModel->clear(true);
    if (bUpdateControl)
        viewport()->update();
}

int CReportControl::GetRecordCount() const
{
    return static_cast<int>(m_pModel->m_records.size());
}

int CReportControl::GetRowCount() const
{
    // Row numbers are checked against this count, not against the number of records.
    return static_cast<int>(m_pModel->m_rows.size());
}

CReportRecord* CReportControl::GetRecordAt(int row) const
{
    return m_pModel->recordAt(row);
}

void CReportControl::SetSortColumn(int column, bool ascending)
{
    // Sets the column and direction; a header click calls sortNow afterwards to put the rows in
    // order.
    m_pModel->setSort(column, ascending);
    updateSortIndicator();
}

int CReportControl::GetSortColumn() const
{
    return m_pModel->sortColumn();
}

bool CReportControl::IsSortAscending() const
{
    return m_pModel->sortAscending();
}

int CReportControl::CompareText(const QString& a, const QString& b) const
{
    return keld::CompareReportText(a, b);
}

void CReportControl::sortNow()
{
    m_pModel->resort();
}

void CReportControl::onHeaderClicked(int section)
{
    const CReportColumn* column = GetColumn(section);
    if (!column || !column->IsSortable())
        return;
    // A click on the current sort column turns the direction round, a click on another starts
    // ascending: sorted ascending by column 2, a click on 2 gives descending, a click on 3
    // ascending.
    const bool ascending = section == GetSortColumn() ? !IsSortAscending() : true;
    SetSortColumn(section, ascending);
    sortNow();
}

void CReportControl::updateSortIndicator()
{
    // A repaint is enough: the sort state lives in the model, which the header was given when it
    // was built.
    horizontalHeader()->viewport()->update();
}

int CReportControl::GetFirstSelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    // The selection model promises no order, so the lowest row is searched for; -1 means nothing
    // is selected.
    int first = -1;
    for (const QModelIndex& i : rows)
        if (first < 0 || i.row() < first)
            first = i.row();
    return first;
}

CReportRecord* CReportControl::GetFirstSelectedRecord() const
{
    // With no selection this asks for row -1, so recordAt has to accept it.
    return GetRecordAt(GetFirstSelectedRow());
}

int CReportControl::GetSelectedCount() const
{
    return static_cast<int>(selectionModel()->selectedRows().size());
}

void CReportControl::SelectRow(int row)
{
    if (row < 0 || row >= GetRowCount())
        return;
    // Moves the current cell along with the selection, so the arrow keys go on from this row.
    selectionModel()->setCurrentIndex(m_pModel->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CReportControl::ClearSelectedRows()
{
    // The current cell stays where it was; just the selection goes.
    selectionModel()->clearSelection();
}

void CReportControl::HighlightRecord(const CReportRecord* record, qint64 ageMs)
{
    if (!record)
        return;
    m_pModel->highlight(record, ageMs);
    // Starting a running timer would begin its 50 ms anew, and highlights arriving faster than
    // that would hold up the fade.
    if (!m_fadeTimer.isActive())
        m_fadeTimer.start();
    viewport()->update();
}

double CReportControl::GetHighlight(int row) const
{
    const CReportRecord* record = GetRecordAt(row);
    return record ? m_pModel->highlightStrength(record) : 0;
}

void CReportControl::onFadeTick()
{
    // False means no highlight is left; without the stop an idle list would go on repainting.
    if (!m_pModel->pruneHighlights())
        m_fadeTimer.stop();
    viewport()->update(); // once more after the last highlight has gone
}

void CReportControl::SetVerticalGridLines(bool solid)
{
    m_bVerticalLines = solid;
    // The delegate takes both settings together, so the colour is passed again here, as the line
    // style is in SetGridColor.
    m_pDelegate->SetGridLines(m_bVerticalLines, m_clrGrid);
    viewport()->update();
}

void CReportControl::SetGridColor(const QColor& color)
{
    m_clrGrid = color;
    m_pDelegate->SetGridLines(m_bVerticalLines, m_clrGrid);
    viewport()->update();
}

void CReportControl::SetMinimumRowHeight(int pixels)
{
    m_nMinRowHeight = pixels;
    updateRowHeight();
}

void CReportControl::SetAutoColumnSizing(bool on)
{
    m_bAutoColumnSizing = on;
    horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Fixed : QHeaderView::Interactive);
    // Back to the widths the columns were given, from which the user may now drag them. A dragged
    // width is not stored in the column, so switching modes loses it.
    if (!on)
        for (int i = 0; i < GetColumnCount(); ++i)
            horizontalHeader()->resizeSection(i, GetColumn(i)->GetWidth());
    layoutColumns();
}

void CReportControl::SetColumnsDraggable(bool draggable)
{
    horizontalHeader()->setSectionsMovable(draggable);
}

void CReportControl::GetCellMetrics(int row, int column, CReportItemMetrics* metrics) const
{
    CReportDrawArgs args;
    m_pModel->fillArgs(row, column, &args);
    m_pModel->cellMetrics(args, metrics);
    // The item comes last so that it can replace what the model filled in, as CItemIndex does with
    // its row number. A cell without an item keeps the model's metrics.
    if (args.pItem)
        args.pItem->OnDrawCaption(&args, metrics);
}

QString CReportControl::GetCutText(int row, int column) const
{
    CReportItemMetrics metrics;
    GetCellMetrics(row, column, &metrics);
    // Measured on the drawn text, after the item has had its say; an empty result means nothing is
    // cut off.
    if (keld::CaptionFits(fontMetrics().horizontalAdvance(metrics.strText), columnWidth(column)))
        return {};
    // Copies the characters, so the result does not depend on metrics, which ends with this
    // function.
    return QString(metrics.strText.constData(), metrics.strText.size());
}

void CReportControl::layoutColumns()
{
    if (!m_bAutoColumnSizing)
        return;
    std::vector<keld::ColumnWidth> specs;
    specs.reserve(static_cast<size_t>(GetColumnCount()));
    for (int i = 0; i < GetColumnCount(); ++i) {
        const CReportColumn* c = GetColumn(i);
        specs.push_back({c->GetWidth(), c->IsAutoSize(), c->IsVisible(), fixedFormWidth(i)});
    }
    const std::vector<int> widths = keld::ShareWidths(specs, viewport()->width());
    // Hidden columns and widths that already fit are skipped, so a layout that changes nothing
    // resizes nothing.
    for (size_t i = 0; i < widths.size(); ++i)
        if (specs[i].visible && horizontalHeader()->sectionSize(static_cast<int>(i)) != widths[i])
            horizontalHeader()->resizeSection(static_cast<int>(i), widths[i]);
}

int CReportControl::fixedFormWidth(int column) const
{
    // The widest of the first rows' texts: a fixed form has one width, an empty date none.
    constexpr int kRowsMeasured = 8;
    const CReportColumn* c = GetColumn(column);
    const QFontMetrics fm = fontMetrics();
    int widest = 0;
    for (int row = 0; row < std::min(GetRowCount(), kRowsMeasured); ++row) {
        const CReportItem* item = GetRecordAt(row)->GetItem(c->GetItemIndex());
        // One missing item or free text among the measured rows makes the whole column count as
        // having no fixed form.
        if (!item || !item->HasFixedForm())
            return 0;
        widest = std::max(widest, fm.horizontalAdvance(item->GetCaption()));
    }
    // 0 stands for no fixed width, also when there are no rows yet or all measured texts are
    // empty.
    return widest > 0 ? keld::ColumnWidthFor(widest) : 0;
}

void CReportControl::updateRowHeight()
{
    verticalHeader()->setDefaultSectionSize(keld::RowHeightFor(fontMetrics().height(), m_nMinRowHeight));
}

bool CReportControl::viewportEvent(QEvent* event)
{
    // The viewport has its new width by now, so the columns can be shared out before the base
    // class handles the event.
    if (event->type() == QEvent::Resize)
        layoutColumns();
    if (event->type() == QEvent::ToolTip) {
        // Measured only when the pointer rests on a cell.
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString text = index.isValid() ? GetCutText(index.row(), index.column()) : QString();
        // Hiding removes a tip left over from a neighbouring cell; the cell's rectangle passed
        // below makes a shown tip vanish once the pointer leaves it.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
        // Handled here, so QTableView does not go on to show a tip of its own.
        return true;
    }
    return QTableView::viewportEvent(event);
}

void CReportControl::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // The font decides row height, header height and the measured width of date columns, so all
    // three are renewed.
    if (event->type() == QEvent::FontChange) {
        updateRowHeight();
        horizontalHeader()->updateGeometry();
        layoutColumns();
    }
}
