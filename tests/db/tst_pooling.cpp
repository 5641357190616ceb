// Connection reuse through the driver manager's pool (the reference database's odbcinst.ini turns
// it on): calls share one server session, carry nothing from one call to the next, and a pooled
// connection that died while it waited (the server restarted) never costs a call. Pooled calls
// leave nothing behind in the process.
#include "base/Settings.h"
#include "db/CDbQuery.h"
#include "db/ConnectionPool.h"
#include "db/DbSettings.h"
#include "db/WriteCall.h"
#include "login/SignInCall.h"
#include "support/CaseBound.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTest>
#include <QThread>
#include <memory>

using namespace keld;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

struct Session
{
    int backend = 0;
    QString carried;
    bool answered = false;
};

// The server process behind the call's connection and what its session carries.
Session session()
{
    CDbQuery q(u"xf_test_session"_s);
    q.MarkReadOnly();
    Session s;
    SQLINTEGER backend = 0;
    SQLWCHAR carried[1024] = {};
    SQLLEN i1 = 0, i2 = 0;
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_LONG, &backend, 0, &i1);
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_WCHAR, carried, sizeof carried, &i2);
    if (SQL_SUCCEEDED(q.Execute()))
        for (SQLRETURN f = q.Fetch(); SQL_SUCCEEDED(f); f = q.Fetch()) {
            s.answered = true;
            s.backend = backend;
            s.carried = QString::fromUtf16(reinterpret_cast<const char16_t*>(carried));
        }
    return s;
}

// A write and a list of the demo shop, each read to the end.
void workOfACounter()
{
    for (const QString& call :
         {u"xf_Partner_TodayOrderGet_PartnerWeb"_s, u"xf_App_Partner_MileageToCustomer"_s}) {
        CDbQuery q(call);
        q.AddInt(10);
        q.AddInt(1001);
        if (call.contains(u"Mileage"_s)) {
            q.AddInt(101);
            q.AddInt(5);
        } else {
            q.AddInt(255);
        }
        if (SQL_SUCCEEDED(q.Execute()))
            while (SQL_SUCCEEDED(q.Fetch())) {
            }
    }
}

// The resident set of this process in KiB (Linux; -1 elsewhere).
qint64 residentKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

bool versionRead()
{
    CDbQuery q(u"xf_VersionGet"_s);
    q.AddText(u"KELD"_s);
    SQLSMALLINT version = 0;
    SQLLEN indicator = 0;
    SQLBindCol(q.hStmt, static_cast<SQLUSMALLINT>(q.m_nColumn++), SQL_C_SSHORT, &version, 0, &indicator);
    if (SQL_SUCCEEDED(q.Execute()))
        while (SQL_SUCCEEDED(q.Fetch())) {
        }
    return version > 0;
}

// A connection of its own, held open, that ends other connections' sessions: signalled at once,
// the server process ends as soon as the next call reaches it (waiting until it has ended would
// take 100 ms).
struct Terminator
{
    CDbQuery q{u"pg_backend_pid"_s};
    SQLINTEGER own = 0;
    SQLLEN indicator = 0;
    Terminator()
    {
        SQLBindCol(q.hStmt, 1, SQL_C_LONG, &own, 0, &indicator);
        if (!SQL_SUCCEEDED(q.Execute()) || !SQL_SUCCEEDED(q.Fetch()))
            own = 0;
    }
    bool End(int backend)
    {
        q.Begin(u"pg_terminate_backend"_s);
        q.AddInt(backend);
        return SQL_SUCCEEDED(q.Execute());
    }
};

enum class Kind
{
    List,
    SignIn,
    Write,
};

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestPooling : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void timeoutSettings_data();
    void timeoutSettings();
    void timeoutsReachTheDriver_data();
    void timeoutsReachTheDriver();
    void callsShareOneSessionAndCarryNothing();
    void connectionDeadInThePoolIsReplaced_data();
    void connectionDeadInThePoolIsReplaced();
    void deadConnectionsDoNotPileUp_data();
    void deadConnectionsDoNotPileUp();
    void connectionEndedJustAfterItsCall_data();
    void connectionEndedJustAfterItsCall();
    void otherFailuresAreNotSentAgain_data();
    void otherFailuresAreNotSentAgain();
    void pooledCallsDoNotGrowTheProcess();
    void lostConnectionsDoNotGrowTheProcess();
    void lostConnectionsTheDriverTakesForAliveStayOut_data();
    void lostConnectionsTheDriverTakesForAliveStayOut();

