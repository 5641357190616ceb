#include "ui/ListPane.h"

#include "db/OleDate.h"
#include "grid/ReportControl.h"
#include "res/Resources.h"
#include "session/Shop.h"
#include "ui/ButtonKeys.h"
#include "ui/DialogTemplate.h"
#include "ui/KitButton.h"
#include "ui/Theme.h"

#include <QDateEdit>

namespace keld {

namespace {
double startOfDay(const QDate& day)
{
    return DateTimeToOleDate(QDateTime(day, QTime(0, 0)));
}
} // namespace

QWidget* ListPane::MakeControl(const ControlSpec& spec, QWidget* parent)
{
    if (spec.id == kReportId)
        return new CReportControl(parent);
    auto* button = new KitButton(spec.caption, parent);
    button->setAutoDefault(false);
    return button;
}

void ListPane::SetUpList(const std::vector<ReportColumnSpec>& columns, const ReportLook& look)
{
    m_wndReport = Control<CReportControl>(this, kReportId);
    m_btnSearch = Control<KitButton>(this, kSearchId);
    m_dtFrom = Control<QDateEdit>(this, kFromDateId);
    m_dtTo = Control<QDateEdit>(this, kToDateId);

    m_btnSearch->SetFlatStyle(true);
    m_btnSearch->SetImage(ResourcePixmap(kImageRefresh));
    connect(m_btnSearch, &QPushButton::clicked, this, [this] { OnSearch(); });
    SetButtonKey(m_btnSearch, QKeySequence(Qt::Key_F9), QStringLiteral("조회"));
    for (QDateEdit* picker : {m_dtFrom, m_dtTo}) {
        if (picker) {
            picker->setDate(QDate::currentDate());
            theme::ApplyOrdinaryColours(picker);
        }
    }

    SetupReport(m_wndReport, look);
    AddReportColumns(m_wndReport, columns);
    m_wndReport->Populate();
    m_bLayoutReady = 1;

    theme::ApplyPaneColours(this);
    theme::ApplyOrdinaryColours(m_wndReport);
}

QWidget* ListPane::SearchField() const
{
    return m_dtFrom ? static_cast<QWidget*>(m_dtFrom) : m_wndReport;
}

QAbstractButton* ListPane::MainAction() const
{
    return m_btnSearch;
}

QRect ListPane::ListRect(const QSize& client) const
{
    return QRect(0, 80, client.width(), client.height() - 80);
}

void ListPane::AddShop(CDbQuery& query) const
{
    const Shop& shop = HostShop(this);
    query.AddInt(shop.nGroupId);
    query.AddInt(shop.nPartnerId);
}

void ListPane::AddDateRange(CDbQuery& query) const
{
    query.AddDate(startOfDay(m_dtFrom->date()));
    query.AddDate(startOfDay(m_dtTo->date().addDays(1)));
}

void ListPane::resizeEvent(QResizeEvent* event)
{
    SectionPane::resizeEvent(event);
    if (m_bLayoutReady) {
        m_wndReport->setGeometry(ListRect(size()));
        m_wndReport->update();
    }
}

} // namespace keld
