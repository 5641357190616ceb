// The order history pane against the reference database: what it sends for a date range and a
// state, what it lists, and how it comes and goes with the order pane in the main window.
#include "app/CKELDDlg.h"
#include "grid/ReportControl.h"
#include "history/CChildList.h"
#include "history/HistoryTemplate.h"
#include "order/CChildOrder.h"
#include "order/CRecordOrder.h"
#include "order/OrderTemplate.h"
#include "support/PaneFixture.h"
#include "ui/KitButton.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <set>

using namespace keld;
using namespace keld::history;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

// Every call of the history procedure is recorded, with the text the server received, before the
// real procedure answers it.
const QString kHistorySpy = uR"SQL(
ALTER FUNCTION public.xf_partner_orderlistget_partnerweb(integer, integer, integer, integer, integer)
    RENAME TO xf_real_orderlist;
CREATE TABLE keld.test_history_calls (n serial, query text);
CREATE FUNCTION public.xf_Partner_OrderListGet_PartnerWeb(p_group integer, p_shop integer,
    p_from integer, p_to integer, p_choice integer)
RETURNS TABLE (order_no integer, state integer, amount integer, driver_no integer,
               departure text, destination text, ordered_at float8, ended_at float8)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = keld, public, pg_temp AS $f$
BEGIN
    INSERT INTO keld.test_history_calls (query) VALUES (current_query());
    RETURN QUERY SELECT * FROM public.xf_real_orderlist(p_group, p_shop, p_from, p_to, p_choice);
END
$f$;
GRANT EXECUTE ON FUNCTION public.xf_Partner_OrderListGet_PartnerWeb(integer, integer, integer,
    integer, integer) TO "Narev";
)SQL"_s;

// The demo shop's orders taken from..to (both days included) in a state choice, as the list
// should hold them: their numbers, newest first.
QList<int> expectedOrders(const QDate& from, const QDate& to, int choice)
{
    // Turns the choice into a condition on the stored state code: done is 6 alone, cancelled is
    // whatever lies outside 0 to 6 (7 and 8 in the demo data), and another choice lets each order
    // through.
    const QString state = choice == kStateDone        ? u"state = 6"_s
                          : choice == kStateCancelled ? u"state NOT BETWEEN 0 AND 6"_s
                                                      : u"true"_s;
    // The upper bound is the day after the last day, exclusive, so orders from any hour of the
    // last day count: 10 to 12 May becomes >= 2017-05-10 and < 2017-05-13. The order number
    // settles ties between orders taken at the same moment, which keeps the expected sequence
    // fixed.
    const QString rows =
        RefDb::Psql(u"SELECT order_no FROM keld.orders WHERE partner_id = 1001 AND ordered_at >= '%1' "
                    "AND ordered_at < '%2' AND %3 ORDER BY ordered_at DESC, order_no DESC"_s.arg(
                        from.toString(Qt::ISODate), to.addDays(1).toString(Qt::ISODate), state));
    QList<int> out;
    // When no order matches, the output is empty. Without SkipEmptyParts it would still split into
    // one empty line, and toInt would put a false order 0 into the list.
    for (const QString& line : rows.split(u'\n', Qt::SkipEmptyParts))
        out << line.toInt();
    return out;
}

// Reads the numbers in row order, so comparing the result with expectedOrders checks the sorting
// as well as the choice of orders. The cast is unchecked: it relies on each record of the report
// being a CRecordOrder.
QList<int> shownOrders(const CReportControl* report)
{
    QList<int> out;
    for (int r = 0; r < report->GetRowCount(); ++r)
        out << static_cast<const CRecordOrder*>(report->GetRecordAt(r))->m_nOrderNo;
    return out;
}

} // namespace

// Qt Test runs init and cleanup around each test function, and around each row of those with a
// _data function. A test therefore starts with a new fixture, a new pane and an empty call table,
// and must not count on what an earlier one left.
class TestChildList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void firstEntryListsTodayInEveryState();
    void callSendsRangeAndState_data();
    void callSendsRangeAndState();
    void listsTheShopsOrders_data();
    void listsTheShopsOrders();
    void switchingWithTheOrderPane();
    void reportFollowsPaneSize_data();
    void reportFollowsPaneSize();
    void stoppedDatabaseShowsDiagnosticsAndKeepsTheList();
    void filterKeepsTheOrdinaryColours();