private:
    std::unique_ptr<FreshSettings> m_settings;
    std::unique_ptr<MessageRecorder> m_messages;
    // A case lasts seconds; one that waits for ever ends the program after this.
    CaseBound m_bound{std::chrono::seconds(120), [] { RefDb::Start(); }};
};

void TestPooling::init()
{
    m_bound.Start();
    m_settings = std::make_unique<FreshSettings>();
    RefDb::Reset();
    RefDb::UseInSettings();
    m_messages = std::make_unique<MessageRecorder>();
}

void TestPooling::cleanup()
{
    RefDb::Start(); // a test that stopped the server leaves it running for the next one
    m_messages.reset();
    m_settings.reset();
    m_bound.Stop();
}

void TestPooling::timeoutSettings_data()
{
    // Every wait stays bounded whatever the settings say.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("login");
    QTest::addColumn<int>("query");
    QTest::newRow("not set") << QVariant() << 5 << 30;
    QTest::newRow("one second") << QVariant(1) << 1 << 1;
    QTest::newRow("ten minutes") << QVariant(600) << 600 << 600;
    QTest::newRow("zero would wait forever") << QVariant(0) << 5 << 30;
    QTest::newRow("negative") << QVariant(-3) << 5 << 30;
    QTest::newRow("beyond ten minutes") << QVariant(601) << 5 << 30;
    QTest::newRow("not a number") << QVariant(u"soon"_s) << 5 << 30;
}

void TestPooling::timeoutSettings()
{
    QFETCH(QVariant, value);
    QFETCH(int, login);
    QFETCH(int, query);
    if (value.isValid()) {
        SetSettingValue(u"DB_LOGIN_TIMEOUT"_s, value);
        SetSettingValue(u"DB_QUERY_TIMEOUT"_s, value);
    }
    const DbSettings s = DbSettings::Load();
    QCOMPARE(s.loginTimeout, login);
    QCOMPARE(s.queryTimeout, query);
    QVERIFY(s.pooling);
}

void TestPooling::timeoutsReachTheDriver_data()
{
    QTest::addColumn<int>("login");
    QTest::addColumn<int>("query");
    QTest::newRow("login 1 s, answers 6 s") << 1 << 6;
    QTest::newRow("login 7 s, answers 3 s") << 7 << 3;
}

void TestPooling::timeoutsReachTheDriver()
{
    // Each wait has its own setting: the connect the login timeout, the statement the query timeout.
    QFETCH(int, login);
    QFETCH(int, query);
    SetSettingValue(u"DB_LOGIN_TIMEOUT"_s, login);
    SetSettingValue(u"DB_QUERY_TIMEOUT"_s, query);
    CDbQuery q(u"xf_test_session"_s);
    QVERIFY(q.m_bConnected);
    SQLULEN loginSet = 0;
    QVERIFY(SQL_SUCCEEDED(
        SQLGetConnectAttr(q.hDbc, SQL_ATTR_LOGIN_TIMEOUT, &loginSet, SQL_IS_UINTEGER, nullptr)));
    QCOMPARE(loginSet, SQLULEN(login));
    QVERIFY(SQL_SUCCEEDED(q.Execute()));
    SQLULEN querySet = 0;
    QVERIFY(
        SQL_SUCCEEDED(SQLGetStmtAttr(q.hStmt, SQL_ATTR_QUERY_TIMEOUT, &querySet, SQL_IS_UINTEGER, nullptr)));
    QCOMPARE(querySet, SQLULEN(query));
}

void TestPooling::callsShareOneSessionAndCarryNothing()
{
    const Session first = session();
    QVERIFY(first.answered);
    workOfACounter();
    const Session later = session();
    QVERIFY(later.answered);
    QCOMPARE(later.backend, first.backend);
    QCOMPARE(later.carried, first.carried);
    QVERIFY2(m_messages->messages().isEmpty(), qPrintable(m_messages->texts().join(u'\n')));
}

void TestPooling::connectionDeadInThePoolIsReplaced_data()
{
    QTest::addColumn<int>("pooled");
    QTest::newRow("one pooled connection") << 1;
    QTest::newRow("three pooled connections") << 3;
}

