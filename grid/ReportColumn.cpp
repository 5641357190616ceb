/*
 * Holds a column's settings; the setters take just the horizontal part of an alignment and centre
 * vertically.
 */
#include "grid/ReportColumn.h"

CReportColumn::CReportColumn(int itemIndex, const QString& caption, int width, bool autoSize, bool sortable,
                             bool visible)
    : m_nItemIndex(itemIndex), m_strCaption(caption), m_nWidth(width), m_bAutoSize(autoSize),
      m_bSortable(sortable), m_bVisible(visible)
{
}

void CReportColumn::SetAlignment(Qt::Alignment horizontal)
{
    // The mask drops vertical flags: AlignRight | AlignTop becomes AlignRight | AlignVCenter.
    m_nAlignment = (horizontal & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
}

void CReportColumn::SetHeaderAlignment(Qt::Alignment horizontal)
{
    m_nHeaderAlignment = (horizontal & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
}