private:
    void choose(const QDate& from, const QDate& to, int state) const;
    // Returns the recorded query texts, oldest first, one per line. An empty table makes
    // string_agg yield NULL, which ends up as an empty list. The split works by line, so the
    // counts hold as long as a recorded call has no line break in it.
    QStringList calls() const
    {
        return RefDb::Psql(u"SELECT string_agg(query, E'\\n' ORDER BY n) FROM keld.test_history_calls"_s)
            .split(u'\n', Qt::SkipEmptyParts);
    }

    std::unique_ptr<PaneFixture> m_fixture;
    CChildList* m_pane = nullptr;
    // Set by the test that stops the database, so that cleanup starts it again even when a check
    // ended that test early.
    bool m_bStopped = false;
};

// The spy script renames the real procedure and creates a table, so it can run just once on a
// given database state. It goes in before the pane is made and shown, so that a call made by
// either step would be recorded too.
void TestChildList::init()
{
    m_fixture = std::make_unique<PaneFixture>();
    RefDb::Psql(kHistorySpy);
    m_pane = new CChildList(&m_fixture->host);
    m_pane->setGeometry(2, 82, 1096, 476);
    QVERIFY(m_fixture->Show());
}

// Qt Test also calls this after a failed check. The server comes back first, because the next init
// needs it for the spy script. The pane is not deleted here: the pointer is dropped before the
// fixture that the pane was built on goes away.
void TestChildList::cleanup()
{
    if (m_bStopped)
        RefDb::Start();
    m_bStopped = false;
    m_pane = nullptr;
    m_fixture.reset();
}

// Fills in the filter without searching. The state is a position in the combo: 0 전체, 1 완료, 2 취소.
// Setting these values must not query by itself, since callSendsRangeAndState counts exactly one
// call after this and a click.
void TestChildList::choose(const QDate& from, const QDate& to, int state) const
{
    m_pane->m_dtFrom->setDate(from);
    m_pane->m_dtTo->setDate(to);
    m_pane->m_cbState->setCurrentIndex(state);
}

