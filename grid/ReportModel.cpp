/*
 * Turns a list of owned records into the sorted table a Qt view shows. Records collect in the
 * order of adding, and populate() or resort() copies that list into the shown rows and sorts the
 * copy, so the original order stays available to break ties. Cell queries go through fillArgs(),
 * which finds the record, column and item, and then cellMetrics(), which settles text and colours.
 * setSort() only stores the choice; rows move at the next populate() or resort(). Highlights are
 * kept per record as start times on one shared clock.
 */
#include "grid/ReportModel.h"

#include "grid/ReportCollation.h"
#include "grid/ReportColumn.h"
#include "grid/RowHighlight.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

CReportModel::CReportModel(CReportControl* control, QObject* parent)
    : QAbstractTableModel(parent), m_pControl(control)
{
}

CReportModel::~CReportModel()
{
    clear(false);
    for (CReportColumn* c : m_columns)
        delete c;
}

int CReportModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CReportModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns();
}

QVariant CReportModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::BackgroundRole:
    case Qt::TextAlignmentRole: {
        CReportDrawArgs args;
        fillArgs(index.row(), index.column(), &args);
        CReportItemMetrics metrics;
        cellMetrics(args, &metrics);
        // The painter is still null here, so the item only adjusts the metrics; text changed by an
        // override thus reaches the roles below.
        if (args.pItem)
            args.pItem->OnDrawCaption(&args, &metrics);
        // strText may point into the buffer inside metrics (SetNumberText), which ends with this
        // call, so the characters are copied.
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
    const CReportColumn* c = orientation == Qt::Horizontal ? column(section) : nullptr;
    if (!c)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return c->GetCaption();
    case Qt::TextAlignmentRole:
        return static_cast<int>(c->GetHeaderAlignment());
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

void CReportModel::addColumn(CReportColumn* c)
{
    const int at = columns();
    beginInsertColumns({}, at, at);
    m_columns.push_back(c);
    endInsertColumns();
}

CReportColumn* CReportModel::column(int index) const
{
    return index >= 0 && index < columns() ? m_columns[static_cast<size_t>(index)] : nullptr;
}

CReportRecord* CReportModel::recordAt(int row) const
{
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(row)] : nullptr;
}

void CReportModel::setSort(int c, bool ascending)
{
    // A position without a column becomes -1, the order of adding.
    m_nSortColumn = column(c) ? c : -1;
    m_bSortAscending = ascending;
}

int CReportModel::sortItem() const
{
    const CReportColumn* c = column(m_nSortColumn);
    return c ? c->GetItemIndex() : -1;
}

void CReportModel::fillArgs(int row, int c, CReportDrawArgs* args) const
{
    args->pControl = m_pControl;
    args->nRow = row;
    args->pRecord = recordAt(row);
    args->pColumn = column(c);
    // The column's item index, not its position, picks the item; without a record or column the
    // item is null, which cellMetrics() accepts.
    args->pItem =
        args->pRecord && args->pColumn ? args->pRecord->GetItem(args->pColumn->GetItemIndex()) : nullptr;
}

void CReportModel::cellMetrics(const CReportDrawArgs& args, CReportItemMetrics* metrics) const
{
    metrics->strText = args.pItem ? args.pItem->GetCaption() : QString();
    metrics->clrBackground = QColor();
    metrics->clrForeground = QColor();
    metrics->nAlignment = args.pColumn ? args.pColumn->GetAlignment() : (Qt::AlignLeft | Qt::AlignVCenter);
    if (args.pRecord)
        args.pRecord->GetItemMetrics(&args, metrics);
    // Applied after the record's colouring so that the item's own colour wins.
    if (args.pItem) {
        const QColor own = args.pItem->GetBackgroundColor();
        if (own.isValid())
            metrics->clrBackground = own;
    }
}