void TestPooling::connectionDeadInThePoolIsReplaced()
{
    // Calls open at the same time leave that many connections in the pool.
    QFETCH(int, pooled);
    {
        std::vector<std::unique_ptr<CDbQuery>> open;
        for (int i = 0; i < pooled; ++i)
            open.push_back(std::make_unique<CDbQuery>(u"xf_test_session"_s));
    }
    const Session before = session();
    QVERIFY(before.answered);

    RefDb::Stop();
    RefDb::Start();

    // The second call either succeeds or shows its diagnostics once; here it succeeds.
    const Session second = session();
    QVERIFY2(second.answered, qPrintable(m_messages->texts().join(u'\n')));
    QVERIFY(second.backend != before.backend);
    const Session third = session();
    QVERIFY(third.answered);
    QCOMPARE(third.backend, second.backend);
    QVERIFY2(m_messages->messages().isEmpty(), qPrintable(m_messages->texts().join(u'\n')));
}

void TestPooling::deadConnectionsDoNotPileUp_data()
{
    QTest::addColumn<bool>("restart");
    QTest::newRow("server restarted") << true;
    QTest::newRow("sessions ended by an operator") << false;
}

void TestPooling::deadConnectionsDoNotPileUp()
{
    // A connection found dead must leave the pool for good: were it handed back, each fault would
    // add one more, and once a connect met more of them than it tries, it used a dead one. The
    // counter's process lives through many of them.
    QFETCH(bool, restart);
    constexpr int kFaults = 10;
    for (int i = 1; i <= kFaults; ++i) {
        QVERIFY(session().answered);
        if (restart) {
            RefDb::Stop();
            RefDb::Start();
        } else {
            // Past the 100 ms after its release in which the pool hands a connection out untried:
            // ended within them, the next call would meet it dead and fail.
            QThread::msleep(110);
            RefDb::Psql(u"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'Narev'"_s);
        }
        // The driver sends a changed query timeout to the server before the statement: a dead
        // connection then fails in a way the driver does not remember.
        SetSettingValue(u"DB_QUERY_TIMEOUT"_s, 5 + i % 2);
        const Session after = session();
        QVERIFY2(after.answered && m_messages->messages().isEmpty(),
                 qPrintable(u"fault %1: "_s.arg(i) + m_messages->texts().join(u'\n')));
    }
}

void TestPooling::connectionEndedJustAfterItsCall_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("a list is sent again") << Kind::List;
    QTest::newRow("the sign-in check is sent again") << Kind::SignIn;
    QTest::newRow("a write is not") << Kind::Write;
}

void TestPooling::connectionEndedJustAfterItsCall()
{
    // The server ends the session of the connection the last call gave back, and the next call
    // takes that connection at once, before the pool would try it again.
    QFETCH(Kind, kind);
    // Every connection but the terminator's is ended first, so that the one the next call gives
    // back is the only one the pool holds.
    Terminator terminate;
    QVERIFY(terminate.own > 0);
    RefDb::Psql(u"SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE usename = 'Narev' "
                "AND pid <> %1"_s.arg(terminate.own));
    const int transfers = RefDb::Psql(u"SELECT count(*) FROM keld.mileage_transfers"_s).toInt();
    const Session before = session();
    QVERIFY(before.answered);
    QVERIFY(terminate.End(before.backend));

    switch (kind) {
    case Kind::List: {
        // Sent once more over a fresh connection; the clerk sees nothing of it.
        const Session after = session();
        QVERIFY2(after.answered, qPrintable(m_messages->texts().join(u'\n')));
        QVERIFY(after.backend != before.backend);
        QCOMPARE(after.carried, before.carried);
        QVERIFY2(m_messages->messages().isEmpty(), qPrintable(m_messages->texts().join(u'\n')));
        break;
    }
    case Kind::SignIn: {
        // The output parameter and the row both arrive through the fresh connection.
        const SignInAnswer answer = CheckPartner(u"demoshop"_s, u"demo1234"_s);
        QVERIFY2(answer.accepted, qPrintable(m_messages->texts().join(u'\n')));
        QCOMPARE(answer.shop.nPartnerId, 1001);
        QCOMPARE(answer.message, CheckPartner(u"demoshop"_s, u"demo1234"_s).message);
        QVERIFY2(m_messages->messages().isEmpty(), qPrintable(m_messages->texts().join(u'\n')));
        break;
    }
    case Kind::Write: {
        // Sent once: it fails with the driver's diagnostics and says nothing about its outcome.
        CDbQuery q(u"xf_App_Partner_MileageToCustomer"_s);
        for (int argument : {10, 1001, 101, 5})
            q.AddInt(argument);
        WriteAnswer answer;
        BindWriteAnswer(answer, q);
        const WriteOutcome outcome = RunWriteCall(q, answer);
        QCOMPARE(outcome.status, WriteStatus::Unknown);
        QCOMPARE(outcome.failure, WriteFailure::Execute);
        QCOMPARE(m_messages->messages().size(), 1);
        QVERIFY2(m_messages->texts().constFirst().contains(u"SQLSTATE:57P01"_s) ||
                     m_messages->texts().constFirst().contains(u"SQLSTATE:08"_s),
                 qPrintable(m_messages->texts().join(u'\n')));
        QCOMPARE(RefDb::Psql(u"SELECT count(*) FROM keld.mileage_transfers"_s).toInt(), transfers);
        m_messages->clear();
        break;
    }
    }
    // The ended connection is gone for good: the next calls find live ones.
    for (int i = 0; i < 3; ++i)
        QVERIFY(session().answered);
    QVERIFY2(m_messages->messages().isEmpty(), qPrintable(m_messages->texts().join(u'\n')));
}

