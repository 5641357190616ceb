// The lists on a real streaming hot standby of the reference database (the read server): they
// show what this counter just did even while the standby's replay is paused, keep working without
// a box when the standby stops or hangs mid-shift and come back to it afterwards, and skip a
// standby that lags beyond DB_READ_MAX_LAG. Which server answered a list is told by a transfer
// made behind the client's back while the standby's replay is paused: the standby does not list it.
#include "base/Settings.h"
#include "db/ReadRoute.h"
#include "grid/ReportControl.h"
#include "pay/CChildPay.h"
#include "pay/PayTemplate.h"
#include "support/PaneFixture.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <memory>

using namespace keld;
using namespace keld::pay;
using namespace keld::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kCustomer = 101; // kimcs
const QString kCustomerId = u"kimcs"_s;

// A transfer of another counter of the demo shop, to customer 102, as the shared login makes it.
void transferBehindTheClient()
{
    RefDb::Psql(u"SET ROLE \"Narev\"; SELECT code FROM xf_app_partner_mileagetocustomer(10, 1001, 102, 7)"_s);
}

} // namespace

class TestStandby : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void ownTransferShowsWhileReplayIsPaused();
    void standbyDownMidShift_data();
    void standbyDownMidShift();
    void laggingStandbyIsSkipped();

private:
    void makePane(int maxLagSeconds);
    int listed() const { return m_pane->m_wndReport->GetRowCount(); }
    // Loads the pane's list; true when the standby answered.
    bool search();

    std::unique_ptr<PaneFixture> m_fixture;
    CChildPay* m_pane = nullptr;
};

void TestStandby::init()
{
    // A case that failed may have left the standby stopped, frozen or not replaying.
    RefDb::Standby::Start();
    RefDb::Standby::Psql(u"SELECT pg_wal_replay_resume()"_s);
    m_fixture = std::make_unique<PaneFixture>();
    QVERIFY(RefDb::Standby::AwaitCaughtUp());
    ReadRoute::Reset();
}

void TestStandby::cleanup()
{
    m_pane = nullptr;
    m_fixture.reset();
    RefDb::Standby::Start();
    RefDb::Standby::Psql(u"SELECT pg_wal_replay_resume()"_s);
}

void TestStandby::makePane(int maxLagSeconds)
{
    SetSettingValue(u"DB_READ_CONNECTION"_s, RefDb::Standby::ConnectionString());
    SetSettingValue(u"DB_READ_MAX_LAG"_s, maxLagSeconds);
    SetSettingValue(u"DB_LOGIN_TIMEOUT"_s, 2);
    SetSettingValue(u"DB_QUERY_TIMEOUT"_s, 2);
    m_pane = new CChildPay(&m_fixture->host);
    m_pane->setGeometry(2, 2, 1096, 546);
    QVERIFY(m_fixture->Show());
    ReadRoute::TakeCounts();
}

bool TestStandby::search()
{
    m_pane->OnSearch();
    const ReadRoute::Counts counts = ReadRoute::TakeCounts();
    return counts.onReadServer == 1 && counts.onPrimary == 0;
}

