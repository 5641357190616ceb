// Faults of the database in the middle of a counter's work: the server stopped, paused (it takes
// connections and data but answers nothing) or restarted (every pooled connection dead). Each
// operation ends within a bounded time, shows the diagnostics, and leaves a state the clerk can
// trust; nothing reports a success that did not happen. Waits are set to one second here.
//
// The list loads are one table: a pane's reload is a row (listLoads()).
#include "app/CKELDApp.h"
#include "app/CKELDDlg.h"
#include "app/VersionQuery.h"
#include "base/Clock.h"
#include "base/Settings.h"
#include "coupon/CChildCupon.h"
#include "db/CDbQuery.h"
#include "grid/ReportControl.h"
#include "history/CChildList.h"
#include "login/CChildLogin.h"
#include "order/CChildOrder.h"
#include "order/CRecordOrder.h"
#include "pay/CChildMileage.h"
#include "pay/CChildPay.h"
#include "pay/PayTemplate.h"
#include "search/CObjCustomer.h"
#include "session/Session.h"
#include "support/CaseBound.h"
#include "support/ManySockets.h"
#include "support/PaneFixture.h"
#include "ui/DialogTemplate.h"
#include "ui/ListPane.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitSeconds = 1;   // DB_LOGIN_TIMEOUT and DB_QUERY_TIMEOUT of these tests
constexpr qint64 kBoundMs = 8000; // what any operation may take with those, on a busy machine
const QString kDiagCaption = u"진단 정보"_s;

enum class Fault
{
    Stopped,
    Paused,
    Restarted,
    RestartedThenPaused // no live connection left in the pool: a call must make a new one
};

// What the clerk saw: the boxes, and how long the operation blocked the window.
struct Seen
{
    QList<Message> boxes;
    qint64 ms = 0;
    int diagnostics() const
    {
        return int(std::count_if(boxes.begin(), boxes.end(),
                                 [](const Message& m) { return m.caption == kDiagCaption; }));
    }
    QStringList others() const
    {
        QStringList out;
        for (const Message& m : boxes)
            if (m.caption != kDiagCaption)
                out << m.text;
        return out;
    }
};

// Runs SQL as the superuser until it returns, from a thread of its own: waits on the server while
// the window's thread is inside a call.
void inThread(std::thread& thread, std::function<void()> work)
{
    thread = std::thread(std::move(work));
}

// Waits (at most 20 s) until a session of the server matches the condition (SQL over
// pg_stat_activity's columns).
void awaitSession(const QString& condition)
{
    RefDb::Psql(uR"SQL(DO $$
BEGIN
    FOR i IN 1 .. 1000 LOOP
        PERFORM pg_stat_clear_snapshot();
        EXIT WHEN EXISTS (SELECT 1 FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND %1);
        PERFORM pg_sleep(0.02);
    END LOOP;
END $$)SQL"_s.arg(condition));
}

// Waits until a call of the client role whose text matches the pattern is running on the server.
void awaitCall(const QString& pattern, const QString& waitType = {})
{
    awaitSession(u"usename = 'Narev' AND state = 'active' AND query ILIKE '%1'%2"_s.arg(
        pattern, waitType.isEmpty() ? QString() : u" AND wait_event_type = '%1'"_s.arg(waitType)));
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestDbFaults : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void listLoad_data();
    void listLoad();
    void versionQuery_data();
    void versionQuery();
    void signIn_data();
    void signIn();
    void cancel_data();
    void cancel();
    void submitSeries_data();
    void submitSeries();
    void submitSeriesInterrupted_data();
    void submitSeriesInterrupted();
    void transferIsAllOrNothing_data();
    void transferIsAllOrNothing();
    void frozenAfterIdle_data();
    void frozenAfterIdle();
    void frozenDuringCall_data();
    void frozenDuringCall();

private:
    void addFaultRows(const QString& operation, bool withRestart = true);
    void inflict(Fault fault);
    Seen run(const std::function<void()>& operation);
    CChildOrder* orderPane();
    int orderCount() const { return RefDb::Psql(u"SELECT count(*) FROM keld.orders"_s).toInt(); }

    std::unique_ptr<PaneFixture> m_fixture;
    std::thread m_helper;
    // A case lasts seconds; one that waits for ever ends the program after this (the server thawed).
    CaseBound m_bound{std::chrono::seconds(120), [] { RefDb::Start(); }};
};