void TestPooling::otherFailuresAreNotSentAgain_data()
{
    // Only a lost connection sends a read-only call again: its failure is the connection's, and
    // the procedure never ran. Any other failure is the call's own and would only come again.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("state");
    QTest::newRow("an error raised by the procedure") << u"RAISE EXCEPTION 'no list today'"_s << u"P0001"_s;
    QTest::newRow("the statement timeout") << u"PERFORM pg_sleep(5)"_s << u"57014"_s;
}

void TestPooling::otherFailuresAreNotSentAgain()
{
    QFETCH(QString, body);
    QFETCH(QString, state);
    SetSettingValue(u"DB_QUERY_TIMEOUT"_s, 1);
    // Each run of the procedure counts itself where a rollback does not undo it.
    RefDb::Psql(
        u"CREATE SEQUENCE public.test_runs; GRANT USAGE, UPDATE ON SEQUENCE public.test_runs TO "
        "\"Narev\"; CREATE FUNCTION public.xf_test_failing() RETURNS TABLE (n integer) LANGUAGE plpgsql "
        "AS $f$ BEGIN PERFORM nextval('public.test_runs'); %1; RETURN QUERY SELECT 1; END $f$; "
        "GRANT EXECUTE ON FUNCTION public.xf_test_failing() TO \"Narev\";"_s.arg(body));
    {
        CDbQuery q(u"xf_test_failing"_s);
        q.MarkReadOnly();
        QCOMPARE(q.Execute(), SQLRETURN(SQL_ERROR));
    }
    QCOMPARE(RefDb::Psql(u"SELECT last_value FROM public.test_runs"_s), u"1"_s);
    QCOMPARE(m_messages->messages().size(), 1);
    QVERIFY2(m_messages->texts().constFirst().contains(u"SQLSTATE:"_s + state),
             qPrintable(m_messages->texts().join(u'\n')));
}

void TestPooling::pooledCallsDoNotGrowTheProcess()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer keeps freed memory in quarantine: the resident set grows regardless");
#endif
    if (residentKiB() < 0)
        QSKIP("no /proc/self/status here");
    // Each call used to leave ~20 KiB behind (a connection and environment handle of its own,
    // whose character converters the driver manager never frees): 60 MiB over these calls.
    constexpr int kWarmUp = 200, kCalls = 3000;
    constexpr qint64 kBoundKiB = 3 * 1024; // about 1 KiB a call: the leak is twenty times that
    for (int i = 0; i < kWarmUp; ++i)
        QVERIFY(versionRead());
    const qint64 before = residentKiB();
    for (int i = 0; i < kCalls; ++i)
        QVERIFY(versionRead());
    const qint64 grown = residentKiB() - before;
    QVERIFY2(grown < kBoundKiB, qPrintable(u"%1 KiB over %2 calls"_s.arg(grown).arg(kCalls)));
    QVERIFY(m_messages->messages().isEmpty());
}

void TestPooling::lostConnectionsDoNotGrowTheProcess()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer keeps freed memory in quarantine: the resident set grows regardless");
#endif
    if (residentKiB() < 0)
        QSKIP("no /proc/self/status here");
    // A counter on a flaky line loses connections all day. Each round ends the session of the
    // connection a list call has just given back, so the next list call meets it lost and is sent
    // again on a fresh one. Kept for the life of the process, each lost connection held ~50 KiB.
    Terminator terminate;
    QVERIFY(terminate.own > 0);
    int backend = session().backend;
    int lost = 0;
    const auto loseConnections = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            if (!terminate.End(backend))
                return false;
            const Session next = session();
            if (!next.answered)
                return false;
            lost += next.backend != backend;
            backend = next.backend;
        }
        return true;
    };
    constexpr int kWarmUp = 20, kRounds = 300;
    constexpr qint64 kBoundKiB = 3 * 1024; // about 10 KiB a lost connection: kept, each held five times that
    QVERIFY(loseConnections(kWarmUp));
    const qint64 before = residentKiB();
    lost = 0;
    QVERIFY(loseConnections(kRounds));
    const qint64 grown = residentKiB() - before;
    QVERIFY2(lost > kRounds * 9 / 10,
             qPrintable(u"%1 of %2 rounds lost their connection"_s.arg(lost).arg(kRounds)));
    QVERIFY2(grown < kBoundKiB, qPrintable(u"%1 KiB over %2 lost connections"_s.arg(grown).arg(lost)));
    QVERIFY2(m_messages->messages().isEmpty(), qPrintable(m_messages->texts().join(u'\n')));
}