void TestChildList::firstEntryListsTodayInEveryState()
{
    CReportControl* report = m_pane->m_wndReport;
    // Watches the model for the rest of the function and reports a broken model rule as a test
    // failure, so the load by OnSearch below is checked for correct reset or insert signals too.
    QAbstractItemModelTester tester(report->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(report->GetRowCount(), 0); // set up empty; the main window loads it
    const QStringList captions{{},          u"접수일자"_s, u"오더상태"_s, u"금액"_s,    u"출발지"_s,
                               u"도착지"_s, u"기사번호"_s, u"접수일시"_s, u"종료일시"_s};
    for (int c = 0; c < captions.size(); ++c)
        QCOMPARE(report->model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
    QCOMPARE(m_pane->m_cbState->count(), 3);
    QCOMPARE((QStringList{m_pane->m_cbState->itemText(0), m_pane->m_cbState->itemText(1),
                          m_pane->m_cbState->itemText(2)}),
             (QStringList{u"전체"_s, u"완료"_s, u"취소"_s}));
    QCOMPARE(m_pane->m_cbState->currentIndex(), kStateAll);
    QCOMPARE(m_pane->m_btnOrder->text(), u"대리접수"_s);
    QCOMPARE(m_pane->m_btnSearch->Image().size(), QSize(48, 48));
    QVERIFY(m_pane->m_btnSearch->FlatStyle());
    QVERIFY(!m_pane->m_btnOrder->FlatStyle());

    // Calls the handler directly, with the filter as the pane was set up. The comparison below
    // therefore also proves that both dates start at today.
    m_pane->OnSearch();
    QVERIFY(m_fixture->messages.messages().isEmpty());
    const QDate today = QDate::currentDate();
    QCOMPARE(shownOrders(report), expectedOrders(today, today, kStateAll));
    // A set, because what matters is that each code from 0 to 8 turns up, not how often. The demo
    // data must hold an order of today in each of the nine states.
    std::set<int> states;
    for (int r = 0; r < report->GetRowCount(); ++r)
        states.insert(static_cast<const CRecordOrder*>(report->GetRecordAt(r))->m_nState);
    QCOMPARE(states, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The order date and the two times in their formats.
    QCOMPARE(report->model()->index(0, 1).data().toString(), today.toString(u"yyyy-MM-dd"_s));
    // The time of day depends on the data, so the check stops after the month, the day and the
    // space.
    QVERIFY(report->model()->index(0, 7).data().toString().startsWith(today.toString(u"MM-dd "_s)));
}

void TestChildList::callSendsRangeAndState_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("arguments"); // after the group and the shop
    QTest::newRow("10 to 12 May 2017, 완료")
        << QDate(2017, 5, 10) << QDate(2017, 5, 12) << 1 << u"42863,42866,1"_s;
    QTest::newRow("10 to 12 May 2017, 취소")
        << QDate(2017, 5, 10) << QDate(2017, 5, 12) << 2 << u"42863,42866,2"_s;
    // The range goes out as day numbers, the second being the day after the last day. A single day
    // gives 42863,42864, and the three days of the rows above give 42863,42866.
    QTest::newRow("one day, 전체") << QDate(2017, 5, 10) << QDate(2017, 5, 10) << 0 << u"42863,42864,0"_s;
    // Dates picked in reverse must send the same numbers as the 10 to 12 May rows, so the pane has
    // to swap them before it adds the extra day.
    QTest::newRow("last day before the first, turned round")
        << QDate(2017, 5, 12) << QDate(2017, 5, 10) << 0 << u"42863,42866,0"_s;
}

void TestChildList::callSendsRangeAndState()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, state);
    QFETCH(QString, arguments);
    choose(from, to, state);
    QTest::mouseClick(m_pane->m_btnSearch, Qt::LeftButton);
    QVERIFY(m_fixture->messages.messages().isEmpty());
    const QStringList sent = calls();
    // One click must lead to one call. A second entry would mean that choosing the dates or the
    // state had queried as well.
    QCOMPARE(sent.size(), 1);
    // The recorded text carries the numbers themselves, so the arguments can be compared as text.
    // 10 and 1001 are the group and the shop of the session. Letter case is ignored because
    // PostgreSQL folds unquoted names.
    QVERIFY2(sent[0].contains(u"xf_Partner_OrderListGet_PartnerWeb(10,1001,%1)"_s.arg(arguments),
                              Qt::CaseInsensitive),
             qPrintable(sent[0]));
    QCOMPARE(m_pane->m_wndReport->GetRowCount(), 0); // the demo has nothing in 2017
}

void TestChildList::listsTheShopsOrders_data()
{
    QTest::addColumn<int>("daysBack"); // the first day, counted back from today
    QTest::addColumn<int>("lastDaysBack");
    QTest::addColumn<int>("state");
    QTest::addColumn<QList<int>>("states"); // the state codes shown
    QTest::newRow("half a year, 전체") << 183 << 0 << 0 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("half a year, 완료") << 183 << 0 << 1 << QList<int>{6};
    QTest::newRow("half a year, 취소") << 183 << 0 << 2 << QList<int>{7, 8};
    // Ends yesterday, so the codes 0 to 5 must be gone: in the demo data, orders still under way
    // exist for today only.
    QTest::newRow("past months without today, 전체") << 183 << 1 << 0 << QList<int>{6, 7, 8};
}

