#include "grid/ReportControl.h"

#include "grid/ReportLayout.h"
#include "grid/ReportModel.h"

#include <QAbstractItemDelegate>
#include <QCollator>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

using namespace Qt::StringLiterals;

// ---- items and records -------------------------------------------------------------------------

void CReportItemMetrics::SetNumberText(int number)
{
    char16_t digits[12];
    int n = 0;
    unsigned int v = number < 0 ? 0u - static_cast<unsigned int>(number) : static_cast<unsigned int>(number);
    do {
        digits[n++] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
    } while (v);
    int out = 0;
    if (number < 0)
        m_szNumber[out++] = u'-';
    while (n)
        m_szNumber[out++] = digits[--n];
    strText = QString::fromRawData(reinterpret_cast<const QChar*>(m_szNumber), out);
}

void CReportItem::SetBackgroundColor(const QColor& color)
{
    m_clrBackground = color.isValid() ? (color.rgb() | 0xff000000u) : 0u;
}

QColor CReportItem::GetBackgroundColor() const
{
    return qAlpha(m_clrBackground) ? QColor::fromRgb(m_clrBackground) : QColor();
}

int CReportItem::Compare(const CReportItem* other, const CReportControl* control) const
{
    return control->CompareText(GetCaption(), other->GetCaption());
}

void CReportItem::OnDrawCaption(const CReportDrawArgs* args, CReportItemMetrics* metrics)
{
    if (!args || !metrics || !args->pPainter || metrics->strText.isEmpty())
        return;
    QPainter* p = args->pPainter;
    const int width = p->fontMetrics().horizontalAdvance(metrics->strText);
    const QRect r = keld::CaptionRect(args->rcItem, width, metrics->nAlignment);
    const bool fits = width <= args->rcItem.width() - 2 * keld::kCellPadding;
    p->drawText(fits ? r
                     : r.intersected(args->rcItem.adjusted(keld::kCellPadding, 0, -keld::kCellPadding, 0)),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, metrics->strText);
}

QString CReportItemNumber::GetCaption() const
{
    if (m_strCaption.isEmpty()) {
        const double integral = static_cast<double>(static_cast<long long>(m_dValue));
        m_strCaption = (integral == m_dValue && std::abs(m_dValue) < 9e15)
                           ? QString::number(static_cast<long long>(m_dValue))
                           : QString::number(m_dValue, 'g', 15);
    }
    return m_strCaption;
}

namespace {
int threeWay(double a, double b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

int CReportItemNumber::Compare(const CReportItem* other, const CReportControl* control) const
{
    if (other->GetSortKind() == kNumber)
        return threeWay(GetSortNumber(), other->GetSortNumber());
    return CReportItem::Compare(other, control);
}

QString CReportItemDateTime::GetCaption() const
{
    if (m_strCaption.isEmpty())
        m_strCaption = keld::FormatDate(m_value, m_strFormat);
    return m_strCaption;
}

double CReportItemDateTime::GetSortNumber() const
{
    return m_value.valid ? m_value.dt : -std::numeric_limits<double>::infinity();
}

int CReportItemDateTime::Compare(const CReportItem* other, const CReportControl* control) const
{
    if (other->GetSortKind() == kNumber)
        return threeWay(GetSortNumber(), other->GetSortNumber());
    return CReportItem::Compare(other, control);
}

CReportRecord::~CReportRecord()
{
    for (CReportItem* item : m_items)
        delete item;
}

CReportItem* CReportRecord::AddItem(CReportItem* item)
{
    m_items.push_back(item);
    return item;
}

void CReportRecord::ReserveItems(int count)
{
    m_items.reserve(static_cast<size_t>(count));
}

CReportItem* CReportRecord::GetItem(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)] : nullptr;
}

void CReportRecord::GetItemMetrics(const CReportDrawArgs*, CReportItemMetrics*) {}

// ---- columns -----------------------------------------------------------------------------------

CReportColumn::CReportColumn(int itemIndex, const QString& caption, int width, bool autoSize, bool sortable,
                             bool visible)
    : m_nItemIndex(itemIndex), m_strCaption(caption), m_nWidth(width), m_bAutoSize(autoSize),
      m_bSortable(sortable), m_bVisible(visible)
{
}

