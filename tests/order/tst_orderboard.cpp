// The live order board: the periodic refresh of today's orders against the reference database,
// with the database itself changing an order's state between two refreshes as the dispatch
// centre would; the refresh skipped while a box, a modal window or a picker is open; a database
// that goes away and comes back; the setting that switches it all off.
#include "base/Notification.h"
#include "base/Settings.h"
#include "grid/ReportControl.h"
#include "order/CChildOrder.h"
#include "order/CRecordOrder.h"
#include "order/OrderTemplate.h"
#include "support/PaneFixture.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

using namespace keld;
using namespace keld::order;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

// Enough orders of today, all received, that the list scrolls.
const QString kMoreOrders = uR"SQL(
INSERT INTO keld.orders (partner_id, phone, departure, destination, pos_x, pos_y, call_no, call_count,
                         memo, transmission, driver_sex, state, amount, driver_no, ordered_at)
SELECT 1001, '0518081234', '보드 출발지 ' || i, '보드 도착지', 4059200, 2157700, 1, 1, '', 0, 0, 0, 0, 0,
       greatest(date_trunc('day', now()), now() - make_interval(secs => i))
  FROM generate_series(1, 40) AS i
)SQL"_s;

// A pane of the same window, waiting on a blocking call for as long as the work runs.
class WaitingPane : public SectionPane
{
public:
    using SectionPane::SectionPane;
    void OnSearch() override {}
    void WhileWaiting(const std::function<void()>& work)
    {
        const Waiting waiting(*this);
        work();
    }
};

} // namespace

class TestOrderBoard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void changedStateLightsRowKeepsPlaceAndNotifiesOnce();
    void stripCountsTodayByState();
    void noRefreshWhileSomethingIsOpen_data();
    void noRefreshWhileSomethingIsOpen();
    void stoppedDatabaseShowsOneDiagnostic();
    void settingSetsPeriodOrSwitchesOff_data();
    void settingSetsPeriodOrSwitchesOff();

private:
    void makePane();
    int rowOf(int orderNo) const;
    int orderAt(int row) const
    {
        return static_cast<const CRecordOrder*>(m_pane->m_wndReport->GetRecordAt(row))->m_nOrderNo;
    }
    QString stripText() const
    {
        return m_pane->findChild<QLabel*>(ControlName(CChildOrder::kCountStripId))->text();
    }
    void setState(int orderNo, int state) const
    {
        RefDb::Psql(u"UPDATE keld.orders SET state = %1 WHERE order_no = %2"_s.arg(state).arg(orderNo));
    }

    std::unique_ptr<PaneFixture> m_fixture;
    CChildOrder* m_pane = nullptr;
    QList<Notification> m_notes;
    NotificationHandler m_previousNotes;
};

void TestOrderBoard::init()
{
    m_fixture = std::make_unique<PaneFixture>();
    RefDb::Psql(kMoreOrders);
    // Ticks come from the tests alone.
    SetSettingValue(QString::fromLatin1(kOrderRefreshSecondsKey), 3600);
    m_notes.clear();
    m_previousNotes = SetNotificationHandler([this](const Notification& n) { m_notes.append(n); });
    makePane();
    QVERIFY(m_fixture->Show());
}

void TestOrderBoard::cleanup()
{
    m_pane = nullptr;
    m_fixture.reset();
    SetNotificationHandler(std::move(m_previousNotes));
}

void TestOrderBoard::makePane()
{
    delete m_pane;
    m_pane = new CChildOrder(&m_fixture->host);
    m_pane->setGeometry(2, 2, 1096, 546);
    m_pane->show();
}

int TestOrderBoard::rowOf(int orderNo) const
{
    for (int row = 0; row < m_pane->m_wndReport->GetRowCount(); ++row)
        if (orderAt(row) == orderNo)
            return row;
    return -1;
}

