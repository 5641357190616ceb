// What the update remembers: when a PC holds an update back (a version that did not come up, one
// tried too often or too recently), how the record reads and tidies itself, and the hand-off
// and sign between the client, the updater and the new program.
#include "support/TestSupport.h"
#include "update/UpdateState.h"

#include <QDir>
#include <QTest>

using namespace keld::update;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(keld::update::UpdateRecord)

namespace {
constexpr qint64 kNow = 1'800'000'000;
constexpr qint64 kMinute = 60;
} // namespace

class TestUpdateState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void holdBack_data();
    void holdBack();
    void tidiesForTheNamedVersion();
    void attemptsText_data();
    void attemptsText();
    void recordInTheSettings();
    void handOffAndSign();
};

void TestUpdateState::holdBack_data()
{
    QTest::addColumn<UpdateRecord>("record"); // as the settings hold it
    QTest::addColumn<int>("version");         // what the database names
    QTest::addColumn<int>("hold");
    const int none = int(HoldBack::None), failed = int(HoldBack::Failed), spaced = int(HoldBack::Spaced);
    QTest::newRow("nothing recorded") << UpdateRecord{} << 107 << none;
    QTest::newRow("failed version named") << UpdateRecord{107, 0, {}, 0} << 107 << failed;
    QTest::newRow("another than the failed one") << UpdateRecord{107, 0, {}, 0} << 108 << none;
    QTest::newRow("one try a second ago: retry at once")
        << UpdateRecord{0, 107, {kNow - 1}, 0} << 107 << none;
    QTest::newRow("two tries, the last 9 minutes ago")
        << UpdateRecord{0, 107, {kNow - 20 * kMinute, kNow - 9 * kMinute}, 0} << 107 << spaced;
    QTest::newRow("two tries, the last 10 minutes ago")
        << UpdateRecord{0, 107, {kNow - 20 * kMinute, kNow - 10 * kMinute}, 0} << 107 << none;
    QTest::newRow("three within the hour")
        << UpdateRecord{0, 107, {kNow - 59 * kMinute, kNow - 40 * kMinute, kNow - 20 * kMinute}, 0} << 107
        << spaced;
    QTest::newRow("three, the first an hour ago")
        << UpdateRecord{0, 107, {kNow - 60 * kMinute, kNow - 40 * kMinute, kNow - 20 * kMinute}, 0} << 107
        << none;
    QTest::newRow("tries of another version") << UpdateRecord{0, 108, {kNow, kNow, kNow}, 0} << 107 << none;
    // The clock was set back (the client takes the server's time): what lies ahead counts as now.
    QTest::newRow("tries in the future")
        << UpdateRecord{0, 107, {kNow + 3 * 3600, kNow + 3 * 3600, kNow + 3 * 3600}, 0} << 107 << spaced;
}

void TestUpdateState::holdBack()
{
    QFETCH(UpdateRecord, record);
    QFETCH(int, version);
    QFETCH(int, hold);
    QCOMPARE(int(ShouldHoldBack(ForVersion(record, version, kNow), version, kNow)), hold);
}

void TestUpdateState::tidiesForTheNamedVersion()
{
    // A start every minute for two hours, each trying whenever it may: a retry at once, the
    // third ten minutes later, and never more than three in any hour.
    UpdateRecord r;
    QList<qint64> allowed; // minutes
    for (qint64 t = kNow; t < kNow + 2 * 3600; t += kMinute) {
        r = ForVersion(r, 107, t);
        if (ShouldHoldBack(r, 107, t) == HoldBack::None) {
            r = WithAttempt(r, 107, t);
            allowed << (t - kNow) / kMinute;
        }
    }
    QCOMPARE(allowed, (QList<qint64>{0, 1, 11, 60, 70, 80}));
    for (qint64 start = 0; start < 120; ++start)
        QVERIFY(std::count_if(allowed.begin(), allowed.end(),
                              [&](qint64 m) { return m >= start && m < start + 60; }) <= kAttemptsPerHour);

    // Another version named: the failure, the note of the clerk told and the tries go.
    const UpdateRecord old{107, 107, {kNow}, 107};
    QCOMPARE(ForVersion(old, 108, kNow), UpdateRecord{});
    QCOMPARE(ForVersion(old, 107, kNow), old);
    QCOMPARE(ForVersion(old, 107, kNow + 3600).attempts, QList<qint64>{});
    QCOMPARE(ForVersion(UpdateRecord{0, 107, {kNow + 500}, 0}, 107, kNow).attempts, QList<qint64>{kNow});
}