void CReportColumn::SetAlignment(Qt::Alignment horizontal)
{
    m_nAlignment = (horizontal & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
}

void CReportColumn::SetHeaderAlignment(Qt::Alignment horizontal)
{
    m_nHeaderAlignment = (horizontal & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
}

// ---- model -------------------------------------------------------------------------------------

CReportModel::CReportModel(CReportControl* control) : QAbstractTableModel(control), m_pControl(control) {}

CReportModel::~CReportModel()
{
    clear(false);
}

int CReportModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CReportModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nColumns;
}

QVariant CReportModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::BackgroundRole:
    case Qt::TextAlignmentRole: {
        CReportItemMetrics metrics;
        m_pControl->GetCellMetrics(index.row(), index.column(), &metrics);
        if (role == Qt::DisplayRole)
            return QString(metrics.strText.constData(), metrics.strText.size()); // own copy
        if (role == Qt::TextAlignmentRole)
            return static_cast<int>(metrics.nAlignment);
        return metrics.clrBackground.isValid() ? QVariant(metrics.clrBackground) : QVariant();
    }
    default:
        return {};
    }
}

QVariant CReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_nColumns)
        return {};
    const CReportColumn* column = m_pControl->GetColumn(section);
    switch (role) {
    case Qt::DisplayRole:
        return column->GetCaption();
    case Qt::TextAlignmentRole:
        return static_cast<int>(column->GetHeaderAlignment());
    case Qt::InitialSortOrderRole:
        return QVariant::fromValue(Qt::AscendingOrder);
    default:
        return {};
    }
}

Qt::ItemFlags CReportModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void CReportModel::addColumn()
{
    beginInsertColumns({}, m_nColumns, m_nColumns);
    ++m_nColumns;
    endInsertColumns();
}