void TestStandby::ownTransferShowsWhileReplayIsPaused()
{
    makePane(3600); // a lag that never counts: only the counter's own write sends it to the primary
    QVERIFY(search());
    const int before = listed();
    RefDb::Standby::Psql(u"SELECT pg_wal_replay_pause()"_s);
    transferBehindTheClient();
    QVERIFY(search());
    QCOMPARE(listed(), before); // the standby answered, without the other counter's transfer

    const CObjCustomer picked{kCustomer, u"010-1234-5678"_s, kCustomerId};
    m_pane->OnCustomerPicked(&picked);
    Control<QLineEdit>(m_pane, kEditAmount)->setText(u"10000"_s);
    QTest::mouseClick(Control<QAbstractButton>(m_pane, kBtnAccrue), Qt::LeftButton);
    QVERIFY(m_fixture->messages.texts().isEmpty());
    // The pane's own reload after the transfer came from the primary: both transfers.
    const ReadRoute::Counts afterTransfer = ReadRoute::TakeCounts();
    QCOMPARE(afterTransfer.onPrimary, 1);
    QCOMPARE(listed(), before + 2);
    QCOMPARE(m_pane->m_wndReport->model()->index(0, 5).data().toString(), kCustomerId);
    // And so does every list after it while the standby has not replayed the transfer.
    QVERIFY(!search());
    QCOMPARE(listed(), before + 2);

    RefDb::Standby::Psql(u"SELECT pg_wal_replay_resume()"_s);
    QVERIFY(RefDb::Standby::AwaitCaughtUp());
    QVERIFY(search()); // back on the standby once it replayed past the write
    QCOMPARE(listed(), before + 2);
    QVERIFY(m_fixture->messages.texts().isEmpty());
}

void TestStandby::standbyDownMidShift_data()
{
    QTest::addColumn<bool>("frozen");
    QTest::newRow("stopped") << false;
    QTest::newRow("frozen") << true;
}

void TestStandby::standbyDownMidShift()
{
    QFETCH(bool, frozen);
    makePane(3600);
    QVERIFY(search());
    const int before = listed();
    QThread::msleep(150); // the pooled connection is tried before its next use
    if (frozen)
        RefDb::Standby::Pause();
    else
        RefDb::Standby::Stop();
    transferBehindTheClient(); // whoever answers now must be the primary

    // The first list after the fault waits for the standby at most its bound, then the primary
    // answers; no box.
    QElapsedTimer waited;
    waited.start();
    m_pane->OnSearch();
    ReadRoute::Counts counts = ReadRoute::TakeCounts();
    QCOMPARE(counts.onPrimary, 1);
    QCOMPARE(counts.retriedOnPrimary, 1);
    QVERIFY2(waited.elapsed() < 6000, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(listed(), before + 1);
    // The next ones go to the primary at once.
    waited.restart();
    QVERIFY(!search());
    QVERIFY2(waited.elapsed() < 1000, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(listed(), before + 1);
    QVERIFY(m_fixture->messages.texts().isEmpty());

    // Back: after the pause the lists return to the standby.
    RefDb::Standby::Start();
    QVERIFY(RefDb::Standby::AwaitCaughtUp());
    QThread::sleep(5);
    QTRY_VERIFY_WITH_TIMEOUT(search(), 15000);
    QCOMPARE(listed(), before + 1);
    QVERIFY(m_fixture->messages.texts().isEmpty());
}

void TestStandby::laggingStandbyIsSkipped()
{
    makePane(1);
    QTRY_VERIFY_WITH_TIMEOUT(search(), 15000); // measured: within the bound
    const int before = listed();
    RefDb::Standby::Psql(u"SELECT pg_wal_replay_pause()"_s);
    transferBehindTheClient();
    // Past the bound and past the next measurement the standby is too far behind: the primary
    // answers, with the transfer.
    QThread::msleep(std::chrono::milliseconds(kLagCheckEvery).count() + 500);
    QVERIFY(!search());
    QCOMPARE(listed(), before + 1);
    QVERIFY(!search());

    RefDb::Standby::Psql(u"SELECT pg_wal_replay_resume()"_s);
    QVERIFY(RefDb::Standby::AwaitCaughtUp());
    QThread::msleep(std::chrono::milliseconds(kLagCheckEvery).count() + 200);
    // Measured again it is back within the bound. (A measurement that meets WAL on its way, a
    // checkpoint's, takes the age of the last transaction: a quiet primary's standby can look
    // behind for that moment, and is measured again 5 s later.)
    QTRY_VERIFY_WITH_TIMEOUT(search(), 15000);
    QCOMPARE(listed(), before + 1);
    QVERIFY(m_fixture->messages.texts().isEmpty());
}

QTEST_MAIN(TestStandby)
#include "tst_standby.moc"