void TestOrderBoard::changedStateLightsRowKeepsPlaceAndNotifiesOnce()
{
    CReportControl* report = m_pane->m_wndReport;
    m_pane->OnSearch();
    QVERIFY(report->GetRowCount() > 40);
    QScrollBar* scroll = report->verticalScrollBar();
    QTRY_VERIFY(scroll->maximum() > 10);

    // The clerk has scrolled down and selected an order further down; another order, still
    // received, is dispatched by the centre while the window is in the background.
    scroll->setValue(8);
    const int selectedOrder = orderAt(14);
    report->SelectRow(14);
    scroll->setValue(8);
    const int changedOrder = orderAt(10);
    const QString departure = report->GetRecordAt(10)->GetItem(4)->GetCaption();
    QCOMPARE(static_cast<const CRecordOrder*>(report->GetRecordAt(10))->m_nState, 0);
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(!m_fixture->host.isActiveWindow());

    setState(changedOrder, 3);
    m_pane->OnBoardTick();
    QVERIFY(m_fixture->messages.messages().isEmpty());
    QCOMPARE(m_notes.size(), 1);
    QCOMPARE(m_notes[0].title, u"오더 배차"_s);
    QVERIFY2(m_notes[0].text.contains(departure), qPrintable(m_notes[0].text));
    QVERIFY(m_notes[0].text.contains(QString::number(changedOrder)));
    QCOMPARE(orderAt(report->GetFirstSelectedRow()), selectedOrder);
    QCOMPARE(scroll->value(), 8);
    QCOMPARE(report->GetHighlight(rowOf(changedOrder)), 1.0);
    for (int row = 0; row < report->GetRowCount(); ++row)
        if (orderAt(row) != changedOrder)
            QCOMPARE(report->GetHighlight(row), 0.0);

    // An order placed meanwhile lands on top: the selection follows its order, one row lower.
    // Nothing new otherwise: no second notification, and the row stays lit until it fades.
    RefDb::Psql(
        u"INSERT INTO keld.orders (partner_id, phone, departure, destination, pos_x, pos_y, "
        "call_no, call_count, memo, transmission, driver_sex, state, amount, driver_no, ordered_at) "
        "VALUES (1001, '0518081234', '새 오더', '보드 도착지', 4059200, 2157700, 1, 1, '', 0, 0, 0, 0, "
        "0, now())"_s);
    m_pane->OnBoardTick();
    QCOMPARE(report->GetFirstSelectedRow(), 15);
    QCOMPARE(orderAt(report->GetFirstSelectedRow()), selectedOrder);
    QCOMPARE(m_notes.size(), 1);
    QVERIFY(report->GetHighlight(rowOf(changedOrder)) > 0);

    // Dispatched to under way is no end of the road: lit, not told. Completed while the clerk
    // looks at the window: lit, not told either.
    setState(changedOrder, 5);
    m_pane->OnBoardTick();
    QCOMPARE(m_notes.size(), 1);
    const int doneOrder = orderAt(12);
    m_fixture->host.activateWindow();
    QTRY_VERIFY(m_fixture->host.isActiveWindow());
    setState(doneOrder, 6);
    m_pane->OnBoardTick();
    QCOMPARE(m_notes.size(), 1);
    QCOMPARE(report->GetHighlight(rowOf(doneOrder)), 1.0);
    QTRY_COMPARE_WITH_TIMEOUT(report->GetHighlight(rowOf(doneOrder)), 0.0, 8000);
}

void TestOrderBoard::stripCountsTodayByState()
{
    const QString counts =
        RefDb::Psql(u"SELECT string_agg(n::text, ',' ORDER BY g) FROM (SELECT g, count(o.order_no) AS n "
                    "FROM generate_series(0, 3) g LEFT JOIN keld.orders o ON o.partner_id = 1001 "
                    "AND o.ordered_at >= current_date AND o.ordered_at < current_date + 1 "
                    "AND g = CASE WHEN o.state BETWEEN 0 AND 2 THEN 0 WHEN o.state BETWEEN 3 AND 5 THEN 1 "
                    "WHEN o.state = 6 THEN 2 ELSE 3 END GROUP BY g) c"_s);
    const QStringList n = counts.split(u',');
    QCOMPARE(n.size(), 4);
    m_pane->OnSearch();
    QCOMPARE(stripText(), u"접수 %1   배차 %2   완료 %3   취소 %4"_s.arg(n[0], n[1], n[2], n[3]));

    // Completed orders left out by the filter are not counted as none.
    Control<QCheckBox>(m_pane, kChkDone)->setChecked(false);
    m_pane->OnSearch();
    QCOMPARE(stripText(), u"접수 %1   배차 %2   완료 -   취소 %4"_s.arg(n[0], n[1], n[3]));
    // The strip sits in the band above the list and covers none of the pane's controls.
    const QRect strip = m_pane->findChild<QLabel*>(ControlName(CChildOrder::kCountStripId))->geometry();
    QVERIFY(strip.bottom() < m_pane->m_wndReport->geometry().top());
    for (const QWidget* w : m_pane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible() && !w->isWindow() && w->objectName() != ControlName(CChildOrder::kCountStripId))
            QVERIFY2(!w->geometry().intersects(strip), qPrintable(w->objectName()));
}

void TestOrderBoard::noRefreshWhileSomethingIsOpen_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<bool>("refreshes");
    QTest::newRow("message box") << u"box"_s << false;
    QTest::newRow("modal window") << u"modal"_s << false;
    QTest::newRow("address picker") << u"picker"_s << false;
    QTest::newRow("another pane waits for the database") << u"waiting pane"_s << false;
    QTest::newRow("the pane's own window runs modally") << u"host"_s << true;
}