void CReportModel::order(std::vector<CReportRecord*>& rows, int sortItem, bool ascending) const
{
    if (sortItem < 0 || rows.size() < 2)
        return;
    const size_t n = rows.size();
    struct Entry
    {
        const CReportItem* item;
        CReportRecord* record;
    };
    std::vector<Entry> entries(n);
    bool uniform = true;
    CReportItem::SortKind kind = CReportItem::kCustom;
    for (size_t i = 0; i < n; ++i) {
        const CReportItem* item = rows[i]->GetItem(sortItem);
        entries[i] = {item, rows[i]};
        const CReportItem::SortKind k = item ? item->GetSortKind() : CReportItem::kCustom;
        if (i == 0)
            kind = k;
        else if (k != kind)
            uniform = false;
    }
    // Sorts positions by a key; stable, so equal keys keep the order of adding.
    auto sortBy = [&](auto&& less) {
        std::vector<uint32_t> order(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = static_cast<uint32_t>(i);
        if (ascending)
            std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return less(a, b); });
        else
            std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return less(b, a); });
        for (size_t i = 0; i < n; ++i)
            rows[i] = entries[order[i]].record;
    };
    if (uniform && kind == CReportItem::kNumber) {
        std::vector<double> keys(n);
        for (size_t i = 0; i < n; ++i) {
            const double v = entries[i].item->GetSortNumber();
            keys[i] = std::isnan(v) ? -std::numeric_limits<double>::infinity() : v;
        }
        sortBy([&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    } else if (uniform && kind == CReportItem::kText) {
        // Collation keys once per row instead of collating every compared pair.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(n);
        for (size_t i = 0; i < n; ++i)
            keys.push_back(m_pControl->m_pCollator->sortKey(entries[i].item->GetCaption()));
        sortBy([&](uint32_t a, uint32_t b) { return keys[a].compare(keys[b]) < 0; });
    } else {
        const CReportControl* control = m_pControl;
        sortBy([&](uint32_t a, uint32_t b) {
            const CReportItem* ia = entries[a].item;
            const CReportItem* ib = entries[b].item;
            if (!ia || !ib)
                return !ia && ib; // rows without the item first
            return ia->Compare(ib, control) < 0;
        });
    }
}

void CReportModel::populate(int sortItem, bool ascending)
{
    beginResetModel();
    m_rows = m_records;
    order(m_rows, sortItem, ascending);
    endResetModel();
}

void CReportModel::resort(int sortItem, bool ascending)
{
    const QModelIndexList persistent = persistentIndexList();
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::unordered_map<const CReportRecord*, int> wanted;
    for (const QModelIndex& i : persistent)
        wanted.emplace(m_rows[static_cast<size_t>(i.row())], -1);
    // Always from the order of adding, so ties keep it whatever the previous sort was.
    std::vector<CReportRecord*> rows = m_records;
    order(rows, sortItem, ascending);
    m_rows.swap(rows);
    if (!wanted.empty())
        for (size_t r = 0; r < m_rows.size(); ++r)
            if (auto it = wanted.find(m_rows[r]); it != wanted.end())
                it->second = static_cast<int>(r);
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex& i : persistent)
        moved.append(index(wanted[rows[static_cast<size_t>(i.row())]], i.column()));
    changePersistentIndexList(persistent, moved);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CReportModel::clear(bool notify)
{
    if (notify)
        beginResetModel();
    m_rows.clear();
    for (CReportRecord* r : m_records)
        delete r;
    m_records.clear();
    if (notify)
        endResetModel();
}

// ---- delegate and header -----------------------------------------------------------------------

class CReportDelegate final : public QAbstractItemDelegate
{
public:
    explicit CReportDelegate(CReportControl* control) : QAbstractItemDelegate(control), m_pControl(control) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        CReportDrawArgs args;
        m_pControl->fillArgs(index.row(), index.column(), &args);
        args.pPainter = painter;
        args.rcItem = option.rect;
        args.bSelected = option.state & QStyle::State_Selected;
        m_pControl->cellMetrics(args, &m_metrics);

        if (args.bSelected) {
            const QPalette::ColorGroup group =
                (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
            usePen(painter, m_selectedPen, option.palette.color(group, QPalette::HighlightedText));
        } else {
            if (m_metrics.clrBackground.isValid())
                painter->fillRect(option.rect, m_metrics.clrBackground);
            usePen(painter, m_textPen,
                   m_metrics.clrForeground.isValid() ? m_metrics.clrForeground
                                                     : option.palette.color(QPalette::Text));
        }
        if (args.pItem)
            args.pItem->OnDrawCaption(&args, &m_metrics);
        if (m_pControl->m_bVerticalLines) {
            usePen(painter, m_gridPen, m_pControl->m_clrGrid);
            painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        }
        m_metrics.strText = QString(); // let go of the caption before the next cell
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), m_pControl->verticalHeader()->defaultSectionSize());
    }

private:
    // Pens are made once per colour and reused: a pen made per cell would allocate per paint.
    static void usePen(QPainter* painter, QPen& pen, const QColor& color)
    {
        if (pen.color() != color)
            pen = QPen(color, 0);
        painter->setPen(pen);
    }

    CReportControl* m_pControl;
    // Reused from cell to cell so painting allocates nothing of its own.
    mutable CReportItemMetrics m_metrics;
    mutable QPen m_textPen{Qt::black};
    mutable QPen m_selectedPen{Qt::white};
    mutable QPen m_gridPen{QColor(192, 192, 192), 0};
};

namespace {

class ReportHeader final : public QHeaderView
{
public:
    explicit ReportHeader(CReportControl* control) : QHeaderView(Qt::Horizontal, control), m_pControl(control)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setSectionsMovable(false);
        setSortIndicatorShown(false);
    }

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        s.setHeight(keld::HeaderHeightFor(fontMetrics().height()));
        return s;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override
    {
        const CReportColumn* column = m_pControl->GetColumn(logical);
        if (!column || !rect.isValid())
            return;
        const int split = rect.top() + rect.height() / 2;
        painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), split - rect.top()), m_top);
        painter->fillRect(QRect(rect.left(), split, rect.width(), rect.bottom() - split + 1), m_bottom);
        painter->setPen(m_edge);
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());

        const bool sorted = m_pControl->GetSortColumn() == logical;
        const int arrow = sorted ? 10 : 0;
        QRect text = rect.adjusted(keld::kCellPadding + 1, 0, -keld::kCellPadding - 1 - arrow, 0);
        painter->setPen(m_text);
        painter->drawText(text, static_cast<int>(column->GetHeaderAlignment()) | Qt::TextSingleLine,
                          column->GetCaption());
        if (sorted) {
            const int cx = rect.right() - keld::kCellPadding - 5;
            const int cy = rect.center().y();
            const QPoint up[3] = {{cx - 4, cy + 2}, {cx + 4, cy + 2}, {cx, cy - 2}};
            const QPoint down[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
            painter->setPen(Qt::NoPen);
            painter->setBrush(m_arrow);
            painter->drawPolygon(m_pControl->IsSortAscending() ? up : down, 3);
            painter->setBrush(Qt::NoBrush);
        }
    }