// A list pane's reload: makes the pane and reloads it; the report shows what was read. A pane whose
// first load would find nothing in the demo data names the SQL that gives it rows (run as the
// superuser on the fresh database).
struct ListLoad
{
    QString name;
    std::function<ListPane*(QWidget*)> create;
    QString seedSql = {};
};

// One row per list pane, each run with the server stopped, paused and restarted.
static const std::vector<ListLoad>& listLoads()
{
    static const std::vector<ListLoad> loads{
        {u"today's orders"_s, [](QWidget* host) { return new CChildOrder(host); }},
        {u"order history"_s, [](QWidget* host) { return new CChildList(host); }},
        {u"mileage"_s, [](QWidget* host) { return new CChildMileage(host); }},
        {u"mileage transfers"_s, [](QWidget* host) { return new CChildPay(host); }},
        {u"coupons"_s, [](QWidget* host) { return new CChildCupon(host); }},
    };
    return loads;
}

void TestDbFaults::init()
{
    m_bound.Start();
    m_fixture = std::make_unique<PaneFixture>(); // a fresh database, the demo shop signed in
    SetSettingValue(QString::fromLatin1(kSyncClockKey), false);
    SetSettingValue(u"DB_LOGIN_TIMEOUT"_s, kWaitSeconds);
    SetSettingValue(u"DB_QUERY_TIMEOUT"_s, kWaitSeconds);
    m_fixture->messages.clear();
}

void TestDbFaults::cleanup()
{
    if (m_helper.joinable())
        m_helper.join();
    RefDb::Start();       // thaws or starts the server for the next test
    RefDb::AwaitServer(); // out of any recovery, so that the next test's sign-in finds it
    m_fixture.reset();
    m_bound.Stop();
}

void TestDbFaults::addFaultRows(const QString& operation, bool withRestart)
{
    QTest::newRow(qPrintable(operation + u", server stopped"_s)) << Fault::Stopped;
    QTest::newRow(qPrintable(operation + u", server paused"_s)) << Fault::Paused;
    if (withRestart)
        QTest::newRow(qPrintable(operation + u", server restarted since the last call"_s))
            << Fault::Restarted;
}

void TestDbFaults::inflict(Fault fault)
{
    switch (fault) {
    case Fault::Stopped:
        RefDb::Stop();
        break;
    case Fault::Paused:
        RefDb::Pause();
        break;
    case Fault::Restarted:
        RefDb::Stop();
        RefDb::Start();
        break;
    case Fault::RestartedThenPaused:
        RefDb::Stop();
        RefDb::Start();
        RefDb::Pause();
        break;
    }
    // The pooled connection has waited over a second: the pool's liveness check runs for it.
    QTest::qWait(1100);
    m_fixture->messages.clear();
}

Seen TestDbFaults::run(const std::function<void()>& operation)
{
    QElapsedTimer timer;
    timer.start();
    operation();
    return {m_fixture->messages.messages(), timer.elapsed()};
}

CChildOrder* TestDbFaults::orderPane()
{
    auto* pane = new CChildOrder(&m_fixture->host);
    pane->setGeometry(2, 2, 1096, 546);
    return pane;
}

// --- list loads ----------------------------------------------------------------------------------

