/*
 * Wires up the controls of a pane built around one report, lays the report out and adds the query
 * arguments that list procedures share. SetUpList has to run first, because loading and layout use
 * the pointers it fills. A search click calls OnSearch; LoadList then puts the dates in order and
 * hands its outcome to ShowLoadResult, which shows or hides the notice and has placeList divide
 * the room again. Resizes end in placeList too.
 */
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
#include <QLabel>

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

// A control the template lacks comes back null. The pickers may be missing, but 1010 and 1011 are
// used without a check and must be there.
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
    // Set only now, since a resize can arrive while m_wndReport is still null; until then
    // placeList does nothing.
    m_bLayoutReady = 1;

    theme::ApplyPaneColours(this);
    theme::ApplyOrdinaryColours(m_wndReport);

    m_listNotice = new QLabel(this);
    m_listNotice->setObjectName(QStringLiteral("listNotice"));
    m_listNotice->setTextFormat(Qt::PlainText);
    m_listNotice->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_listNotice->setMargin(4);
    m_listNotice->setAutoFillBackground(true);
    QPalette pal = m_listNotice->palette();
    pal.setColor(QPalette::Window, QColor(255, 244, 206));
    pal.setColor(QPalette::WindowText, QColor(122, 31, 0));
    m_listNotice->setPalette(pal);
    m_listNotice->hide();
}

QString ListPane::ListNotice() const
{
    // isHidden rather than isVisible, so a notice put up while the pane itself is hidden still
    // counts.
    return m_listNotice && !m_listNotice->isHidden() ? m_listNotice->text() : QString();
}

void ListPane::ShowLoadResult(bool complete)
{
    if (!m_listNotice)
        return;
    if (complete) {
        m_listNotice->hide();
    } else {
        // Rows still in the report come from an earlier load, so the text mentions them only when
        // there are some.
        m_listNotice->setText(m_wndReport->GetRowCount() > 0
                                  ? QStringLiteral("조회하지 못했습니다. 위 목록은 앞서 조회한 결과입니다.")
                                  : QStringLiteral("조회하지 못했습니다."));
        m_listNotice->show();
        m_listNotice->raise();
    }
    placeList();
}

void ListPane::OrderDateRange()
{
    if (m_dtFrom && m_dtTo && m_dtFrom->date() > m_dtTo->date()) {
        // With 9 May to 3 May, last keeps the 9th before the first picker takes the 3rd. Equal
        // days stay as they are.
        const QDate last = m_dtFrom->date();
        m_dtFrom->setDate(m_dtTo->date());
        m_dtTo->setDate(last);
    }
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

// 3 to 5 May goes out as 3 May 00:00 and 6 May 00:00; a single day still spans two midnights, not
// one moment.
void ListPane::AddDateRange(CDbQuery& query) const
{
    query.AddDate(startOfDay(m_dtFrom->date()));
    query.AddDate(startOfDay(m_dtTo->date().addDays(1)));
}

void ListPane::resizeEvent(QResizeEvent* event)
{
    SectionPane::resizeEvent(event);
    placeList();
}

void ListPane::placeList()
{
    if (!m_bLayoutReady)
        return;
    QRect list = ListRect(size());
    if (m_listNotice && !m_listNotice->isHidden()) {
        // Above the rows, where the clerk reads them; the list gives it the room.
        const int height = m_listNotice->sizeHint().height();
        m_listNotice->setGeometry(list.left(), list.top(), list.width(), height);
        // setTop leaves the bottom edge alone: in a client 600 high with a notice of 24, the
        // report shrinks from 520 to 496.
        list.setTop(list.top() + height);
    }
    m_wndReport->setGeometry(list);
    m_wndReport->update();
}

} // namespace keld