void TestOrderBoard::noRefreshWhileSomethingIsOpen()
{
    QFETCH(QString, open);
    QFETCH(bool, refreshes);
    QSignalSpy resets(m_pane->m_wndReport->model(), &QAbstractItemModel::modelReset);
    int resetsWhileOpen = -1;
    if (open == u"box") {
        const MessageHandler recorder = SetMessageHandler([&](const Message&) {
            m_pane->OnBoardTick(); // the timer fires inside the box's event loop
            resetsWhileOpen = int(resets.size());
            return MessageAnswer::Ok;
        });
        AppNotice(u"열린 상자"_s);
        SetMessageHandler(recorder);
    } else if (open == u"modal") {
        QDialog dialog(&m_fixture->host);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
        m_pane->OnBoardTick();
        resetsWhileOpen = int(resets.size());
    } else if (open == u"host") {
        m_fixture->host.hide();
        m_fixture->host.setWindowModality(Qt::ApplicationModal);
        QVERIFY(m_fixture->Show());
        QTRY_VERIFY(QApplication::activeModalWidget() == &m_fixture->host);
        m_pane->OnBoardTick();
        resetsWhileOpen = int(resets.size());
    } else if (open == u"waiting pane") {
        WaitingPane other(&m_fixture->host);
        other.WhileWaiting([&] {
            m_pane->OnBoardTick(); // the timer fires inside the other pane's call
            resetsWhileOpen = int(resets.size());
        });
    } else {
        m_pane->m_wndPicker.show();
        m_pane->OnBoardTick();
        resetsWhileOpen = int(resets.size());
        m_pane->m_wndPicker.hide();
    }
    QCOMPARE(resetsWhileOpen > 0, refreshes);
    m_pane->OnBoardTick(); // the next tick refreshes
    QVERIFY(resets.size() > 0);
    QVERIFY(m_pane->m_wndReport->GetRowCount() > 40);
}

void TestOrderBoard::stoppedDatabaseShowsOneDiagnostic()
{
    m_pane->OnSearch();
    const int rows = m_pane->m_wndReport->GetRowCount();
    QVERIFY(rows > 40);
    const RefDb::ServerGuard serverBack;
    RefDb::Stop();
    m_pane->OnBoardTick();
    m_pane->OnBoardTick();
    m_pane->OnBoardTick();
    QCOMPARE(m_fixture->messages.messages().size(), 1);
    QCOMPARE(m_fixture->messages.messages().first().caption, u"진단 정보"_s);
    QCOMPARE(stripText(), u"접수 -   배차 -   완료 -   취소 -"_s);
    // The orders shown before stay, and the line under them says they are not fresh.
    QCOMPARE(m_pane->m_wndReport->GetRowCount(), rows);
    QCOMPARE(m_pane->ListNotice(), u"조회하지 못했습니다. 위 목록은 앞서 조회한 결과입니다."_s);

    RefDb::Start();
    // The first call after a restart may meet a connection the server dropped: one more tick.
    for (int tick = 0; tick < 3 && stripText().contains(u'-'); ++tick)
        m_pane->OnBoardTick();
    QCOMPARE(m_pane->m_wndReport->GetRowCount(), rows);
    QCOMPARE(m_fixture->messages.messages().size(), 1);
    QVERIFY(!stripText().contains(u'-'));
    QCOMPARE(m_pane->ListNotice(), QString());

    // The good refresh has cleared the failure: the next one is shown again.
    RefDb::Stop();
    m_pane->OnBoardTick();
    RefDb::Start();
    QCOMPARE(m_fixture->messages.messages().size(), 2);
}

void TestOrderBoard::settingSetsPeriodOrSwitchesOff_data()
{
    QTest::addColumn<QVariant>("setting"); // invalid: not set
    QTest::addColumn<int>("periodMs");     // 0: the board is off
    QTest::newRow("not set: 30 s") << QVariant() << 30000;
    QTest::newRow("15 s") << QVariant(u"15"_s) << 15000;
    QTest::newRow("0: off") << QVariant(u"0"_s) << 0;
    QTest::newRow("negative: off") << QVariant(u"-5"_s) << 0;
    QTest::newRow("not a number: 30 s") << QVariant(u"soon"_s) << 30000;
}

void TestOrderBoard::settingSetsPeriodOrSwitchesOff()
{
    QFETCH(QVariant, setting);
    QFETCH(int, periodMs);
    if (setting.isValid())
        SetSettingValue(QString::fromLatin1(kOrderRefreshSecondsKey), setting);
    else
        RemoveSetting(QString::fromLatin1(kOrderRefreshSecondsKey));
    makePane();
    QCOMPARE(m_pane->BoardTimer().isActive(), periodMs > 0);
    if (periodMs > 0) {
        QCOMPARE(m_pane->BoardTimer().interval(), periodMs);
        return;
    }
    QVERIFY(!m_pane->findChild<QLabel*>(ControlName(CChildOrder::kCountStripId)));
    // Off, a state change is neither lit nor told.
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(!m_fixture->host.isActiveWindow());
    m_pane->OnSearch();
    const int order = orderAt(0);
    setState(order, 7);
    m_pane->OnSearch();
    QCOMPARE(m_pane->m_wndReport->GetHighlight(rowOf(order)), 0.0);
    QVERIFY(m_notes.isEmpty());
}

QTEST_MAIN(TestOrderBoard)
#include "tst_orderboard.moc"