void TestDbFaults::listLoad_data()
{
    QTest::addColumn<int>("load");
    QTest::addColumn<Fault>("fault");
    for (int i = 0; i < int(listLoads().size()); ++i) {
        for (const auto& [fault, what] : {std::pair{Fault::Stopped, u"server stopped"_s},
                                          {Fault::Paused, u"server paused"_s},
                                          {Fault::Restarted, u"server restarted since the last load"_s}})
            QTest::newRow(qPrintable(listLoads()[i].name + u", "_s + what)) << i << fault;
    }
}

void TestDbFaults::listLoad()
{
    QFETCH(int, load);
    QFETCH(Fault, fault);
    if (!listLoads()[load].seedSql.isEmpty())
        RefDb::Psql(listLoads()[load].seedSql);
    ListPane* pane = listLoads()[load].create(&m_fixture->host);
    auto* report = Control<CReportControl>(pane, ListPane::kReportId);
    pane->OnSearch();
    const int rows = report->GetRowCount();
    QVERIFY(rows > 0);
    inflict(fault);

    const Seen seen = run([&] { pane->OnSearch(); });
    QVERIFY2(seen.ms < kBoundMs, qPrintable(QString::number(seen.ms)));
    if (fault == Fault::Restarted) {
        QCOMPARE(report->GetRowCount(), rows);
        QVERIFY2(seen.boxes.isEmpty(), qPrintable(seen.others().join(u'\n')));
        QCOMPARE(pane->ListNotice(), QString());
    } else {
        // The rows shown stay, marked as not fresh: nothing reads as the answer of this call.
        QCOMPARE(report->GetRowCount(), rows);
        QCOMPARE(pane->ListNotice(), u"조회하지 못했습니다. 위 목록은 앞서 조회한 결과입니다."_s);
        QCOMPARE(seen.diagnostics(), 1);
        QCOMPARE(seen.others(), QStringList());
    }
}

// --- start and sign-in ---------------------------------------------------------------------------

void TestDbFaults::versionQuery_data()
{
    QTest::addColumn<Fault>("fault");
    addFaultRows(u"version query"_s);
}

void TestDbFaults::versionQuery()
{
    QFETCH(Fault, fault);
    QCOMPARE(QueryVersion(nullptr).version, kOwnVersion);
    inflict(fault);
    ClockRecorder clock;
    VersionInfo info;
    const Seen seen = run([&] { info = QueryVersion(&clock); });
    QVERIFY2(seen.ms < kBoundMs, qPrintable(QString::number(seen.ms)));
    if (fault == Fault::Restarted) {
        QCOMPARE(info.version, kOwnVersion);
        QCOMPARE(clock.times.size(), 1);
        QVERIFY(seen.boxes.isEmpty());
    } else {
        // Version 0 ends the start with "프로그램을 종료 합니다."; the clock is left alone.
        QCOMPARE(info.version, 0);
        QCOMPARE(ChooseStartBranch(info.version), StartBranch::Exit);
        QVERIFY(clock.times.isEmpty());
        QCOMPARE(seen.diagnostics(), 1);
        QCOMPARE(seen.others(), QStringList());
    }
}

void TestDbFaults::signIn_data()
{
    QTest::addColumn<Fault>("fault");
    addFaultRows(u"sign-in"_s);
    // The wait for the connection is the login timeout, whatever the wait for an answer is.
    QTest::newRow("sign-in, new connection to a paused server, answers waited for 6 s")
        << Fault::RestartedThenPaused;
}

