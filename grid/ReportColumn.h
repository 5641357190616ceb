#pragma once
// A column of a report control: which item of each record it shows, its caption, width, alignment
// and whether it sizes itself, sorts and shows.
#include <QString>
#include <Qt>

class CReportColumn
{
public:
    // itemIndex: which item of each record the column shows.
    CReportColumn(int itemIndex, const QString& caption, int width, bool autoSize = true,
                  bool sortable = true, bool visible = true);

    int GetItemIndex() const { return m_nItemIndex; }
    QString GetCaption() const { return m_strCaption; }
    int GetWidth() const { return m_nWidth; }
    bool IsAutoSize() const { return m_bAutoSize; }
    bool IsSortable() const { return m_bSortable; }
    bool IsVisible() const { return m_bVisible; }
    Qt::Alignment GetAlignment() const { return m_nAlignment; }
    Qt::Alignment GetHeaderAlignment() const { return m_nHeaderAlignment; }

    // Set these before the column is added to a control.
    void SetAlignment(Qt::Alignment horizontal);
    void SetHeaderAlignment(Qt::Alignment horizontal);
    void SetSortable(bool sortable) { m_bSortable = sortable; }

private:
    friend class CReportControl;
    int m_nItemIndex;
    QString m_strCaption;
    int m_nWidth;
    bool m_bAutoSize;
    bool m_bSortable;
    bool m_bVisible;
    Qt::Alignment m_nAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment m_nHeaderAlignment = Qt::AlignLeft | Qt::AlignVCenter;
};
