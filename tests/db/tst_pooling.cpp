// Connection reuse through the driver manager's pool (the reference database's odbcinst.ini turns
// it on): calls share one server session, carry nothing from one call to the next, and a pooled
// connection that died while it waited (the server restarted) never costs a call.
#include "base/Settings.h"
#include "db/CDbQuery.h"
#include "db/DbSettings.h"
#include "support/TestSupport.h"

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

} // namespace

class TestPooling : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void timeoutSettings_data();
    void timeoutSettings();
    void callsShareOneSessionAndCarryNothing();
    void connectionDeadInThePoolIsReplaced_data();
    void connectionDeadInThePoolIsReplaced();
    void deadConnectionsDoNotPileUp_data();
    void deadConnectionsDoNotPileUp();

private:
    std::unique_ptr<FreshSettings> m_settings;
    std::unique_ptr<MessageRecorder> m_messages;
};

void TestPooling::init()
{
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

QTEST_GUILESS_MAIN(TestPooling)
#include "tst_pooling.moc"