void TestDbFaults::signIn()
{
    QFETCH(Fault, fault);
    const bool newConnection = fault == Fault::RestartedThenPaused;
    if (newConnection)
        SetSettingValue(u"DB_QUERY_TIMEOUT"_s, 6);
    Session session;
    CKELDDlg window(session);
    CChildLogin* login = window.LoginPane();
    QCOMPARE(QueryVersion(nullptr).version, kOwnVersion); // a pooled connection
    inflict(fault);
    Control<QLineEdit>(login, 1013)->setText(u"demoshop"_s);
    Control<QLineEdit>(login, 1014)->setText(u"demo1234"_s);
    const Seen seen = run([&] { login->OnLogin(); });
    // The driver waits at least 2 s for a connection, so "near 1 s" is below 4 s; 6 s would not be.
    QVERIFY2(seen.ms < (newConnection ? 4000 : kBoundMs), qPrintable(QString::number(seen.ms)));
    if (fault == Fault::Restarted) {
        QVERIFY(session.IsSignedIn());
        QVERIFY(seen.boxes.isEmpty());
    } else {
        QVERIFY(!session.IsSignedIn());
        QCOMPARE(seen.diagnostics(), 1);
        QCOMPARE(seen.boxes.last().caption, u"로그인 실패"_s);
        QCOMPARE(seen.boxes.last().text, QString());
        QCOMPARE(Control<QLineEdit>(login, 1013)->text(), u"demoshop"_s); // ready for another try
    }
}

// --- the order pane's writes ---------------------------------------------------------------------

void TestDbFaults::cancel_data()
{
    QTest::addColumn<Fault>("fault");
    addFaultRows(u"cancel"_s);
}

void TestDbFaults::cancel()
{
    QFETCH(Fault, fault);
    CChildOrder* pane = orderPane();
    pane->OnSearch();
    int row = -1;
    for (int r = 0; r < pane->m_wndReport->GetRowCount() && row < 0; ++r)
        if (static_cast<CRecordOrder*>(pane->m_wndReport->GetRecordAt(r))->m_nState == 0)
            row = r;
    QVERIFY(row >= 0);
    const int orderNo = static_cast<CRecordOrder*>(pane->m_wndReport->GetRecordAt(row))->m_nOrderNo;
    pane->m_wndReport->SelectRow(row);
    const int rows = pane->m_wndReport->GetRowCount();
    inflict(fault);

    m_fixture->messages.queueAnswer(MessageAnswer::Yes); // the clerk confirms the cancel
    const Seen seen = run([&] { pane->OnCancelOrder(); });
    const QStringList question{u"선택한 오더를 취소하시겠습니까?"_s};
    QVERIFY2(seen.ms < kBoundMs, qPrintable(QString::number(seen.ms)));
    RefDb::Start();
    const QString state = RefDb::Psql(u"SELECT state FROM keld.orders WHERE order_no = %1"_s.arg(orderNo));
    if (fault == Fault::Restarted) {
        QCOMPARE(state, u"7"_s);
        QCOMPARE(seen.others(), question);
        QCOMPARE(seen.diagnostics(), 0);
    } else {
        // The diagnostics only, and the list as it was: nothing claims the order was cancelled.
        QCOMPARE(state, u"0"_s);
        QCOMPARE(seen.diagnostics(), 1);
        QCOMPARE(seen.others(), question);
        QCOMPARE(pane->m_wndReport->GetRowCount(), rows);
    }
}

void TestDbFaults::submitSeries_data()
{
    QTest::addColumn<Fault>("fault");
    addFaultRows(u"submit of three calls"_s);
}

void TestDbFaults::submitSeries()
{
    QFETCH(Fault, fault);
    CChildOrder* pane = orderPane();
    pane->OnSearch();
    pane->m_nCalls = 3;
    pane->m_strMemo = u"장애 시험"_s;
    pane->UpdateData(false);
    const int before = orderCount();
    inflict(fault);

    const Seen seen = run([&] { pane->OnSubmit(); });
    QVERIFY2(seen.ms < kBoundMs, qPrintable(QString::number(seen.ms)));
    RefDb::Start();
    if (fault == Fault::Restarted) {
        QCOMPARE(orderCount(), before + 3);
        QCOMPARE(seen.others(), QStringList{u"접수 되었습니다. 잠시만 기다려 주세요."_s});
    } else {
        // The connection could not be made: nothing was sent, and the form says so by keeping
        // the order as entered, with no message of the pane's own.
        QCOMPARE(orderCount(), before);
        QCOMPARE(seen.diagnostics(), 1);
        QCOMPARE(seen.others(), QStringList());
        QCOMPARE(pane->m_nCalls, 3);
        QCOMPARE(pane->m_strMemo, u"장애 시험"_s);
        QVERIFY(!pane->RefreshTimer().isActive());
    }
}

