#pragma once
// A section pane built around one list, as every list pane of the program is: report 1011 set up
// the way every list looks, search button 1010 (flat, magnifier 142) that reloads it, and, when
// the template has them, a date range of two pickers (1008 the first day, 1009 the last) that both
// start at today; F9 presses the search button. The report keeps to the pane's list rectangle on every
// resize, and the pane has the program's colours. A load that fails keeps the rows the list showed
// and says so on a line above them; the next load that succeeds takes the line away. A date range
// whose first day comes after its last is turned round before it is sent, and shows so.
#include "grid/ReportSetup.h"
#include "grid/RowLoad.h"
#include "ui/SectionPane.h"
#include "ui/WaitCursor.h"

#include <functional>
#include <vector>

class CReportControl;
class QDateEdit;
class QLabel;

namespace keld {

class KitButton;
struct ControlSpec;

class ListPane : public SectionPane
{
    Q_OBJECT
public:
    static constexpr int kFromDateId = 1008;
    static constexpr int kToDateId = 1009;
    static constexpr int kSearchId = 1010;
    static constexpr int kReportId = 1011;

    CReportControl* m_wndReport = nullptr;
    KitButton* m_btnSearch = nullptr;
    QDateEdit* m_dtFrom = nullptr; // null when the pane has no date range
    QDateEdit* m_dtTo = nullptr;
    int m_bLayoutReady = 0; // set once the report has its columns

    // The first day of the date range; the list itself in a pane without one.
    QWidget* SearchField() const override;
    // The line above the list after a load that failed ("조회하지 못했습니다. …"); empty otherwise.
    QString ListNotice() const;
    // The search button: a list pane's main action is to load its list.
    QAbstractButton* MainAction() const override;

protected:
    using SectionPane::SectionPane;

    // The factory for BuildTemplate: the report for 1011, a kit button for any other custom control.
    static QWidget* MakeControl(const ControlSpec& spec, QWidget* parent);

    // Call once the template is built: finds the controls, gives the search button its look and
    // OnSearch, starts the pickers at today, sets the report up with these columns (populated
    // empty) and gives the pane its colours.
    void SetUpList(const std::vector<ReportColumnSpec>& columns, const ReportLook& look = {});

    // Where the report goes for a client size: at y 80, over the full width and the remaining height.
    virtual QRect ListRect(const QSize& client) const;

    // The signed-in shop's group and number: the first two arguments of every shop procedure.
    void AddShop(CDbQuery& query) const;
    // The date range as the list procedures take it: the first day and the day after the last
    // day, the time of day dropped. A first day after the last is sent as it is. For a pane whose
    // template has the two pickers.
    void AddDateRange(CDbQuery& query) const;

    // Loads the list through LoadRows with the wait cursor showing, the pane waiting meanwhile, the
    // date range in order first. Returns the rows loaded.
    template <class Row, class Record>
    int LoadList(const QString& procedure, const std::function<void(CDbQuery&)>& addArguments)
    {
        OrderDateRange();
        bool complete = false;
        int loaded = 0;
        {
            WaitCursor wait;
            Waiting waiting(*this);
            loaded = LoadRows<Row, Record>(m_wndReport, procedure, addArguments, &complete);
        }
        ShowLoadResult(complete);
        return loaded;
    }
    // After a load: the line above the list says whether it failed (and so shows older rows).
    void ShowLoadResult(bool complete);
    // A first day after the last day swaps them in the pickers.
    void OrderDateRange();

    void resizeEvent(QResizeEvent* event) override;

private:
    void placeList();

    QLabel* m_listNotice = nullptr;
};

} // namespace keld
