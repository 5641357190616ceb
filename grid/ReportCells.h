#pragma once
// The cells of every list: texts, amounts with thousands separators, order states as words, dates
// in a chosen format and the running row number.
#include "grid/ReportItem.h"

namespace keld {
// The word shown for an order state code: 0-2 "접수", 3-4 "배차", 5 "운행", 6 "종료", every other
// code (above 7 or negative) "취소".
QString OrderStateText(int code);
} // namespace keld

class CItemText : public CReportItemText
{
public:
    CItemText() = default;
    explicit CItemText(const QString& text) : CReportItemText(text) {}
};

// An integer shown with thousands separators; sorts by value.
class CItemNumber : public CReportItemNumber
{
public:
    explicit CItemNumber(int value = 0) : CReportItemNumber(value) {}
    QString GetCaption() const override;
};

// An order state code shown as its word; sorts by code.
class CItemState : public CReportItemNumber
{
public:
    explicit CItemState(int code = 0);
};

// A date shown through a strftime format ("%Y-%m-%d", "%m-%d %H:%M", ...); an empty format shows
// keld::kDefaultDateFormat. Sorts by date and time.
class CItemDate : public CReportItemDateTime
{
public:
    CItemDate() : CReportItemDateTime(keld::CurrentDate(), {}) {}
    CItemDate(keld::DateValue value, const QString& format) : CReportItemDateTime(value, format) {}
};

// The position of its row on screen, counted from 1, worked out on every paint so it reads
// 1, 2, 3 from the top after any sort. Holds no value; all index cells compare equal.
class CItemIndex : public CReportItem
{
public:
    CItemIndex();
    void OnDrawCaption(const CReportDrawArgs* args, CReportItemMetrics* metrics) override;
};