private:
    CReportControl* m_pControl;
    QBrush m_top{QColor(252, 252, 252)};
    QBrush m_bottom{QColor(236, 239, 243)};
    QBrush m_arrow{QColor(96, 96, 96)};
    QPen m_edge{QColor(170, 178, 190), 0};
    QPen m_text{QColor(32, 32, 32)};
};

} // namespace

// ---- control -----------------------------------------------------------------------------------

CReportControl::CReportControl(QWidget* parent)
    : QTableView(parent), m_pModel(new CReportModel(this)), m_pDelegate(new CReportDelegate(this)),
      m_pCollator(new QCollator(QLocale(QLocale::Korean, QLocale::SouthKorea)))
{
    setHorizontalHeader(new ReportHeader(this));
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
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(false);
    updateRowHeight();

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CReportControl::onHeaderClicked);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (CReportRecord* record = GetRecordAt(index.row()))
            Q_EMIT RowClicked(record, index.row(), index.column());
    });
}

CReportControl::~CReportControl()
{
    // The model (a child) deletes the records after the view has let go of it.
    for (CReportColumn* c : m_columns)
        delete c;
    m_columns.clear();
    delete m_pCollator;
}

CReportColumn* CReportControl::AddColumn(CReportColumn* column)
{
    if (m_bHeaderLikeColumns)
        column->m_nHeaderAlignment = column->m_nAlignment;
    m_columns.push_back(column);
    m_pModel->addColumn();
    const int index = static_cast<int>(m_columns.size()) - 1;
    horizontalHeader()->resizeSection(index, column->GetWidth());
    setColumnHidden(index, !column->IsVisible());
    layoutColumns();
    return column;
}

int CReportControl::GetColumnCount() const
{
    return static_cast<int>(m_columns.size());
}

CReportColumn* CReportControl::GetColumn(int index) const
{
    return index >= 0 && index < GetColumnCount() ? m_columns[static_cast<size_t>(index)] : nullptr;
}

void CReportControl::SetColumnVisible(int index, bool visible)
{
    if (CReportColumn* c = GetColumn(index)) {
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
    const CReportColumn* sort = GetColumn(m_nSortColumn);
    m_pModel->populate(sort ? sort->GetItemIndex() : -1, m_bSortAscending);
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
    return static_cast<int>(m_pModel->m_rows.size());
}

CReportRecord* CReportControl::GetRecordAt(int row) const
{
    return row >= 0 && row < GetRowCount() ? m_pModel->m_rows[static_cast<size_t>(row)] : nullptr;
}

void CReportControl::SetSortColumn(int column, bool ascending)
{
    m_nSortColumn = GetColumn(column) ? column : -1;
    m_bSortAscending = ascending;
    updateSortIndicator();
}

int CReportControl::CompareText(const QString& a, const QString& b) const
{
    return m_pCollator->compare(a, b);
}

void CReportControl::sortNow()
{
    const CReportColumn* sort = GetColumn(m_nSortColumn);
    m_pModel->resort(sort ? sort->GetItemIndex() : -1, m_bSortAscending);
}

void CReportControl::onHeaderClicked(int section)
{
    const CReportColumn* column = GetColumn(section);
    if (!column || !column->IsSortable())
        return;
    const bool ascending = section == m_nSortColumn ? !m_bSortAscending : true;
    SetSortColumn(section, ascending);
    sortNow();
}

void CReportControl::updateSortIndicator()
{
    horizontalHeader()->viewport()->update();
}

int CReportControl::GetFirstSelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& i : rows)
        if (first < 0 || i.row() < first)
            first = i.row();
    return first;
}