void TestChildList::listsTheShopsOrders()
{
    QFETCH(int, daysBack);
    QFETCH(int, lastDaysBack);
    QFETCH(int, state);
    QFETCH(QList<int>, states);
    const QDate today = QDate::currentDate();
    const QDate from = today.addDays(-daysBack);
    const QDate to = today.addDays(-lastDaysBack);
    choose(from, to, state);
    QTest::mouseClick(m_pane->m_btnSearch, Qt::LeftButton);
    QVERIFY(m_fixture->messages.messages().isEmpty());
    const QList<int> expected = expectedOrders(from, to, state);
    // Guards the comparison below: two empty lists would match and prove nothing.
    QVERIFY(expected.size() > 20);
    QCOMPARE(shownOrders(m_pane->m_wndReport), expected);
    // Checks the codes against the table's own list, so a mistake in the SQL of expectedOrders
    // cannot hide the same mistake in the pane.
    std::set<int> shown;
    for (int r = 0; r < m_pane->m_wndReport->GetRowCount(); ++r)
        shown.insert(static_cast<const CRecordOrder*>(m_pane->m_wndReport->GetRecordAt(r))->m_nState);
    QCOMPARE(shown, std::set<int>(states.begin(), states.end()));
}

void TestChildList::switchingWithTheOrderPane()
{
    // A main window with panes of its own on the fixture's session; m_pane plays no part in this
    // test. The window is not shown, hence isVisibleTo, which tells whether a pane would be
    // visible along with it.
    CKELDDlg dlg(m_fixture->host.session);
    dlg.resize(1100, 630);
    dlg.ShowSection(kSectionOrder);
    auto* order = qobject_cast<CChildOrder*>(dlg.Pane(kSectionOrder));
    QVERIFY(order);
    QVERIFY(calls().isEmpty());

    // "과거 내역 보기": the history section, loaded with today in every state.
    QTest::mouseClick(Control<QAbstractButton>(order, order::kBtnHistory), Qt::LeftButton);
    QCOMPARE(dlg.Section(), kSectionHistory);
    QCOMPARE(dlg.SectionCaption(), u"접수내역 조회"_s);
    auto* history = qobject_cast<CChildList*>(dlg.Pane(kSectionHistory));
    QVERIFY(history && history->isVisibleTo(&dlg) && !order->isVisibleTo(&dlg));
    // Entering the section made this call; nobody pressed the search button.
    QCOMPARE(calls().size(), 1);
    const QDate today = QDate::currentDate();
    QCOMPARE(shownOrders(history->m_wndReport), expectedOrders(today, today, kStateAll));

    // The clerk picks a past range and "취소", then goes back with "대리접수": the order section,
    // the history left as it is.
    const QDate from = today.addDays(-120);
    const QDate to = today.addDays(-1);
    history->m_dtFrom->setDate(from);
    history->m_dtTo->setDate(to);
    history->m_cbState->setCurrentIndex(kStateCancelled);
    QTest::mouseClick(history->m_btnSearch, Qt::LeftButton);
    const QList<int> cancelled = shownOrders(history->m_wndReport);
    QCOMPARE(cancelled, expectedOrders(from, to, kStateCancelled));
    // Both spies start after the search, so they count just the resets caused by the switching
    // that follows.
    QSignalSpy historyResets(history->m_wndReport->model(), &QAbstractItemModel::modelReset);
    QSignalSpy orderResets(order->m_wndReport->model(), &QAbstractItemModel::modelReset);
    QTest::mouseClick(history->m_btnOrder, Qt::LeftButton);
    QCOMPARE(dlg.Section(), kSectionOrder);
    QCOMPARE(dlg.SectionCaption(), u"대리접수"_s);
    QVERIFY(order->isVisibleTo(&dlg) && !history->isVisibleTo(&dlg));
    // Still the entry and the clerk's search: going back to the orders must not query the history.
    QCOMPARE(calls().size(), 2);
    QCOMPARE(historyResets.size(), 0);
    QVERIFY(orderResets.size() > 0); // the order section reloads its own list

    // Back again: the same pane, reloaded with the range and state chosen before.
    QTest::mouseClick(Control<QAbstractButton>(order, order::kBtnHistory), Qt::LeftButton);
    QCOMPARE(dlg.Pane(kSectionHistory), history);
    QCOMPARE(history->m_dtFrom->date(), from);
    QCOMPARE(history->m_dtTo->date(), to);
    QCOMPARE(history->m_cbState->currentIndex(), kStateCancelled);
    const QStringList sent = calls();
    QCOMPARE(sent.size(), 3);
    // Index 0 is the load of today, 1 the clerk's search and 2 the reload, which must repeat the
    // search word for word.
    QCOMPARE(sent[2], sent[1]);
    // The list looks the same before and after, so only the reset shows that it was loaded again.
    QVERIFY(historyResets.size() > 0);
    QCOMPARE(shownOrders(history->m_wndReport), cancelled);
    QVERIFY(m_fixture->messages.messages().isEmpty());
}

