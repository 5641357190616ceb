#pragma once
// The model behind CReportControl (private to the kit): the columns, the records in the order they
// were added, the rows as shown and the sort that orders them. It owns columns and records, and
// works out every cell's text and colours for the view, the delegate and the tests alike.
#include "grid/ReportItem.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <unordered_map>
#include <vector>

class CReportColumn;
class CReportControl;

class CReportModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    // control: the view the model belongs to, handed to records and items in their draw arguments.
    CReportModel(CReportControl* control, QObject* parent);
    ~CReportModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void addColumn(CReportColumn* column);
    CReportColumn* column(int index) const;
    int columns() const { return static_cast<int>(m_columns.size()); }

    void add(CReportRecord* record) { m_records.push_back(record); }
    CReportRecord* recordAt(int row) const;
    // Shows every added record in the order of the sort column. One reset.
    void populate();
    void clear(bool notify);

    // Sort column: an index into the columns, or -1 for the order of adding.
    void setSort(int column, bool ascending);
    int sortColumn() const { return m_nSortColumn; }
    bool sortAscending() const { return m_bSortAscending; }
    // Re-sorts the shown rows in place of a reset, keeping the selection on its records.
    void resort();

    // The arguments and the metrics of one cell as drawn: the item's caption and the column's
    // alignment, then the record's colouring, then the item's own colour.
    void fillArgs(int row, int column, CReportDrawArgs* args) const;
    void cellMetrics(const CReportDrawArgs& args, CReportItemMetrics* metrics) const;

    // Highlights of records that have just changed, by the time each began on the model's clock.
    // Emptied with the records.
    void highlight(const CReportRecord* record, qint64 ageMs);
    double highlightStrength(const CReportRecord* record) const;
    // Forgets the highlights that have faded out; true while any is left.
    bool pruneHighlights();

    std::vector<CReportRecord*> m_records; // in the order added; owned
    std::vector<CReportRecord*> m_rows;    // as shown

private:
    int sortItem() const;
    void order(std::vector<CReportRecord*>& rows) const;

    CReportControl* m_pControl;
    std::vector<CReportColumn*> m_columns; // owned
    std::unordered_map<const CReportRecord*, qint64> m_highlights;
    QElapsedTimer m_clock;
    int m_nSortColumn = -1;
    bool m_bSortAscending = true;
};
