#pragma once
// Our report control: a grid of records that it owns, on Qt model/view. Records are added with
// AddRecord and appear with Populate (one model reset, however many rows); ResetContent deletes
// them all. The view draws only the rows on screen and allocates nothing while painting.
//
// Sorting: by one column at a time (SetSortColumn, or a click on a sortable header), stable, so
// rows that compare equal keep the order in which they were added. Text compares with Korean
// collation.
#include "grid/ReportColumn.h"
#include "grid/ReportItem.h"

#include <QTableView>
#include <QTimer>

class CReportModel;
class CReportDelegate;

class CReportControl : public QTableView
{
    Q_OBJECT
public:
    explicit CReportControl(QWidget* parent = nullptr);
    ~CReportControl() override;

    // Columns, shown in the order added. The control owns them.
    CReportColumn* AddColumn(CReportColumn* column);
    int GetColumnCount() const;
    CReportColumn* GetColumn(int index) const;
    void SetColumnVisible(int index, bool visible);

    // Records. AddRecord takes ownership; the record is shown after the next Populate.
    CReportRecord* AddRecord(CReportRecord* record);
    // Shows every added record, sorted by the sort column when one is set. One model reset.
    void Populate();
    // Deletes every record and shows an empty grid.
    void ResetContent(bool bUpdateControl = true);
    int GetRecordCount() const;                // added so far
    int GetRowCount() const;                   // shown
    CReportRecord* GetRecordAt(int row) const; // in shown order, null outside

    // Sort column: an index into the columns, or -1 for the order of adding.
    void SetSortColumn(int column, bool ascending = true);
    int GetSortColumn() const;
    bool IsSortAscending() const;
    // The text comparison of text items (Korean collation).
    int CompareText(const QString& a, const QString& b) const;

    // Selection (one row at a time).
    int GetFirstSelectedRow() const; // -1 when none
    CReportRecord* GetFirstSelectedRecord() const;
    int GetSelectedCount() const;
    void SelectRow(int row);
    void ClearSelectedRows();

    // Marks a shown record as just changed: its row is drawn highlighted, fading out within a few
    // seconds (ageMs of that time already gone). Highlights go with the records (ResetContent).
    void HighlightRecord(const CReportRecord* record, qint64 ageMs = 0);
    // The highlight's strength on a shown row, 1 just after the change, 0 when it has faded.
    double GetHighlight(int row) const;

    // Look.
    void SetVerticalGridLines(bool solid);
    void SetGridColor(const QColor& color);
    QColor GetGridColor() const { return m_clrGrid; }
    void SetMinimumRowHeight(int pixels);
    int GetMinimumRowHeight() const { return m_nMinRowHeight; }
    void SetAutoColumnSizing(bool on);
    bool IsAutoColumnSizing() const { return m_bAutoColumnSizing; }
    void SetColumnsDraggable(bool draggable);
    // Header captions aligned like their columns' text (applies to columns added afterwards).
    void SetHeaderAlignedLikeColumns(bool on) { m_bHeaderLikeColumns = on; }

    // The cell's text and colours exactly as drawn (painter left null); for the model and tests.
    void GetCellMetrics(int row, int column, CReportItemMetrics* metrics) const;
    // The whole text of a cell that shows it cut (ending in "…"), the tooltip of the cell; empty
    // for a cell whose text shows whole.
    QString GetCutText(int row, int column) const;

Q_SIGNALS:
    // A click on a row (not on the header or on empty space).
    void RowClicked(CReportRecord* record, int row, int column);

protected:
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutColumns();
    // The least width of a column of fixed-form texts (dates) as loaded; 0 for any other column.
    int fixedFormWidth(int column) const;
    void updateRowHeight();
    void sortNow();
    void onHeaderClicked(int section);
    void updateSortIndicator();
    void onFadeTick();

    CReportModel* m_pModel;
    CReportDelegate* m_pDelegate;
    bool m_bVerticalLines = true;
    QColor m_clrGrid{192, 192, 192};
    int m_nMinRowHeight = 20;
    bool m_bAutoColumnSizing = true;
    bool m_bHeaderLikeColumns = false;
    QTimer m_fadeTimer; // repaints while a highlight fades
};
