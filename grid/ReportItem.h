#pragma once
// Records and items of the report control. A record owns its items (deleted with it); the control
// owns its records. Items never change after construction, so an item may format its caption the
// first time it is asked for it and keep it.
#include "grid/DateText.h"
#include "grid/ReportPool.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <Qt>
#include <vector>

class QPainter;
class CReportControl;
class CReportColumn;
class CReportRecord;
class CReportItem;

// What the control is drawing: the cell and the row's position among the shown rows.
struct CReportDrawArgs
{
    QPainter* pPainter = nullptr; // null when the text is only being computed
    QRect rcItem;                 // the cell's rectangle
    CReportControl* pControl = nullptr;
    CReportRecord* pRecord = nullptr;
    CReportItem* pItem = nullptr;
    CReportColumn* pColumn = nullptr;
    int nRow = -1; // position among the rows as they are shown, from 0
    bool bSelected = false;
};

// How a cell is drawn. The control fills it from the item, lets the record and then the item's
// own colour change it, and the item's OnDrawCaption draws the text.
struct CReportItemMetrics
{
    QString strText;
    QColor clrBackground; // invalid: the control's background
    QColor clrForeground; // invalid: the control's text colour
    Qt::Alignment nAlignment = Qt::AlignLeft | Qt::AlignVCenter;

    // Sets strText to the decimal text of number without allocating (it points into this object).
    void SetNumberText(int number);

private:
    char16_t m_szNumber[12] = {};
};

class CReportItem
{
public:
    CReportItem() = default;
    virtual ~CReportItem() = default;
    CReportItem(const CReportItem&) = delete;
    CReportItem& operator=(const CReportItem&) = delete;

    // The text shown in the cell.
    virtual QString GetCaption() const { return m_strCaption; }
    void SetCaption(const QString& caption) { m_strCaption = caption; }

    // The cell's own background; it wins over the record's colouring. Invalid: none.
    void SetBackgroundColor(const QColor& color);
    QColor GetBackgroundColor() const;

    // Order against the item of another record in the same column: negative, 0 or positive.
    // The default compares captions with the lists' text comparison (keld::CompareReportText).
    virtual int Compare(const CReportItem* other, const CReportControl* control) const;

    // How the control may sort a column of these items without calling Compare for every pair:
    // kText, by caption under the control's text comparison (what the default Compare does);
    // kNumber, by GetSortNumber(); kCustom, only through Compare. A class that overrides Compare
    // returns kCustom unless its order is one of the other two.
    enum SortKind
    {
        kCustom,
        kText,
        kNumber
    };
    virtual SortKind GetSortKind() const { return kText; }
    virtual double GetSortNumber() const { return 0; }

    // Whether every caption of the item's kind has the same form (a date in a format), so a column
    // of them is kept wide enough to show it whole rather than cut.
    virtual bool HasFixedForm() const { return false; }

    // Draws metrics->strText in args->rcItem when args carries a painter; a text wider than the
    // cell ends in an ellipsis. Overrides may change
    // the metrics first and then call this.
    virtual void OnDrawCaption(const CReportDrawArgs* args, CReportItemMetrics* metrics);

    static void* operator new(std::size_t size) { return keld::detail::PoolAllocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { keld::detail::PoolFree(p, size); }

protected:
    mutable QString m_strCaption;

private:
    QRgb m_clrBackground = 0; // alpha 0: no colour of its own
};

// A text cell: its caption is the text.
class CReportItemText : public CReportItem
{
public:
    explicit CReportItemText(const QString& text = {}) { m_strCaption = text; }
};

// A number cell: sorts by value; without a caption it shows the value in plain decimal.
class CReportItemNumber : public CReportItem
{
public:
    explicit CReportItemNumber(double value = 0) : m_dValue(value) {}
    double GetValue() const { return m_dValue; }
    QString GetCaption() const override;
    int Compare(const CReportItem* other, const CReportControl* control) const override;
    SortKind GetSortKind() const override { return kNumber; }
    double GetSortNumber() const override { return m_dValue; }

protected:
    double m_dValue;
};

// A date cell: sorts by date and time; without a caption it shows the date through its format
// (strftime; empty selects keld::kDefaultDateFormat).
class CReportItemDateTime : public CReportItem
{
public:
    CReportItemDateTime(keld::DateValue value, const QString& format) : m_value(value), m_strFormat(format) {}
    keld::DateValue GetValue() const { return m_value; }
    QString GetFormatString() const { return m_strFormat; }
    QString GetCaption() const override;
    int Compare(const CReportItem* other, const CReportControl* control) const override;
    SortKind GetSortKind() const override { return kNumber; }
    double GetSortNumber() const override; // invalid dates before every valid one
    bool HasFixedForm() const override { return true; }

private:
    keld::DateValue m_value;
    QString m_strFormat;
};

class CReportRecord
{
public:
    CReportRecord() = default;
    virtual ~CReportRecord();
    CReportRecord(const CReportRecord&) = delete;
    CReportRecord& operator=(const CReportRecord&) = delete;

    // Appends an item; the record owns it from now on. Returns it.
    CReportItem* AddItem(CReportItem* item);
    // Room for count items, so adding them allocates once.
    void ReserveItems(int count);
    CReportItem* GetItem(int index) const;
    int GetItemCount() const { return static_cast<int>(m_items.size()); }

    // Called for every cell of the record that is drawn, before the item's own colour applies.
    virtual void GetItemMetrics(const CReportDrawArgs* args, CReportItemMetrics* metrics);

    static void* operator new(std::size_t size) { return keld::detail::PoolAllocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { keld::detail::PoolFree(p, size); }

private:
    std::vector<CReportItem*> m_items;
};