void TestDbFaults::submitSeriesInterrupted_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("server paused during the second call") << Fault::Paused;
    QTest::newRow("server restarted during the second call") << Fault::Restarted;
}

void TestDbFaults::submitSeriesInterrupted()
{
    // The second call takes its time on the server (longer than pausing the server takes on a busy
    // machine, shorter than the query timeout); the fault strikes while it runs.
    QFETCH(Fault, fault);
    SetSettingValue(u"DB_QUERY_TIMEOUT"_s, 6);
    RefDb::Psql(uR"SQL(
ALTER FUNCTION public.xf_app_customer_orderset(integer, integer, text, text, text, integer, integer,
    integer, integer, text, integer, integer, integer) RENAME TO xf_real_orderset;
CREATE FUNCTION public.xf_App_Customer_OrderSet(p_group integer, p_shop integer, p_phone text,
    p_departure text, p_destination text, p_x integer, p_y integer, p_call_no integer,
    p_call_count integer, p_memo text, p_transmission integer, p_driver_sex integer, p_option integer)
RETURNS TABLE (code integer, message text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = keld, public, pg_temp AS $f$
BEGIN
    IF p_call_no = 2 THEN
        PERFORM pg_sleep(5);
    END IF;
    RETURN QUERY SELECT * FROM public.xf_real_orderset(p_group, p_shop, p_phone, p_departure,
        p_destination, p_x, p_y, p_call_no, p_call_count, p_memo, p_transmission, p_driver_sex, p_option);
END
$f$;
GRANT EXECUTE ON FUNCTION public.xf_App_Customer_OrderSet(integer, integer, text, text, text, integer,
    integer, integer, integer, text, integer, integer, integer) TO "Narev";
)SQL"_s);
    CChildOrder* pane = orderPane();
    pane->m_nCalls = 3;
    pane->m_strMemo = u"장애 시험"_s;
    pane->UpdateData(false);
    const int before = orderCount();
    inThread(m_helper, [this, fault] {
        awaitCall(u"%xf_app_customer_orderset(%,2,3,%"_s);
        if (fault == Fault::Paused) {
            RefDb::Pause();
        } else {
            RefDb::Stop();
            RefDb::Start();
        }
    });

    const Seen seen = run([&] { pane->OnSubmit(); });
    m_helper.join();
    QVERIFY2(seen.ms < kBoundMs + 6000, qPrintable(QString::number(seen.ms)));
    QVERIFY2(seen.boxes.size() == 2, qPrintable(seen.others().join(u'\n')));
    RefDb::Start();
    // Call 1 is placed and said to be; call 2 is said to be unknown (a paused server may still
    // take it when it wakes; a restart rolled it back); call 3 was never sent; the form keeps the
    // order for the clerk to check the list.
    QCOMPARE(seen.diagnostics(), 1);
    QCOMPARE(
        seen.others(),
        QStringList{u"2번째 콜의 접수 결과를 알 수 없습니다. 오더 목록에서 접수 여부를 확인해 주세요."_s});
    QCOMPARE(pane->m_nCalls, 3);
    QVERIFY(!pane->RefreshTimer().isActive());
    QTest::qWait(2500); // a woken server finishes the second call
    const QString placed = RefDb::Psql(
        u"SELECT string_agg(call_no::text, ',' ORDER BY order_no) FROM keld.orders WHERE memo = '장애 시험'"_s);
    if (fault == Fault::Restarted)
        QCOMPARE(placed, u"1"_s);
    else
        QVERIFY2(placed == u"1"_s || placed == u"1,2"_s, qPrintable(placed));
    QVERIFY(orderCount() <= before + 2);
}

// --- the payment pane's mileage transfer --------------------------------------------------------

void TestDbFaults::transferIsAllOrNothing_data()
{
    // The moment: before the call, or while the transfer waits for the shop's row, which another
    // transfer of the same shop holds.
    QTest::addColumn<QString>("moment");
    QTest::newRow("server stopped before the call") << u"stopped"_s;
    QTest::newRow("server paused before the call") << u"paused"_s;
    QTest::newRow("server paused while the transfer waits") << u"paused waiting"_s;
    QTest::newRow("server restarted while the transfer waits") << u"restarted waiting"_s;
    QTest::newRow("server process killed while the transfer waits") << u"killed waiting"_s;
}

void TestDbFaults::transferIsAllOrNothing()
{
    QFETCH(QString, moment);
    // The ledgers agree with the balances (every chain unbroken, its last entry the balance), each
    // transfer has its entry on both sides; then the shop's balance, its points credited, and
    // how many transfers exist.
    const auto ledger = [] {
        return RefDb::Psql(uR"SQL(
WITH shop AS (SELECT mileage FROM keld.partners WHERE partner_id = 1001),
     chains AS (
         SELECT bool_and(previous IS NULL OR previous = bal_before) AS unbroken FROM (
             SELECT bal_before, lag(bal_after) OVER (PARTITION BY partner_id ORDER BY entry_no) AS previous
               FROM keld.partner_mileage_log
             UNION ALL
             SELECT bal_before, lag(bal_after) OVER (PARTITION BY customer_no ORDER BY entry_no)
               FROM keld.customer_mileage_log) l)
SELECT chains.unbroken
   AND shop.mileage = (SELECT bal_after FROM keld.partner_mileage_log WHERE partner_id = 1001
                        ORDER BY entry_no DESC LIMIT 1)
   AND NOT EXISTS (SELECT 1 FROM keld.customers c WHERE c.mileage <> coalesce(
         (SELECT bal_after FROM keld.customer_mileage_log l WHERE l.customer_no = c.customer_no
           ORDER BY entry_no DESC LIMIT 1), c.mileage))
   AND (SELECT count(*) FROM keld.mileage_transfers)
       = (SELECT count(*) FROM keld.partner_mileage_log WHERE transfer_no IS NOT NULL)
   AND (SELECT count(*) FROM keld.mileage_transfers)
       = (SELECT count(*) FROM keld.customer_mileage_log WHERE transfer_no IS NOT NULL),
       shop.mileage,
       (SELECT coalesce(sum(points), 0) FROM keld.mileage_transfers WHERE partner_id = 1001),
       (SELECT count(*) FROM keld.mileage_transfers)
  FROM shop, chains
)SQL"_s)
            .split(u'|');
    };
    const QStringList start = ledger();
    QCOMPARE(start.value(0), u"t"_s);

    // The clerk has picked customer 101 and typed the amount; the pane's first load left a pooled
    // connection.
    auto* pane = new CChildPay(&m_fixture->host);
    pane->setGeometry(2, 2, 1096, 546);
    pane->OnSearch();
    const CObjCustomer picked{101, u"010-0000-0000"_s, u"kimcs"_s};
    pane->OnCustomerPicked(&picked);
    Control<QLineEdit>(pane, pay::kEditAmount)->setText(u"12345"_s);
    const auto form = [pane] {
        QStringList out;
        for (int id : {pay::kEditCustomer, pay::kEditAmount, pay::kEditCredit, pay::kEditAfter})
            out << Control<QLineEdit>(pane, id)->text();
        return out;
    };
    const QStringList formBefore = form();
    const int shownBalance = m_fixture->host.session.GetShop().nMileage;
    m_fixture->messages.clear();

    QProcess holder; // another counter's transfer of the same shop, holding the shop's row
    if (moment.endsWith(u"waiting"_s)) {
        holder.start(qEnvironmentVariable("KELD_REFDB_SCRIPT"),
                     {u"psql"_s, qEnvironmentVariable("KELD_REFDB_DIR"), u"-qAt"_s, u"-c"_s,
                      u"BEGIN; SELECT 1 FROM keld.partners WHERE partner_id = 1001 FOR UPDATE; "
                      "SELECT pg_sleep(20) AS holding; COMMIT"_s});
        QVERIFY(holder.waitForStarted());
        awaitSession(u"query LIKE '%AS holding%' AND state = 'active'"_s);
        inThread(m_helper, [moment] {
            awaitCall(u"%mileagetocustomer%"_s, u"Lock"_s);
            if (moment.startsWith(u"paused"_s)) {
                RefDb::Pause();
            } else if (moment.startsWith(u"restarted"_s)) {
                RefDb::Stop();
                RefDb::Start();
            } else {
                const int pid =
                    RefDb::Psql(u"SELECT pid FROM pg_stat_activity WHERE usename = 'Narev' AND "
                                "wait_event_type = 'Lock' AND query ILIKE '%mileagetocustomer%'"_s)
                        .toInt();
                if (pid > 0)
                    ::kill(pid, SIGKILL); // the server restarts all its processes after this
            }
        });
    } else {
        inflict(moment == u"stopped"_s ? Fault::Stopped : Fault::Paused);
    }

    const Seen seen = run([pane] { pane->OnAccrue(); });
    if (m_helper.joinable())
        m_helper.join();
    QVERIFY2(seen.ms < kBoundMs, qPrintable(QString::number(seen.ms)));
    // No success is reported: the form keeps the customer and the amount for the clerk to check,
    // and the balance shown is the one before. A call that never reached the server says nothing
    // more than its diagnostics; one that did says its outcome is unknown.
    QCOMPARE(form(), formBefore);
    QCOMPARE(m_fixture->host.session.GetShop().nMileage, shownBalance);
    QVERIFY(seen.diagnostics() >= 1);
    const QStringList unknown{
        u"마일리지 적립 결과를 알 수 없습니다. 고객 적립 목록에서 적립 여부를 확인한 뒤 다시 시도해 주세요."_s};
    QCOMPARE(seen.others(), moment.endsWith(u"waiting"_s) ? unknown : QStringList());
    RefDb::Start();
    RefDb::AwaitServer(); // a killed server process makes the server restart all of them
    // The other transfer ends; a paused server, woken, may still complete this one.
    RefDb::Psql(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE query LIKE '%AS holding%' "
                "AND pid <> pg_backend_pid()"_s);
    if (!holder.waitForFinished(20000))
        holder.kill();
    QTest::qWait(500);
    const QStringList end = ledger();
    QCOMPARE(end.value(0), u"t"_s);
    QCOMPARE(end.value(1).toInt() - start.value(1).toInt(),
             -2 * (end.value(2).toInt() - start.value(2).toInt()));
    // Only a paused server, woken, can still complete the transfer the call gave up on.
    const int added = end.value(3).toInt() - start.value(3).toInt();
    QVERIFY2(added == 0 || (added == 1 && moment.startsWith(u"paused"_s)),
             qPrintable(QString::number(added)));
}

// --- a frozen server, again and again ------------------------------------------------------------
// The watchdog's verdict on a wait it cut must reach the caller every time: read a moment too
// early, a cut connection looked dead rather than silent and cost a second full wait (or showed
// the driver's text). Each row repeats its case.

constexpr int kFrozenTries = 5;

// Sockets opened after the call's connection (see ManySockets).
constexpr int kManySockets = 2000;

// Past the wait itself: ample for a busy machine, well short of a second wait (a new connection's
// login timeout is 2 s at the least).
constexpr qint64 kFrozenSlackMs = 1500;

QString noAnswerText(int seconds)
{
    return u"SQLSTATE:HYT00, NativeError:0, 진단정보:데이터베이스 서버가 %1초 동안 응답하지 않았습니다."_s
        .arg(seconds);
}

void TestDbFaults::frozenAfterIdle_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("queryTimeout");
    QTest::newRow("today's orders, server frozen after the connection idled") << false << kWaitSeconds;
    QTest::newRow("an order, server frozen after the connection idled") << true << kWaitSeconds;
    // The try is part of the connect: the login timeout bounds it, whatever the wait for answers.
    QTest::newRow("today's orders, server frozen after the connection idled, answers waited for 6 s")
        << false << 6;
}

