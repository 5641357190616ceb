#pragma once
// The model behind CReportControl (private to the kit): the records in the order they were added,
// which it owns, and the rows as shown.
#include <QAbstractTableModel>
#include <vector>

class CReportControl;
class CReportRecord;

class CReportModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CReportModel(CReportControl* control);
    ~CReportModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void addColumn();
    void add(CReportRecord* record) { m_records.push_back(record); }
    void populate(int sortItem, bool ascending);
    void clear(bool notify);
    // Re-sorts the shown rows in place of a reset, keeping the selection on its records.
    void resort(int sortItem, bool ascending);

    std::vector<CReportRecord*> m_records; // in the order added; owned
    std::vector<CReportRecord*> m_rows;    // as shown

private:
    void order(std::vector<CReportRecord*>& rows, int sortItem, bool ascending) const;
    CReportControl* m_pControl;
    int m_nColumns = 0;
};