void CReportModel::order(std::vector<CReportRecord*>& rows) const
{
    const int item = sortItem();
    const bool ascending = m_bSortAscending;
    if (item < 0 || rows.size() < 2)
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
        const CReportItem* cell = rows[i]->GetItem(item);
        entries[i] = {cell, rows[i]};
        // A missing item counts as kCustom, so the number and text branches, which need one other
        // kind throughout, never meet a null item.
        const CReportItem::SortKind k = cell ? cell->GetSortKind() : CReportItem::kCustom;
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
        // Descending swaps the arguments instead of reversing the result, which would also reverse
        // ties. Keys 5, 7, 5 of records A, B, C give A, C, B ascending and B, A, C descending.
        if (ascending)
            std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return less(a, b); });
        else
            std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return less(b, a); });
        // entries still holds every record, so rows can be overwritten in place: order 2, 0, 1
        // puts the third record first.
        for (size_t i = 0; i < n; ++i)
            rows[i] = entries[order[i]].record;
    };
    if (uniform && kind == CReportItem::kNumber) {
        std::vector<double> keys(n);
        for (size_t i = 0; i < n; ++i) {
            const double v = entries[i].item->GetSortNumber();
            // NaN compares false with everything, which breaks the consistent ordering stable_sort
            // requires; as minus infinity such values come first when ascending.
            keys[i] = std::isnan(v) ? -std::numeric_limits<double>::infinity() : v;
        }
        sortBy([&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    } else if (uniform && kind == CReportItem::kText) {
        // Collation keys once per row instead of collating every compared pair.
        std::vector<keld::ReportTextSortKey> keys;
        keys.reserve(n);
        for (size_t i = 0; i < n; ++i)
            keys.push_back(keld::ReportTextSortKey(entries[i].item->GetCaption()));
        sortBy([&](uint32_t a, uint32_t b) { return keys[a].compare(keys[b]) < 0; });
    } else {
        const CReportControl* control = m_pControl;
        sortBy([&](uint32_t a, uint32_t b) {
            const CReportItem* ia = entries[a].item;
            const CReportItem* ib = entries[b].item;
            // Two missing items compare as equal, so they keep the order of adding; descending
            // puts them last.
            if (!ia || !ib)
                return !ia && ib; // rows without the item first
            return ia->Compare(ib, control) < 0;
        });
    }
}

void CReportModel::populate()
{
    beginResetModel();
    m_rows = m_records;
    order(m_rows);
    endResetModel();
}

void CReportModel::resort()
{
    const QModelIndexList persistent = persistentIndexList();
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::unordered_map<const CReportRecord*, int> wanted;
    // Indexes in the same row share one entry; -1 stands until the record's new row is found
    // below.
    for (const QModelIndex& i : persistent)
        wanted.emplace(m_rows[static_cast<size_t>(i.row())], -1);
    // Always from the order of adding, so ties keep it whatever the previous sort was.
    std::vector<CReportRecord*> rows = m_records;
    order(rows);
    // After the swap rows holds the previous order, which the old row numbers in persistent still
    // refer to.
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

void CReportModel::highlight(const CReportRecord* record, qint64 ageMs)
{
    // Started once only, since a restart would falsify the start times already stored.
    if (!m_clock.isValid())
        m_clock.start();
    // With the clock at 10000 and an age of 1500 the start is 8500, so at 12000 the highlight is
    // 3500 ms old. A repeated call replaces the earlier start.
    m_highlights[record] = m_clock.elapsed() - ageMs;
}

double CReportModel::highlightStrength(const CReportRecord* record) const
{
    if (m_highlights.empty())
        return 0;
    const auto it = m_highlights.find(record);
    return it == m_highlights.end() ? 0 : keld::HighlightStrength(m_clock.elapsed() - it->second);
}

bool CReportModel::pruneHighlights()
{
    const qint64 now = m_clock.isValid() ? m_clock.elapsed() : 0;
    // An age of exactly kHighlightMs (5000) already counts as faded out.
    std::erase_if(m_highlights, [now](const auto& h) { return now - h.second >= keld::kHighlightMs; });
    return !m_highlights.empty();
}

void CReportModel::clear(bool notify)
{
    if (notify)
        beginResetModel();
    // Highlights are keyed by record address, and the pool may give a freed address to a new
    // record, which would then inherit an old highlight.
    m_highlights.clear();
    m_rows.clear();
    for (CReportRecord* r : m_records)
        delete r;
    m_records.clear();
    if (notify)
        endResetModel();
}