void TestDbFaults::frozenAfterIdle()
{
    // The pooled connection has been idle for more than 100 ms: it is tried before the call, and
    // the try meets the frozen server. The connect ends at the login timeout with the client's text.
    QFETCH(bool, write);
    QFETCH(int, queryTimeout);
    SetSettingValue(u"DB_QUERY_TIMEOUT"_s, queryTimeout);
    CChildOrder* pane = orderPane();
    pane->m_nCalls = 1;
    pane->m_strMemo = u"장애 시험"_s;
    pane->UpdateData(false);
    const int before = orderCount();
    for (int i = 1; i <= kFrozenTries; ++i) {
        pane->OnSearch(); // leaves a live pooled connection
        QVERIFY(pane->m_wndReport->GetRowCount() > 0);
        RefDb::Pause();
        QTest::qWait(150);
        m_fixture->messages.clear();
        Seen seen;
        {
            const ManySockets sockets(kManySockets);
            seen = run([&] { write ? pane->OnSubmit() : pane->OnSearch(); });
        }
        RefDb::Start();
        const QString what = u"try %1: %2 ms, "_s.arg(i).arg(seen.ms);
        QVERIFY2(seen.boxes.size() == 1 && seen.boxes.constFirst().text == noAnswerText(kWaitSeconds),
                 qPrintable(what + m_fixture->messages.texts().join(u'\n')));
        QVERIFY2(seen.ms < kWaitSeconds * 1000 + kFrozenSlackMs, qPrintable(what));
    }
    QCOMPARE(orderCount(), before);
}