CReportRecord* CReportControl::GetFirstSelectedRecord() const
{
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
    selectionModel()->setCurrentIndex(m_pModel->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CReportControl::ClearSelectedRows()
{
    selectionModel()->clearSelection();
}

void CReportControl::SetVerticalGridLines(bool solid)
{
    m_bVerticalLines = solid;
    viewport()->update();
}

void CReportControl::SetGridColor(const QColor& color)
{
    m_clrGrid = color;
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
    if (!on)
        for (int i = 0; i < GetColumnCount(); ++i)
            horizontalHeader()->resizeSection(i, m_columns[static_cast<size_t>(i)]->GetWidth());
    layoutColumns();
}

void CReportControl::SetColumnsDraggable(bool draggable)
{
    horizontalHeader()->setSectionsMovable(draggable);
}

void CReportControl::fillArgs(int row, int column, CReportDrawArgs* args) const
{
    args->pControl = const_cast<CReportControl*>(this);
    args->nRow = row;
    args->pRecord = GetRecordAt(row);
    args->pColumn = GetColumn(column);
    args->pItem =
        args->pRecord && args->pColumn ? args->pRecord->GetItem(args->pColumn->GetItemIndex()) : nullptr;
}

void CReportControl::cellMetrics(const CReportDrawArgs& args, CReportItemMetrics* metrics) const
{
    metrics->strText = args.pItem ? args.pItem->GetCaption() : QString();
    metrics->clrBackground = QColor();
    metrics->clrForeground = QColor();
    metrics->nAlignment = args.pColumn ? args.pColumn->GetAlignment() : (Qt::AlignLeft | Qt::AlignVCenter);
    if (args.pRecord)
        args.pRecord->GetItemMetrics(&args, metrics);
    if (args.pItem) {
        const QColor own = args.pItem->GetBackgroundColor();
        if (own.isValid())
            metrics->clrBackground = own;
    }
}

void CReportControl::GetCellMetrics(int row, int column, CReportItemMetrics* metrics) const
{
    CReportDrawArgs args;
    fillArgs(row, column, &args);
    cellMetrics(args, metrics);
    if (args.pItem)
        args.pItem->OnDrawCaption(&args, metrics);
}

void CReportControl::layoutColumns()
{
    if (!m_bAutoColumnSizing)
        return;
    std::vector<keld::ColumnWidth> specs;
    specs.reserve(m_columns.size());
    for (const CReportColumn* c : m_columns)
        specs.push_back({c->GetWidth(), c->IsAutoSize(), c->IsVisible()});
    const std::vector<int> widths = keld::ShareWidths(specs, viewport()->width());
    for (size_t i = 0; i < widths.size(); ++i)
        if (specs[i].visible && horizontalHeader()->sectionSize(static_cast<int>(i)) != widths[i])
            horizontalHeader()->resizeSection(static_cast<int>(i), widths[i]);
}

void CReportControl::updateRowHeight()
{
    verticalHeader()->setDefaultSectionSize(keld::RowHeightFor(fontMetrics().height(), m_nMinRowHeight));
}

bool CReportControl::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize)
        layoutColumns();
    return QTableView::viewportEvent(event);
}

void CReportControl::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateRowHeight();
        horizontalHeader()->updateGeometry();
    }
}

namespace keld {

void SetupReport(CReportControl* report, const ReportLook& look)
{
    report->SetVerticalGridLines(true);
    report->SetGridColor(look.gridColor);
    report->SetHeaderAlignedLikeColumns(look.headerAlignedLikeColumns);
    report->SetAutoColumnSizing(false);
    report->SetAutoColumnSizing(true);
    report->SetMinimumRowHeight(look.minRowHeight);
    report->SetColumnsDraggable(false);
    report->setSelectionBehavior(QAbstractItemView::SelectRows);
    report->setSelectionMode(QAbstractItemView::SingleSelection);
    report->setEditTriggers(QAbstractItemView::NoEditTriggers);
    report->setTabKeyNavigation(false);
}

} // namespace keld