void TestPooling::lostConnectionsTheDriverTakesForAliveStayOut_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("a list, sent again") << Kind::List;
    QTest::newRow("a write, whose outcome is unknown") << Kind::Write;
}

void TestPooling::lostConnectionsTheDriverTakesForAliveStayOut()
{
    // A driver may not know that a connection it lost is dead: psqlODBC forgets it when the loss
    // shows while it sends a changed statement timeout. Given back, such a connection would be
    // handed out again by the pool, and a call that takes it within 100 ms of its last release
    // would use it untried.
    QFETCH(Kind, kind);
    Terminator terminate;
    QVERIFY(terminate.own > 0);
    { // two live connections in the pool, so that moving the call to another one is quick
        const CDbQuery first(u"xf_test_session"_s), second(u"xf_test_session"_s);
    }
    const Session before = session();
    QVERIFY(before.answered);
    // The connection that call gave back ends, and a statement with another timeout meets it.
    const auto lose = [&](CDbQuery& q) {
        if (!terminate.End(before.backend))
            return false;
        SQLSetStmtAttr(q.hStmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(7)),
                       SQL_IS_UINTEGER);
        SQLWCHAR select[] = {u'S', u'E', u'L', u'E', u'C', u'T', u' ', u'1', 0};
        const bool failed = !SQL_SUCCEEDED(SQLExecDirectW(q.hStmt, select, SQL_NTS));
        SQLULEN dead = SQL_CD_TRUE;
        SQLGetConnectAttr(q.hDbc, SQL_ATTR_CONNECTION_DEAD, &dead, SQL_IS_UINTEGER, nullptr);
        SQLFreeStmt(q.hStmt, SQL_CLOSE);
        return failed && dead == SQL_CD_FALSE; // what this case is about
    };
    const auto transfer = [](CDbQuery& q, WriteAnswer& answer) {
        for (int argument : {10, 1001, 101, 5})
            q.AddInt(argument);
        BindWriteAnswer(answer, q);
    };
    // A list holds another connection while the last write is made.
    std::unique_ptr<CDbQuery> list;
    if (kind == Kind::List) {
        list = std::make_unique<CDbQuery>(u"xf_test_session"_s);
        list->MarkReadOnly();
        SQLINTEGER backend = 0;
        SQLLEN backendInd = 0;
        SQLBindCol(list->hStmt, 1, SQL_C_LONG, &backend, 0, &backendInd);
        QVERIFY(lose(*list));
        // Sent again over another connection.
        QVERIFY2(SQL_SUCCEEDED(list->Execute()), qPrintable(m_messages->texts().join(u'\n')));
        QVERIFY(SQL_SUCCEEDED(list->Fetch()));
        QVERIFY(backend != before.backend);
    } else {
        {
            CDbQuery write(u"xf_App_Partner_MileageToCustomer"_s);
            WriteAnswer answer;
            transfer(write, answer);
            QVERIFY(lose(write));
            QCOMPARE(RunWriteCall(write, answer).status, WriteStatus::Unknown);
        } // released
        QCOMPARE(m_messages->messages().size(), 1);
        m_messages->clear();
        list = std::make_unique<CDbQuery>(u"xf_test_session"_s);
        QVERIFY(SQL_SUCCEEDED(list->Execute()));
    }
    // A write now: the pool must not have the lost connection to give it.
    CDbQuery write(u"xf_App_Partner_MileageToCustomer"_s);
    WriteAnswer answer;
    transfer(write, answer);
    QCOMPARE(RunWriteCall(write, answer).status, WriteStatus::Done);
    QVERIFY2(m_messages->messages().isEmpty(), qPrintable(m_messages->texts().join(u'\n')));
}

QTEST_GUILESS_MAIN(TestPooling)
#include "tst_pooling.moc"