void TestChildList::reportFollowsPaneSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1096 x 476") << QSize(1096, 476);
    QTest::newRow("1916 x 994") << QSize(1916, 994);
    QTest::newRow("smaller than the template") << QSize(600, 300);
}

void TestChildList::reportFollowsPaneSize()
{
    QFETCH(QSize, size);
    m_pane->resize(size);
    // The list takes the full width and what is left below an 80 pixel strip: 1096 x 476 leaves a
    // height of 396, and 600 x 300 leaves 220. The check can follow at once because init has shown
    // the pane, and Qt delivers the resize event of a visible widget immediately.
    QCOMPARE(m_pane->m_wndReport->geometry(), QRect(0, 80, size.width(), size.height() - 80));
    // The filter row stays above the list.
    for (QWidget* w : std::initializer_list<QWidget*>{m_pane->m_dtFrom, m_pane->m_dtTo, m_pane->m_cbState,
                                                      m_pane->m_btnSearch, m_pane->m_btnOrder})
        QVERIFY2(w->geometry().bottom() < 80, qPrintable(w->objectName()));
}

void TestChildList::stoppedDatabaseShowsDiagnosticsAndKeepsTheList()
{
    m_pane->OnSearch();
    const int rows = m_pane->m_wndReport->GetRowCount();
    // Without rows to begin with, the check that the list is kept would pass for an empty one.
    QVERIFY(rows > 0);
    RefDb::Stop();
    // Set right after the stop, ahead of the checks, as a failing check leaves the function at
    // once.
    m_bStopped = true;
    QTest::mouseClick(m_pane->m_btnSearch, Qt::LeftButton);
    QVERIFY(!m_fixture->messages.messages().isEmpty());
    for (const Message& m : m_fixture->messages.messages())
        QCOMPARE(m.caption, u"진단 정보"_s);
    QCOMPARE(m_pane->m_wndReport->GetRowCount(), rows);
    QCOMPARE(m_pane->ListNotice(), u"조회하지 못했습니다. 위 목록은 앞서 조회한 결과입니다."_s);
}

void TestChildList::filterKeepsTheOrdinaryColours()
{
    // Inside the main window, whose button texts are white: the pickers' and the combo's arrows
    // must still show on their light buttons.
    QPalette mainWindow = m_fixture->host.palette();
    mainWindow.setColor(QPalette::ButtonText, Qt::white);
    mainWindow.setColor(QPalette::WindowText, Qt::white);
    m_fixture->host.setPalette(mainWindow);
    // A second pane, because the one from init was built before the host's palette changed. This
    // one is made under the white texts and would inherit them if it did not set its own.
    auto* pane = new CChildList(&m_fixture->host);
    const QPalette ordinary = QGuiApplication::palette();
    // Were the ordinary button text white as well, the comparisons below could not tell an
    // inherited palette from the pane's own.
    QVERIFY(ordinary.color(QPalette::ButtonText) != QColor(Qt::white));
    for (QWidget* w : std::initializer_list<QWidget*>{pane->m_dtFrom, pane->m_dtTo, pane->m_cbState}) {
        QCOMPARE(w->palette().color(QPalette::ButtonText), ordinary.color(QPalette::ButtonText));
        QCOMPARE(w->palette().color(QPalette::Text), ordinary.color(QPalette::Text));
    }
}

// Widgets need the application object, so it is made before the test. The exit code is what qExec
// returns, which is 0 when nothing failed.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestChildList test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_childlist.moc"