void TestDbFaults::frozenDuringCall_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::newRow("today's orders, server frozen before the call")
        << u"xf_Partner_TodayOrderGet_PartnerWeb"_s;
    QTest::newRow("a cancel, server frozen before the call") << u"xf_OrderDel_PartnerWeb"_s;
}

void TestDbFaults::frozenDuringCall()
{
    // The connection is made (and tried) while the server answers; it freezes before the call is
    // sent. The call ends a second after the query timeout with the client's text.
    QFETCH(QString, procedure);
    for (int i = 1; i <= kFrozenTries; ++i) {
        CDbQuery query(procedure);
        QVERIFY(query.m_bConnected);
        query.AddInt(10);
        query.AddInt(1001);
        query.AddInt(procedure.contains(u"OrderDel"_s) ? 0 : 255); // no order 0: nothing to cancel
        RefDb::Pause();
        m_fixture->messages.clear();
        Seen seen;
        {
            const ManySockets sockets(kManySockets);
            seen = run([&] { query.Execute(); });
        }
        RefDb::Start();
        const QString what = u"try %1: %2 ms, "_s.arg(i).arg(seen.ms);
        const QString expected =
            u"{ call "_s + query.ShownCallText() + u"} "_s + noAnswerText(kWaitSeconds + 1);
        QVERIFY2(seen.boxes.size() == 1 && seen.boxes.constFirst().text == expected,
                 qPrintable(what + m_fixture->messages.texts().join(u'\n')));
        QVERIFY2(seen.ms < (kWaitSeconds + 1) * 1000 + kFrozenSlackMs, qPrintable(what));
    }
}

int main(int argc, char** argv)
{
    CKELDApp app(argc, argv);
    TestDbFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dbfaults.moc"