void TestUpdateState::attemptsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("version");
    QTest::addColumn<QList<qint64>>("times");
    QTest::newRow("two") << u"107:1800000000 1800000060"_s << true << 107 << QList<qint64>{kNow, kNow + 60};
    QTest::newRow("none") << u"107:"_s << true << 107 << QList<qint64>{};
    QTest::newRow("empty") << QString() << false << 0 << QList<qint64>{};
    QTest::newRow("no version") << u":1800000000"_s << false << 0 << QList<qint64>{};
    QTest::newRow("a word for a time") << u"107:soon"_s << false << 0 << QList<qint64>{};
    QTest::newRow("a list as an INI file reads it") << u"107:1,2"_s << false << 0 << QList<qint64>{};
}

void TestUpdateState::attemptsText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, version);
    QFETCH(QList<qint64>, times);
    const auto parsed = ParseAttempts(text);
    QCOMPARE(bool(parsed), valid);
    if (valid) {
        QCOMPARE(parsed->first, version);
        QCOMPARE(parsed->second, times);
        QCOMPARE(FormatAttempts(version, times), text);
    }
}

void TestUpdateState::recordInTheSettings()
{
    keld::test::FreshSettings fresh;
    QCOMPARE(HoldBackUpdate(107), HoldBack::None);
    QVERIFY(RecordAttempt(107));
    QVERIFY(RecordAttempt(107));
    QCOMPARE(HoldBackUpdate(107), HoldBack::Spaced); // the third waits ten minutes
    QCOMPARE(HoldBackUpdate(108), HoldBack::None);   // another version named: counted anew
    QVERIFY(RecordAttempt(107));
    QVERIFY(TellOnce(107));
    QVERIFY(!TellOnce(107));

    // What the updater records when 107 does not come up, in the client's settings: the old
    // program it starts again tells the clerk, unless the updater had to.
    RecordFailure(keld::ProgramName(), 107, false);
    QCOMPARE(HoldBackUpdate(107), HoldBack::Failed);
    QVERIFY(TellOnce(107));
    QVERIFY(!TellOnce(107));
    RecordFailure(keld::ProgramName(), 107, true);
    QVERIFY(!TellOnce(107));
    ForgetUpdates();
    QCOMPARE(HoldBackUpdate(107), HoldBack::None);
    QVERIFY(TellOnce(107));
}

void TestUpdateState::handOffAndSign()
{
    keld::test::FreshSettings fresh;
    const QString program = QDir::toNativeSeparators(QDir::temp().filePath(u"shop/KELD.exe"_s));
    QVERIFY(!ReadHandOff());
    QVERIFY(!GiveCameUpSign(program, 107)); // nobody waits
    QVERIFY(WriteHandOff({program, 107}));
    QCOMPARE(ReadHandOff()->program, program);
    QCOMPARE(ReadHandOff()->version, 107);
    QVERIFY(!GiveCameUpSign(program, 106));          // another version
    QVERIFY(!GiveCameUpSign(program + u"2"_s, 107)); // another program
    QVERIFY(!CameUp(107));
#ifdef Q_OS_WIN
    QVERIFY(GiveCameUpSign(program.toUpper(), 107)); // Windows' paths know no case
#else
    QVERIFY(!GiveCameUpSign(program.toUpper(), 107));
    QVERIFY(GiveCameUpSign(program, 107));
#endif
    QVERIFY(CameUp(107));
    QVERIFY(!CameUp(108));
    // A new hand-off starts without a sign; clearing takes all.
    QVERIFY(WriteHandOff({program, 108}));
    QVERIFY(!CameUp(107));
    ClearHandOff();
    QVERIFY(!ReadHandOff());
}

QTEST_GUILESS_MAIN(TestUpdateState)
#include "tst_updatestate.moc"
